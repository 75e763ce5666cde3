/*
 * Edits the upper and lower bound of a sensor's range as text. OnInitDialog writes Low and High
 * with four decimals in the library's separator, and OnOK reads them back through ReadBound. Both
 * take the separator from Separator(), so a number shown is understood again when it is read.
 * Cancel leaves both bounds untouched.
 */
#include "tessaro/dialogs/RangeDlg.h"

#include <cmath>

#include "platform/Numbers.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

namespace {

// The sensor icons: group 2, index 9999 of the picture list.
constexpr int kIconGroup = 2;
constexpr int kIconIndex = 9999;

// Falls back to a point and so never returns an empty text, which replace() in ReadBound would
// match before every character.
QString Separator() {
  const LibraryBuffer* b = TheApp().Buffer();
  return b != nullptr && !b->DecimalSeparator.isEmpty() ? b->DecimalSeparator : QStringLiteral(".");
}

}  // namespace

const DialogTemplate CRangeDlg::kTemplate{
    CRangeDlg::IDD,
    "Sensor Display Range",
    {0, 0, 181, 70},
    WS_POPUP | WS_CAPTION,
    {
        {CRangeDlg::IDC_ICON, K::Label, {0, 0, 79, 70}, "", SS_SUNKEN},
        {CRangeDlg::IDC_NAME, K::Label, {84, 3, 93, 9}, "", SS_CENTER},
        {CRangeDlg::IDC_RANGE_GROUP, K::GroupBox, {84, 12, 93, 38}, "Display Range"},
        {CRangeDlg::IDC_HIGH_LABEL, K::Label, {90, 24, 24, 8}, "High"},
        {CRangeDlg::IDC_HIGH, K::Edit, {116, 22, 56, 12}},
        {CRangeDlg::IDC_LOW_LABEL, K::Label, {90, 38, 24, 8}, "Low"},
        {CRangeDlg::IDC_LOW, K::Edit, {116, 36, 56, 12}},
        {IDOK, K::DefPushButton, {84, 53, 44, 14}, "OK"},
        {IDCANCEL, K::PushButton, {133, 53, 44, 14}, "Cancel"},
    }};

CRangeDlg::CRangeDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

float CRangeDlg::ReadBound(const QString& text, const QString& separator) {
  QString typed = text;
  if (separator != QStringLiteral(".")) typed.replace(separator, QStringLiteral("."));
  // With a comma as separator, "2,5" has become "2.5" here. The check comes after the cast because
  // 1e39 is finite as a double but not as a float, and so gives 0.
  const float value = static_cast<float>(StrToDouble(typed));
  return std::isfinite(value) ? value : 0.0f;
}

bool CRangeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Attached first, since SetImage below works on this control.
  icon_.SubclassDlgItem(IDC_ICON, this);
  const CTessaroApp& app = TheApp();
  SetWindowText(app.GetResourceString(3, 14, 0, QStringLiteral("Sensor Display Range")));
  SetDlgItemText(IDC_RANGE_GROUP, app.GetResourceString(3, 14, 1, QStringLiteral("Display Range")));
  SetDlgItemText(IDC_HIGH_LABEL, app.GetResourceString(3, 14, 2, QStringLiteral("High")));
  SetDlgItemText(IDC_LOW_LABEL, app.GetResourceString(3, 14, 3, QStringLiteral("Low")));
  SetDlgItemText(IDOK, app.GetResourceString(3, 0, 0, QStringLiteral("OK")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  icon_.SetImage(IconIndex, app.GetImageBitmap(kIconGroup, kIconIndex));
  const QString separator = Separator();
  auto shown = [&](float v) {
    // OK reads this text back, so even an untouched bound returns rounded: 1.23456 is shown and
    // stored as 1.2346.
    QString text = Format(u"%.4f", v);
    if (separator != QStringLiteral(".")) text.replace(QLatin1Char('.'), separator);
    return text;
  };
  SetDlgItemText(IDC_HIGH, shown(High));
  SetDlgItemText(IDC_LOW, shown(Low));
  // Both texts go into one arg() call, so a "%2" inside the sensor's name is not taken for the
  // unit's place.
  SetDlgItemText(IDC_NAME, QStringLiteral("%1(%2)").arg(SensorName, Unit));
  CenterWindow();
  return true;
}

void CRangeDlg::OnOK() {
  const QString separator = Separator();
  const QString low = GetDlgItemText(IDC_LOW);
  if (!low.isEmpty()) Low = ReadBound(low, separator);
  const QString high = GetDlgItemText(IDC_HIGH);
  if (!high.isEmpty()) High = ReadBound(high, separator);
  CDialog::OnOK();
}

}  // namespace tessaro
