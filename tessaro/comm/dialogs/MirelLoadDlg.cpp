#include "tessaro/comm/dialogs/MirelLoadDlg.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

#include "platform/Numbers.h"
#include "tessaro/comm/dialogs/MemoryDialogTexts.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CMirelLoadDlg::kTemplate{
    CMirelLoadDlg::IDD,
    "",
    {0, 0, 130, 68},
    WS_POPUP | WS_SYSMENU,
    {
        {IDC_INTERVAL_LABEL, K::Label, {1, 0, 82, 8}, "Interval(s)"},
        {IDC_INTERVAL, K::Label, {91, 0, 36, 8}, "", SS_CENTER},
        {IDC_CHANNEL_A_LABEL, K::Label, {1, 11, 82, 8}, "CH [A]"},
        {IDC_CHANNEL_A, K::Label, {91, 11, 36, 8}, "", SS_CENTER},
        {IDC_CHANNEL_B_LABEL, K::Label, {1, 22, 82, 8}, "CH [B]"},
        {IDC_CHANNEL_B, K::Label, {91, 22, 36, 8}, "", SS_CENTER},
        {IDC_CHANNEL_C_LABEL, K::Label, {1, 33, 82, 8}, "CH [C]"},
        {IDC_CHANNEL_C, K::Label, {91, 33, 36, 8}, "", SS_CENTER},
        {IDC_PACKET_LABEL, K::Label, {1, 44, 82, 8}, "Packet Count"},
        {IDC_PACKET_COUNT, K::Label, {91, 44, 36, 8}, "", SS_CENTER},
        {IDOK, K::DefPushButton, {0, 54, 78, 14}, "Loading"},
        {IDCANCEL, K::PushButton, {79, 54, 50, 14}, "Cancel"},
    }};

CMirelLoadDlg::CMirelLoadDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CMirelLoadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDC_INTERVAL_LABEL, app.GetResourceString(3, 7, 1, QStringLiteral("Interval(s)")));
  SetDlgItemText(IDC_PACKET_LABEL, app.GetResourceString(3, 7, 2, QStringLiteral("Packet Count")));
  SetDlgItemText(IDOK, app.GetResourceString(3, 7, 3, QStringLiteral("Loading")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  SetDlgItemText(IDC_INTERVAL, memory_texts::WithSeparator(Format(u"%.4f", Interval)));
  SetDlgItemText(IDC_CHANNEL_A, ChannelNames[0]);
  SetDlgItemText(IDC_CHANNEL_B, ChannelNames[1]);
  SetDlgItemText(IDC_CHANNEL_C, ChannelNames[2]);
  SetDlgItemText(IDC_PACKET_COUNT, Format(u"%d", PacketCount));
  FitValues();
  return true;
}

void CMirelLoadDlg::FitValues() {
  // Sensor names reach 50 characters: the value column widens to the longest, and the
  // window with it, rather than cutting a name after its first words.
  const int ids[] = {IDC_INTERVAL, IDC_CHANNEL_A, IDC_CHANNEL_B, IDC_CHANNEL_C, IDC_PACKET_COUNT};
  const QRect column = GetDlgItem(IDC_INTERVAL)->Widget()->geometry();
  int widest = column.width();
  for (int id : ids) {
    const QWidget* value = GetDlgItem(id)->Widget();
    widest = std::max(widest, QFontMetrics(value->font()).horizontalAdvance(GetDlgItemText(id)) + 2);
  }
  const int extra = widest - column.width();
  if (extra <= 0) return;
  for (int id : ids) {
    QWidget* value = GetDlgItem(id)->Widget();
    value->resize(widest, value->height());
  }
  QWidget* window = Widget();
  window->resize(window->width() + extra, window->height());
  // The two buttons keep spanning the row they share, in their proportions.
  const int span = GetDlgItem(IDCANCEL)->Widget()->geometry().right() + 1;
  auto stretched = [&](int edge) { return edge + extra * edge / span; };
  for (int id : {IDOK, IDCANCEL}) {
    QWidget* button = GetDlgItem(id)->Widget();
    const QRect r = button->geometry();
    const int left = stretched(r.left());
    button->setGeometry(left, r.top(), stretched(r.right() + 1) - left, r.height());
  }
}

}  // namespace tessaro
