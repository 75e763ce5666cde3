/*
 * Shows the store's experiments as rows of a list, with the settings and sensors of the selected
 * one, and changes the store through buttons. Add, Delete and Clear leave the rows alone: they
 * change the store, set CurrentExperiment and put kEventDataManager in EventCode, which OnTimer
 * takes to call RefreshList. A row number is also the experiment's index, so handlers that act on
 * a selection first compare the store's change count with the one the rows were made at.
 */
#include "tessaro/dialogs/DataDlg.h"

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Numbers.h"
#include "platform/SharedWord.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/ListCtrl.h"
#include "tessaro/BusyFlag.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/dialogs/AddDlg.h"
#include "tessaro/dialogs/DescriptDlg.h"
#include "tessaro/dialogs/TitleDlg.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

// The captions repeat the English fallbacks of ChangeLanguage, which OnInitDialog calls, so a new
// wording belongs in both places.
const DialogTemplate CDataDlg::kTemplate{
    CDataDlg::IDD,
    "Experiment Data Manager",
    {0, 0, 331, 180},
    WS_POPUP | WS_CAPTION,
    {
        {IDC_LIST, K::ListView, {7, 7, 317, 76}, "", WS_BORDER},
        {IDC_SELECTED_GROUP, K::GroupBox, {7, 86, 317, 70}, "Selected Experiment"},
        {IDC_NAME, K::Label, {14, 97, 150, 9}},
        {IDC_SETTING_GROUP, K::GroupBox, {14, 108, 77, 42}, "Setting Infomation"},
        {IDC_SETTINGS, K::DropDownList, {20, 123, 65, 50}},
        {IDC_SENSOR_GROUP, K::GroupBox, {95, 108, 77, 42}, "Sensor Infomation"},
        {IDC_SENSORS, K::DropDownList, {101, 123, 65, 50}},
        {IDC_ITEM_GROUP, K::GroupBox, {178, 93, 139, 57}, "Item Infomation"},
        {IDC_ITEM_INFO, K::Label, {184, 104, 129, 43}},
        {IDC_TITLE, K::PushButton, {7, 161, 48, 14}, "Title"},
        {IDC_DESCRIPTION, K::PushButton, {58, 161, 55, 14}, "Description"},
        {IDC_ADD, K::PushButton, {121, 161, 48, 14}, "Add..."},
        {IDC_DELETE, K::PushButton, {172, 161, 48, 14}, "Delete"},
        {IDC_CLEAR, K::PushButton, {223, 161, 48, 14}, "Clear"},
        {IDOK, K::DefPushButton, {276, 161, 48, 14}, "OK"},
    }};

namespace {

using std::chrono::milliseconds;

void Pause(milliseconds duration) { std::this_thread::sleep_for(duration); }

QString Text26(int item, const char16_t* fallback) {
  return TheApp().GetResourceString(3, 26, item, QString::fromUtf16(fallback));
}

}  // namespace

CDataDlg::CDataDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

LibraryBuffer* CDataDlg::Records() const {
  LibraryBuffer* b = TheApp().Buffer();
  return b != nullptr && b->LiveData != nullptr && b->ExperimentStore != nullptr ? b : nullptr;
}

// The catch stands inside the function given to RunHandler, so an exception from a handler ends
// here and does not pass through RunHandler.
void CDataDlg::Handle(const std::function<void()>& handler) {
  RunHandler([&handler] {
    try {
      handler();
    } catch (...) {
      // A failed store operation leaves the store as far as it got; the busy flag has been
      // cleared on the way out, and the window goes on.
    }
  });
}

bool CDataDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // These pointers are fetched before ResetSelection and ChangeLanguage run, since both skip a
  // control whose pointer is still null: the boxes would not be emptied and the list would get no
  // columns.
  list_ = GetDlgItem<CListCtrl>(IDC_LIST);
  settings_ = GetDlgItem<CComboBox>(IDC_SETTINGS);
  sensors_ = GetDlgItem<CComboBox>(IDC_SENSORS);
  On(IDC_LIST, NM_CLICK, [this] { Handle([this] { OnNMClickList(); }); });
  On(IDC_SETTINGS, CBN_SELENDOK, [this] { Handle([this] { OnCbnSelendokSetting(); }); });
  On(IDC_SENSORS, CBN_SELENDOK, [this] { Handle([this] { OnCbnSelendokSensor(); }); });
  On(IDC_ADD, BN_CLICKED, [this] { Handle([this] { OnBnClickedAdd(); }); });
  On(IDC_DELETE, BN_CLICKED, [this] { Handle([this] { OnBnClickedDelete(); }); });
  On(IDC_CLEAR, BN_CLICKED, [this] { Handle([this] { OnBnClickedClear(); }); });
  On(IDC_DESCRIPTION, BN_CLICKED, [this] { Handle([this] { OnBnClickedDescription(); }); });
  On(IDC_TITLE, BN_CLICKED, [this] { Handle([this] { OnBnClickedTitle(); }); });
  ResetSelection();
  listMadeAt_ = TheApp().ExperimentListChanges();
  const LibraryBuffer* b = TheApp().Buffer();
  EnableWindowOf(IDC_CLEAR, b != nullptr && b->ExperimentCount >= 1);
  ChangeLanguage();
  SetTimer(kTimerId, kTimerMs);
  return true;
}

// Rows and columns are removed and the columns built anew under the new headings.
// SelectedExperiment stays as it is, so until the next refresh a selection can exist without its
// row, a case RewriteRow allows for.
void CDataDlg::ChangeLanguage() {
  SetWindowText(Text26(0, u"Experiment Data Manager"));
  SetDlgItemText(IDC_SELECTED_GROUP, Text26(1, u"Selected Experiment"));
  SetDlgItemText(IDC_SETTING_GROUP, Text26(2, u"Setting Infomation"));
  SetDlgItemText(IDC_SENSOR_GROUP, Text26(3, u"Sensor Infomation"));
  SetDlgItemText(IDC_ITEM_GROUP, Text26(4, u"Item Infomation"));
  SetDlgItemText(IDC_DESCRIPTION, Text26(8, u"Description"));
  SetDlgItemText(IDC_ADD, Text26(5, u"Add..."));
  SetDlgItemText(IDC_DELETE, Text26(6, u"Delete"));
  SetDlgItemText(IDC_CLEAR, Text26(7, u"Clear"));
  SetDlgItemText(IDC_TITLE, Text26(31, u"Title"));
  SetDlgItemText(IDOK, TheApp().GetResourceString(3, 0, 0, QStringLiteral("OK")));
  if (list_ == nullptr) return;
  // The rows come back with the next refresh.
  list_->DeleteAllItems();
  while (list_->GetColumnCount() > 0) list_->DeleteColumn(0);
  list_->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
  struct Column {
    int item;
    const char16_t* heading;
    int width;
  };
  // The order here must match the order of the texts in RowTexts, because WriteRow pairs them by
  // position. The assertion below checks only the number of columns.
  static constexpr Column kColumns[] = {{22, u"Index", 50},  {23, u"Name", 160},   {24, u"Setting", 60},
                                        {25, u"Sensor", 60}, {26, u"Current", 60}, {27, u"Note", 50}};
  static_assert(std::size(kColumns) == kColumnCount);
  int c = 0;
  for (const Column& column : kColumns) list_->InsertColumn(c++, Text26(column.item, column.heading), LVCFMT_CENTER, column.width);
}

// The first column counts from one with at least two digits: row 0 gives 01 and row 11 gives 12.
// The fifth marks the current experiment, so a change of CurrentExperiment shows only once the row
// is written again. The last is left empty.
std::array<QString, CDataDlg::kColumnCount> CDataDlg::RowTexts(int row, const Experiment& e) {
  const LibraryBuffer* b = TheApp().Buffer();
  return {Format(u"%02d", row + 1),
          GetText(e.Name),
          Format(u"%d", e.InfoCount),
          Format(u"%d", e.SensorCount),
          b != nullptr && row == b->CurrentExperiment ? QStringLiteral("O") : QString(),
          QString()};
}

// InsertItem makes the row with its first text, and the other columns are set after that. Rows
// must come in ascending order into an emptied list, as RefreshList writes them, to keep row
// number and experiment index equal.
void CDataDlg::WriteRow(int row, const Experiment& e) {
  const std::array<QString, kColumnCount> texts = RowTexts(row, e);
  list_->InsertItem(row, texts[0]);
  for (int c = 1; c < kColumnCount; ++c) list_->SetItemText(row, c, texts[static_cast<std::size_t>(c)]);
}

void CDataDlg::RewriteRow(int row, const Experiment& e) {
  // A list emptied meanwhile (a language change) gets the row back whole at its next
  // refresh; a row written into it now would stand alone, at the wrong place.
  if (row < 0 || row >= list_->GetItemCount() || list_->GetColumnCount() < kColumnCount) return;
  const std::array<QString, kColumnCount> texts = RowTexts(row, e);
  for (int c = 0; c < kColumnCount; ++c) list_->SetItemText(row, c, texts[static_cast<std::size_t>(c)]);
}

void CDataDlg::RefreshList() {
  LibraryBuffer* b = Records();
  if (b == nullptr || list_ == nullptr) return;
  list_->DeleteAllItems();
  // A count of -1 gives no rows, and one larger than the array stops at the array's end, so the
  // loop stays within Experiments.
  const int count = std::clamp(b->ExperimentCount, 0, static_cast<int>(b->ExperimentStore->Experiments.size()));
  for (int i = 0; i < count; ++i) WriteRow(i, *b->ExperimentStore->Experiments[static_cast<std::size_t>(i)]);
  // From here on RefreshIfStale takes the rows as current. The selection is dropped because after
  // a change the same row number may stand for another experiment.
  listMadeAt_ = TheApp().ExperimentListChanges();
  ResetSelection();
  EnableWindowOf(IDC_CLEAR, b->ExperimentCount != 0);
}

// Disables the five controls that need a selected experiment; OnNMClickList enables the same five,
// so a new control of that kind belongs in both.
void CDataDlg::ResetSelection() {
  SetDlgItemText(IDC_NAME, QString());
  if (settings_ != nullptr) settings_->ResetContent();
  if (sensors_ != nullptr) sensors_->ResetContent();
  SetDlgItemText(IDC_ITEM_INFO, QString());
  SelectedExperiment = -1;
  for (const int id : {IDC_DESCRIPTION, IDC_SETTINGS, IDC_SENSORS, IDC_DELETE, IDC_TITLE}) EnableWindowOf(id, false);
}

// Rows made at count 4 with the store now at 5 are rebuilt and the result is true. The rebuild
// also resets the selection, so the user's click has no other effect and the row must be selected
// again.
bool CDataDlg::RefreshIfStale() {
  if (listMadeAt_ == TheApp().ExperimentListChanges()) return false;
  RefreshList();
  return true;
}

bool CDataDlg::ListMovedDuring(int madeAt, int selected) {
  // The store or the list may have changed while a dialog was open.
  if (RefreshIfStale()) return true;
  // The timer goes on during a dialog and may have refreshed the list already. With madeAt 4 and
  // the list remade at 5, RefreshIfStale finds nothing stale, but 5 differs from 4. A refresh
  // without a store change leaves the count equal and shows by the selection, now -1.
  if (listMadeAt_ == madeAt && SelectedExperiment == selected) return false;
  RefreshList();
  return true;
}

void CDataDlg::EnableWindowOf(int id, bool enable) {
  if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

// Kind 0 ignores the index. An unknown kind or a lookup that gives null returns before the text is
// set, so the label keeps what it showed. The text is a snapshot: it does not follow a running
// experiment until something is selected again.
void CDataDlg::ShowItemInfo(int kind, int index) {
  LibraryBuffer* b = Records();
  if (b == nullptr) return;
  Experiment* e = TheApp().ExperimentAt(SelectedExperiment);
  if (SelectedExperiment < 0 || e == nullptr) return;
  QString text;
  switch (kind) {
    case 0:
      // StopCount appears here as the buffer size and under kind 1 as the stop count; both read
      // the same field of the experiment.
      text = Format(u"%s%d\r\n%s%d\r\n%s%d\r\n%s%d\r\n%s%d\r\n", Text26(9, u"Setting Count : "), e->InfoCount,
                    Text26(10, u"Sensor Count : "), e->SensorCount, Text26(11, u"Buffer Size : "), e->StopCount,
                    Text26(12, u"Compare Mode : "), e->CompareMode, Text26(30, u"Data Count : "),
                    LoadAcquire(e->DataCount));
      break;
    case 1: {
      const ExperimentInfo* s = TheApp().ExperimentInfoAt(SelectedExperiment, index);
      if (s == nullptr) return;
      text = Format(u"%s%d-%d\r\n%s%d\r\n%s%0.4f\r\n%s%d\r\n%s%d\r\n", Text26(13, u"Connect Info : "), s->DeviceType,
                    s->DeviceSlot, Text26(14, u"Experiment Kind : "), s->Settings.Kind, Text26(15, u"Interval(s) : "),
                    s->Settings.Interval, Text26(16, u"Experiment Time(s) : "), s->Settings.Time,
                    Text26(17, u"Stop Count : "), e->StopCount);
      break;
    }
    case 2: {
      ExperimentSensor* s = TheApp().SensorAt(SelectedExperiment, index);
      if (s == nullptr) return;
      // The logger's worker moves an auto range while samples arrive.
      text = Format(u"%s%d-%d-%d\r\n%s%s\r\n%s%d\r\n%s%0.3f~%0.3f\r\n%s%s\r\n", Text26(13, u"Connect Info : "),
                    s->DeviceType, s->DeviceSlot, s->ChannelIndex, Text26(18, u"Sensor Name : "),
                    GetText(s->SensorName), Text26(19, u"Sensor ID : "), s->SensorId, Text26(20, u"Sensor Range : "),
                    LoadRelaxed(s->RangeMin), LoadRelaxed(s->RangeMax), Text26(21, u"Sensor Unit : "),
                    GetText(s->Unit));
      break;
    }
    default:
      return;
  }
  SetDlgItemText(IDC_ITEM_INFO, text);
}

void CDataDlg::OnTimer(int id) {
  if (LibraryBuffer* b = Records()) {
    // One exchange takes the code: a code written meanwhile is neither lost nor taken.
    std::int32_t expected = kEventDataManager;
    if (std::atomic_ref<std::int32_t>(b->EventCode).compare_exchange_strong(expected, 0)) RefreshList();
  }
  CDialog::OnTimer(id);
}

void CDataDlg::OnNMClickList() {
  LibraryBuffer* b = Records();
  if (b == nullptr || list_ == nullptr || RefreshIfStale()) return;
  const int r = list_->GetSelectionMark();
  Experiment* e = TheApp().ExperimentAt(r);
  if (r < 0 || e == nullptr || settings_ == nullptr || sensors_ == nullptr) return;
  SelectedExperiment = r;
  SetDlgItemText(IDC_NAME, Format(u"%s", GetText(e->Name)));
  EnableWindowOf(IDC_SETTINGS, true);
  settings_->ResetContent();
  const QString settingPrefix = Text26(28, u"Setting-");
  for (int i = 0; i < e->InfoCount; ++i) {
    const ExperimentInfo* s = TheApp().ExperimentInfoAt(r, i);
    // A missing setting ends the loop instead of being skipped, as a gap would shift the positions
    // of the later ones.
    if (s == nullptr) break;
    // Type 2 in slot 0 becomes Setting-2:0 with the fallback prefix. Each new entry is selected at
    // once, so the box ends on the last setting. Entries go in by setting index, which lets
    // OnCbnSelendokSetting use the box's position as that index.
    settings_->SetCurSel(settings_->AddString(Format(u"%s%d:%d", settingPrefix, s->DeviceType, s->DeviceSlot)));
  }
  EnableWindowOf(IDC_SENSORS, true);
  sensors_->ResetContent();
  const QString sensorPrefix = Text26(29, u"Sensor-");
  for (int i = 0; i < e->SensorCount; ++i) {
    const ExperimentSensor* s = TheApp().SensorAt(r, i);
    if (s == nullptr) break;
    sensors_->SetCurSel(
        sensors_->AddString(Format(u"%s%d:%d:%d", sensorPrefix, s->DeviceType, s->DeviceSlot, s->ChannelIndex)));
  }
  for (const int id : {IDC_TITLE, IDC_DESCRIPTION, IDC_DELETE}) EnableWindowOf(id, true);
  ShowItemInfo(0, 0);
}

void CDataDlg::OnCbnSelendokSetting() {
  if (Records() == nullptr || settings_ == nullptr || RefreshIfStale()) return;
  ShowItemInfo(1, settings_->GetCurSel());
}

void CDataDlg::OnCbnSelendokSensor() {
  if (Records() == nullptr || sensors_ == nullptr || RefreshIfStale()) return;
  ShowItemInfo(2, sensors_->GetCurSel());
}

void CDataDlg::OnBnClickedAdd() {
  LibraryBuffer* b = Records();
  if (b == nullptr) return;
  if (LoadAcquire(b->DeviceManagerState) == -1) {
    Refuse(8, QStringLiteral("The Device Manger is not activated.\r\nPlease open the Device Manager at first."),
           MB_OK | MB_ICONWARNING);
    return;
  }
  // The flag stays up while the dialog is open.
  const BusyHold hold(b);
  CAddDlg dialog(this);
  if (dialog.DoModal() != IDOK) return;
  // Timers run inside the dialog's loop, and a setter that writes the flag by hand may
  // have cleared it meanwhile: the worker is shut out again before the store changes.
  const BusyHold again(b, milliseconds(0), milliseconds(0));
  CTessaroApp& app = TheApp();
  LiveData& live = *b->LiveData;
  // Read once, after the dialog, so the experiment and its sensors are made with the same stop
  // count even if the live one changes in between.
  const int stopCount = live.StopCount;
  int n = -1;
  try {
    n = app.AddExperiment(stopCount, dialog.ExperimentName);
  } catch (...) {
    n = -1;  // counts as a failed add: no settings, no sensors
  }
  // After a failed add this is -1, so no experiment is current. The event at the end is sent all
  // the same, and the refresh then takes the mark off the former row.
  StoreRelease(b->CurrentExperiment, n);
  Pause(milliseconds(25));
  if (LoadAcquire(b->ExperimentCount) != 0 && n >= 0 && LoadAcquire(live.ActiveDeviceCount) != 0) {
    app.AddLiveSettingsAndSensors(n, stopCount);
  }
  StoreRelease(b->EventCode, static_cast<std::int32_t>(kEventDataManager));
}

void CDataDlg::OnBnClickedDelete() {
  LibraryBuffer* b = Records();
  if (b == nullptr || RefreshIfStale()) return;
  // During a run the experiment being recorded could go, or the rest of the run land in
  // the experiment that Delete makes current.
  if (LoadAcquire(b->RunState) != 0 || LoadAcquire(b->LiveData->Running) != 0) {
    Refuse(1, QStringLiteral("On experiment, Delete data after stop Experiment."), MB_OK | MB_ICONWARNING);
    return;
  }
  const BusyHold hold(b);
  CTessaroApp& app = TheApp();
  if (SelectedExperiment == -1 || app.ExperimentAt(SelectedExperiment) == nullptr) return;
  app.RemoveExperiment(SelectedExperiment);
  Pause(milliseconds(5));
  // The old row stays visible until the timer refreshes the list; with the selection gone, a
  // second click on Delete before that removes nothing.
  SelectedExperiment = -1;
  const int count = LoadAcquire(b->ExperimentCount);
  if (count != 0) {
    const int last = count - 1;
    StoreRelease(b->CurrentExperiment, last);
    // The last experiment becomes current. One that holds samples keeps what it was
    // recorded with; only an empty one takes the live settings and sensors.
    Experiment* e = app.ExperimentAt(last);
    if (e != nullptr && LoadAcquire(e->DataCount) == 0) {
      // The old settings and sensors go first, so that only the live ones remain.
      app.ClearExperimentInfo(last);
      app.ClearSensor(last);
      app.AddLiveSettingsAndSensors(last, b->LiveData->StopCount);
    }
  } else {
    StoreRelease(b->CurrentExperiment, -1);
  }
  StoreRelease(b->EventCode, static_cast<std::int32_t>(kEventDataManager));
}

// Needs neither a selection nor fresh rows, since it removes everything. An empty store returns
// without an event, and the busy flag goes down on the way out.
void CDataDlg::OnBnClickedClear() {
  LibraryBuffer* b = Records();
  if (b == nullptr) return;
  if (LoadAcquire(b->RunState) != 0 || LoadAcquire(b->LiveData->Running) != 0) {
    Refuse(1, QStringLiteral("On experiment, Delete data after stop Experiment."), MB_OK | MB_ICONWARNING);
    return;
  }
  const BusyHold hold(b);
  if (LoadAcquire(b->ExperimentCount) == 0) return;
  TheApp().ClearExperiment();
  Pause(milliseconds(5));
  SelectedExperiment = -1;
  StoreRelease(b->CurrentExperiment, -1);
  StoreRelease(b->EventCode, static_cast<std::int32_t>(kEventDataManager));
}

void CDataDlg::OnBnClickedDescription() {
  if (Records() == nullptr || RefreshIfStale()) return;
  // Kept for the comparison after the dialog, since the timer can change both members while it is
  // open.
  const int selected = SelectedExperiment;
  const int madeAt = listMadeAt_;
  Experiment* e = TheApp().ExperimentAt(selected);
  if (selected < 0 || e == nullptr) return;
  CDescriptDlg dialog(this);
  dialog.UserName = GetText(e->UserName);
  dialog.ObjectText = GetText(e->Object);
  dialog.ResultText = GetText(e->Result);
  const int code = dialog.DoModal();
  // The window test comes first because ListMovedDuring may rebuild the list, which needs the
  // controls. When the list has moved, the typed texts are dropped rather than written to
  // whichever experiment now has this index.
  if (!HasWindow() || ListMovedDuring(madeAt, selected)) return;
  // The pointer is fetched anew, as the one from before the dialog may no longer be valid.
  if (code != IDOK || (e = TheApp().ExperimentAt(selected)) == nullptr) return;
  SetText(e->UserName, dialog.UserName);
  SetText(e->Object, dialog.ObjectText);
  SetText(e->Result, dialog.ResultText);
}

void CDataDlg::OnBnClickedTitle() {
  if (Records() == nullptr || list_ == nullptr || RefreshIfStale()) return;
  const int selected = SelectedExperiment;
  const int madeAt = listMadeAt_;
  Experiment* e = TheApp().ExperimentAt(selected);
  if (selected < 0 || e == nullptr) return;
  CTitleDlg dialog(this);
  dialog.Title = GetText(e->Name);
  const int code = dialog.DoModal();
  if (!HasWindow() || ListMovedDuring(madeAt, selected)) return;
  if (code != IDOK || (e = TheApp().ExperimentAt(selected)) == nullptr) return;
  SetText(e->Name, dialog.Title);
  SetDlgItemText(IDC_NAME, Format(u"%s", GetText(e->Name)));
  // Written again in place: a row deleted and inserted would take the list's highlight
  // to the next row while the selection stays here.
  RewriteRow(selected, *e);
}

void CDataDlg::Refuse(int item, const QString& text, unsigned style) {
  const CTessaroApp& app = TheApp();
  MessageBox(app.GetResourceString(1, 1, item, text), app.GetResourceString(1, 0, 4, QStringLiteral("Tessaro")),
             style);
}

// CDialog::OnOK is left uncalled, so the dialog does not end. The timer goes on while the window
// is hidden and still refreshes the list when an event arrives.
void CDataDlg::OnOK() { ShowWindow(SW_HIDE); }

void CDataDlg::OnCancel() { ShowWindow(SW_HIDE); }

bool CDataDlg::DestroyWindow() {
  KillTimer(kTimerId);
  return CDialog::DestroyWindow();
}

void CDataDlg::PostNcDestroy() {
  // A handler in a modal loop still uses the object: it goes when the handler ends.
  DeleteWhenIdle();
}

}  // namespace tessaro
