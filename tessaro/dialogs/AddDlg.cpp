/*
 * Fills the dialog from the shared live record and turns tree selections into detail text. Each
 * inserted tree item carries the Id of an entry in Nodes; a selection goes from the item to its
 * Id, to the node, and then to ShowItemInfo with the node's position in the record. The record is
 * looked up anew by each method that needs it, and its counts are read again at each use, so
 * neither a pointer nor a count is kept between events. Only the compare box writes to the record;
 * the name stays in the dialog object for the caller.
 */
#include "tessaro/dialogs/AddDlg.h"

#include <algorithm>

#include "platform/Numbers.h"
#include "platform/SharedWord.h"
#include "platform/windows/Button.h"
#include "platform/windows/Edit.h"
#include "platform/windows/TreeCtrl.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CAddDlg::kTemplate{
    CAddDlg::IDD,
    "Experiment Add",
    {0, 0, 275, 138},
    WS_POPUP | WS_CAPTION,
    {
        {IDC_NAME_LABEL, K::Label, {7, 9, 74, 9}, "Experiment Name"},
        {IDC_NAME, K::Edit, {84, 7, 184, 13}},
        {IDC_TREE, K::TreeView, {7, 26, 118, 88}, "", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_BORDER},
        {IDC_INFO_GROUP, K::GroupBox, {131, 23, 137, 91}, "Selected Item"},
        {IDC_INFO, K::Label, {138, 35, 125, 75}},
        {IDC_COMPARE, K::CheckBox, {9, 121, 100, 10}, "Compare Mode"},
        {IDOK, K::DefPushButton, {162, 118, 50, 14}, "OK"},
        {IDCANCEL, K::PushButton, {218, 118, 50, 14}, "Cancel"},
    }};

namespace {

// Null while there is no buffer or the buffer has no live record, so callers check the result
// before using it.
LiveData* Live() {
  LibraryBuffer* b = TheApp().Buffer();
  return b != nullptr ? b->LiveData : nullptr;
}

}  // namespace

// The stored count is limited to what can be indexed: with 4 list entries a count of 7 gives 4,
// and a count of -1 gives 0. Loops and index checks rely on this bound before they dereference an
// entry.
int LiveSettingCount(LiveData& live) {
  const int count = LoadAcquire(live.ActiveDeviceCount);
  return std::clamp(count, 0, std::min(kLiveDeviceCount, static_cast<int>(live.Devices.size())));
}

int LiveChannelCount(LiveData& live) {
  const int count = LoadAcquire(live.ActiveChannelCount);
  return std::clamp(count, 0, std::min(kLiveChannelCount, static_cast<int>(live.Channels.size())));
}

CAddDlg::CAddDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CAddDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  // Each caption of the template is replaced by its resource string, with the same English text
  // passed along as the default.
  SetWindowText(app.GetResourceString(3, 27, 0, QStringLiteral("Experiment Add")));
  SetDlgItemText(IDC_NAME_LABEL, app.GetResourceString(3, 27, 1, QStringLiteral("Experiment Name")));
  SetDlgItemText(IDC_INFO_GROUP, app.GetResourceString(3, 27, 2, QStringLiteral("Selected Item")));
  SetDlgItemText(IDC_COMPARE, app.GetResourceString(3, 27, 3, QStringLiteral("Compare Mode")));
  SetDlgItemText(IDOK, app.GetResourceString(3, 0, 0, QStringLiteral("OK")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  if (auto* name = GetDlgItem<CEdit>(IDC_NAME)) name->SetLimitText(kNameLimit);
  tree_ = GetDlgItem<CTreeCtrl>(IDC_TREE);
  On(IDC_TREE, TVN_SELCHANGED, [this] { OnTvnSelchangedTree(); });
  On(IDC_COMPARE, BN_CLICKED, [this] { OnBnClickedCompareMode(); });

  LiveData* live = Live();
  // Without a record the tree stays empty, but the dialog still opens and OnOK can still take a
  // name. The handlers connected above make their own null checks.
  if (live == nullptr || tree_ == nullptr) return true;
  if (auto* compare = GetDlgItem<CButton>(IDC_COMPARE)) {
    // The box starts from the record's mode, since a change made in an earlier showing of the
    // dialog took effect there at once.
    compare->SetCheck(live->CompareMode != 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  // Ids are taken from the size of Nodes, so the list must be empty for the root to get 0.
  Nodes.clear();
  // The Id is read before the node is appended, so it equals the node's position. With one setting
  // and two sensors, the setting gets 3 and the sensors get 4 and 5.
  auto insert = [&](const QString& text, HTREEITEM parent, int level, int kind, int index) {
    const AddTreeNode node{static_cast<int>(Nodes.size()), level, kind, index};
    Nodes.push_back(node);
    HTREEITEM item = tree_->InsertItem(text, parent, TVI_LAST);
    tree_->SetItemData(item, node.Id);
    return item;
  };
  // These three inserts must stay first and in this order to keep Ids 0, 1 and 2 for the root and
  // the two groups.
  HTREEITEM root = insert(app.GetResourceString(3, 27, 16, QStringLiteral("Experiment")), TVI_ROOT, 0, 0, 0);
  HTREEITEM settings = insert(app.GetResourceString(3, 27, 17, QStringLiteral("Setting")), root, 1, 1, 0);
  HTREEITEM sensors = insert(app.GetResourceString(3, 27, 18, QStringLiteral("Sensor")), root, 1, 2, 0);
  const QString settingPrefix = app.GetResourceString(3, 27, 19, QStringLiteral("Setting-"));
  // The bound is read again on each pass, so a count that drops while the tree is being filled
  // ends the loop early.
  for (int i = 0; i < LiveSettingCount(*live); ++i) {
    const ExperimentInfo& s = *live->Devices[static_cast<std::size_t>(i)];
    // With the default prefix, device type 3 in slot 1 reads "Setting-3:1". The last argument, i,
    // is what later leads back to the record entry.
    insert(Format(u"%s%d:%d", settingPrefix, s.DeviceType, s.DeviceSlot), settings, 2, 3, i);
  }
  const QString sensorPrefix = app.GetResourceString(3, 27, 20, QStringLiteral("Sensor-"));
  for (int i = 0; i < LiveChannelCount(*live); ++i) {
    const ChannelInfo& c = *live->Channels[static_cast<std::size_t>(i)];
    insert(Format(u"%s%d:%d:%d", sensorPrefix, c.DeviceType, c.DeviceSlot, c.ChannelIndex), sensors, 2, 4, i);
  }
  tree_->Expand(root);
  tree_->Expand(settings);
  tree_->Expand(sensors);
  // Shows the record's totals before anything is selected.
  ShowItemInfo(0, 0);
  return true;
}

// The kinds here are not those of AddTreeNode: a leaf of kind 3 is asked for as 1 and one of kind
// 4 as 2. An unknown kind or an index out of range returns early and leaves the old text standing.
void CAddDlg::ShowItemInfo(int kind, int index) {
  LiveData* live = Live();
  if (live == nullptr) return;
  const CTessaroApp& app = TheApp();
  QString text;
  switch (kind) {
    case 0:
      text = Format(u"%s%d\r\n%s%d\r\n%s%d\r\n", app.GetResourceString(3, 27, 4, QStringLiteral("Setting Count : ")),
                    LiveSettingCount(*live), app.GetResourceString(3, 27, 5, QStringLiteral("Sensor Count : ")),
                    LiveChannelCount(*live), app.GetResourceString(3, 27, 6, QStringLiteral("Buffer Size : ")),
                    live->StopCount);
      break;
    case 1: {
      // The index dates from when the tree was filled, and the count may have shrunk since then,
      // so it is checked again before the entry is dereferenced.
      if (index < 0 || index >= LiveSettingCount(*live)) return;
      const ExperimentInfo& s = *live->Devices[static_cast<std::size_t>(index)];
      text = Format(u"%s%d-%d\r\n%s%d\r\n%s%0.4f\r\n%s%d\r\n%s%d\r\n",
                    app.GetResourceString(3, 27, 7, QStringLiteral("Connect Info : ")), s.DeviceType, s.DeviceSlot,
                    app.GetResourceString(3, 27, 8, QStringLiteral("Experiment Kind : ")), s.Settings.Kind,
                    app.GetResourceString(3, 27, 9, QStringLiteral("Interval(s) : ")), s.Settings.Interval,
                    app.GetResourceString(3, 27, 10, QStringLiteral("Experiment Time(s) : ")), s.Settings.Time,
                    app.GetResourceString(3, 27, 11, QStringLiteral("Stop Count : ")), live->StopCount);
      break;
    }
    case 2: {
      if (index < 0 || index >= LiveChannelCount(*live)) return;
      const ChannelInfo& c = *live->Channels[static_cast<std::size_t>(index)];
      // A range index outside the four pairs (-1 among them) shows the first pair.
      const int pair = (c.RangeIndex >= 0 && c.RangeIndex < 4) ? c.RangeIndex : 0;
      text = Format(u"%s%d-%d-%d\r\n%s%s\r\n%s%d\r\n%s%0.3f~%0.3f\r\n%s%s\r\n",
                    app.GetResourceString(3, 26, 13, QStringLiteral("Connect Info : ")), c.DeviceType, c.DeviceSlot,
                    c.ChannelIndex, app.GetResourceString(3, 26, 18, QStringLiteral("Sensor Name : ")),
                    GetText(c.SensorName), app.GetResourceString(3, 26, 19, QStringLiteral("Sensor ID : ")),
                    c.SensorId, app.GetResourceString(3, 26, 20, QStringLiteral("Sensor Range : ")),
                    c.Ranges[pair][0], c.Ranges[pair][1],
                    app.GetResourceString(3, 26, 21, QStringLiteral("Sensor Unit : ")), GetText(c.Unit));
      break;
    }
    default:
      return;
  }
  SetDlgItemText(IDC_INFO, text);
}

// With one setting in the tree, the first sensor has Id 4, kind 4 and index 0, so selecting it
// calls ShowItemInfo(2, 0).
void CAddDlg::OnTvnSelchangedTree() {
  HTREEITEM item = tree_ != nullptr ? tree_->GetSelectedItem() : nullptr;
  if (item == nullptr) return;
  const auto id = tree_->GetItemData(item);
  const auto node = std::find_if(Nodes.begin(), Nodes.end(), [&](const AddTreeNode& n) { return n.Id == id; });
  // Selecting the root or a group keeps the text already shown. The search also finds nothing once
  // OnOK or OnCancel has emptied Nodes, so a late selection event does no harm.
  if (node == Nodes.end() || node->Level != 2) return;
  if (node->Kind == 3) ShowItemInfo(1, node->Index);
  if (node->Kind == 4) ShowItemInfo(2, node->Index);
}

void CAddDlg::OnBnClickedCompareMode() {
  LiveData* live = Live();
  auto* compare = GetDlgItem<CButton>(IDC_COMPARE);
  if (live == nullptr || compare == nullptr) return;
  // At once, whatever the dialog's end: the host's run control reads these at its start,
  // the receive threads as they place samples.
  if (compare->GetCheck() == BST_CHECKED) {
    StoreRelaxed(live->CompareMode, 1);
    StoreRelaxed(live->CompareReserved, 0);
    StoreRelaxed(live->CompareIndex, 0);
    // Switching on starts the comparison afresh, with each count at 0 and each flag at 1.
    std::fill(std::begin(live->CompareCounts), std::end(live->CompareCounts), 0);
    std::fill(std::begin(live->CompareFlags), std::end(live->CompareFlags), 1);
  } else {
    // Switching off leaves the counts and flags as they are; the next switch on resets them.
    StoreRelaxed(live->CompareMode, 0);
    StoreRelaxed(live->CompareReserved, 0);
    StoreRelaxed(live->CompareIndex, 0);
  }
}

void CAddDlg::OnOK() {
  const QString name = GetDlgItemText(IDC_NAME);
  if (name.isEmpty()) {
    const CTessaroApp& app = TheApp();
    MessageBox(app.GetResourceString(1, 1, 9, QStringLiteral("Please write the experiment name.")),
               app.GetResourceString(1, 0, 4, QStringLiteral("Tessaro")), MB_OK | MB_ICONINFORMATION);
    // Returning without the base OnOK keeps the dialog open for another try.
    return;
  }
  // Stored before the base call ends the dialog, because the caller reads it after that.
  ExperimentName = name;
  Nodes.clear();
  CDialog::OnOK();
}

// ExperimentName is left untouched here, so only an accepted name ever reaches it.
void CAddDlg::OnCancel() {
  Nodes.clear();
  CDialog::OnCancel();
}

}  // namespace tessaro
