#include "tessaro/comm/dialogs/TarnLoadDlg.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

#include "platform/Numbers.h"
#include "platform/windows/ListCtrl.h"
#include "tessaro/comm/dialogs/MemoryDialogTexts.h"
#include "tessaro/core/ListItems.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CTarnLoadDlg::kTemplate{
    CTarnLoadDlg::IDD,
    "",
    {0, 0, 404, 122},
    WS_POPUP | WS_SYSMENU,
    {
        {IDC_LIST, K::ListView, {0, 0, 403, 107}, "", WS_BORDER},
        {IDOK, K::DefPushButton, {0, 107, 99, 14}, "Loading"},
        {IDC_DELETE, K::PushButton, {101, 107, 99, 14}, "Delete"},
        {IDC_CLEAR, K::PushButton, {202, 107, 99, 14}, "Clear"},
        {IDCANCEL, K::PushButton, {304, 107, 99, 14}, "Cancel"},
    }};

namespace {

// The unit a sensor's values are shown in; empty without a sensor or for an id the
// sensor list does not know.
QString UnitOf(int sensorId) {
  if (sensorId == 0) return {};
  const SensorListItem* sensor = TheApp().Sensor(sensorId);
  return sensor != nullptr ? sensor->Unit : QString();
}

}  // namespace

CTarnLoadDlg::CTarnLoadDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CTarnLoadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDOK, app.GetResourceString(3, 6, 1, QStringLiteral("Loading")));
  SetDlgItemText(IDC_DELETE, app.GetResourceString(3, 6, 2, QStringLiteral("Delete")));
  SetDlgItemText(IDC_CLEAR, app.GetResourceString(3, 6, 3, QStringLiteral("Clear")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  // Nothing is chosen until a row is clicked.
  Memory.Action = kMemoryNothing;
  Memory.SelectedItem = 0;
  Memory.FirstPacket = 0;
  Memory.EndPacket = 0;

  list_ = GetDlgItem<CListCtrl>(IDC_LIST);
  if (list_ != nullptr) {
    list_->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    struct Column {
      int item;
      const char16_t* heading;
      int width;
    };
    static constexpr Column kColumns[] = {
        {4, u"Index", 50}, {5, u"Type", 50}, {6, u"Interval(s)", 60}, {0, u"CH [A]", 100},
        {0, u"CH [B]", 100}, {0, u"CH [C]", 100}, {7, u"Count", 60},
    };
    // The widths are those of the shell font; a wider font still shows whole headings and
    // intervals.
    const QFontMetrics metrics(list_->Widget()->font());
    constexpr int kPadding = 14;
    int c = 0;
    for (const Column& column : kColumns) {
      const QString fallback = QString::fromUtf16(column.heading);
      const QString heading = column.item != 0 ? app.GetResourceString(3, 6, column.item, fallback) : fallback;
      int width = std::max(column.width, metrics.horizontalAdvance(heading) + kPadding);
      if (c == 2) width = std::max(width, metrics.horizontalAdvance(QStringLiteral("00.0000(s)")) + kPadding);
      list_->InsertColumn(c++, heading, LVCFMT_CENTER, width);
    }
  }
  On(IDC_LIST, NM_CLICK, [this] { OnNMClickList(); });
  On(IDC_DELETE, BN_CLICKED, [this] { OnBnClickedDelete(); });
  On(IDC_CLEAR, BN_CLICKED, [this] { OnBnClickedClear(); });
  FillList();
  return true;
}

void CTarnLoadDlg::FillList() {
  if (list_ == nullptr) return;
  list_->DeleteAllItems();
  const CTessaroApp& app = TheApp();
  const int count = std::clamp(Memory.ItemCount, 0, kTarnMemoryItems);
  for (int m = 0; m < count; ++m) {
    const MemoryItem& item = Memory.Items[m];
    const bool high = item.HighInterval != 0;
    const double interval = high ? item.HighInterval / 10000.0 : item.LowInterval / 1000.0;
    const int row = list_->InsertItem(m, Format(u"%02d", m + 1));
    list_->SetItemText(row, 1, high ? app.GetResourceString(3, 6, 8, QStringLiteral("High"))
                                    : app.GetResourceString(3, 6, 9, QStringLiteral("Low")));
    list_->SetItemText(row, 2, memory_texts::WithSeparator(Format(u"%.4f(s)", interval)));
    list_->SetItemText(row, 3, UnitOf(item.SensorA));
    list_->SetItemText(row, 4, UnitOf(item.SensorB));
    list_->SetItemText(row, 5, UnitOf(item.SensorC));
    list_->SetItemText(row, 6, Format(u"%d", item.Samples));
  }
}

void CTarnLoadDlg::OnNMClickList() {
  const int r = list_ != nullptr ? list_->GetSelectionMark() : -1;
  if (r < 0 || r >= std::clamp(Memory.ItemCount, 0, kTarnMemoryItems)) return;
  // Each item owns its slot's stretch of the logger memory.
  const MemoryItem& item = Memory.Items[r];
  Memory.SelectedItem = item.Number;
  Memory.FirstPacket = (item.Number - 1) * kTarnSlotPackets;
  Memory.EndPacket = (item.Number - 1) * kTarnSlotPackets + item.Samples;
}

void CTarnLoadDlg::OnOK() {
  if (Memory.FirstPacket < Memory.EndPacket) {
    Memory.Action = kMemoryLoad;
    CDialog::OnOK();
    return;
  }
  Refuse(3, QStringLiteral("No selected experiment data item. Select experiment data first"));
}

void CTarnLoadDlg::OnBnClickedDelete() {
  if (Memory.Measuring == 1) {
    Refuse(1, QStringLiteral("On experiment, Delete data after stop Experiment."));
  } else if (Memory.FirstPacket < Memory.EndPacket) {
    Memory.Action = kMemoryDelete;
    EndDialog(IDCANCEL);
  } else {
    Refuse(2, QStringLiteral("Select Experiment to delete first."));
  }
}

void CTarnLoadDlg::OnBnClickedClear() {
  if (Memory.Measuring == 1) {
    Refuse(1, QStringLiteral("On experiment, Delete data after stop Experiment."));
    return;
  }
  Memory.Action = kMemoryClear;
  EndDialog(IDCANCEL);
}

void CTarnLoadDlg::Refuse(int item, const QString& text) {
  const CTessaroApp& app = TheApp();
  MessageBox(app.GetResourceString(1, 1, item, text), app.GetResourceString(1, 0, 4, QStringLiteral("Tessaro")),
             MB_OK);
}

}  // namespace tessaro
