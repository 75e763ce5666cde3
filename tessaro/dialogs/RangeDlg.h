#pragma once
// A sensor's display range: its icon, name and unit, and the upper and lower bound in the
// library's decimal separator. An emptied edit keeps its bound; the bounds are not
// compared with each other.
#include <QString>

#include "platform/windows/Dialog.h"
#include "tessaro/controls/MyIconStatic.h"

namespace tessaro {

class CRangeDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 146,
    IDC_ICON = 1037,
    IDC_RANGE_GROUP = 1103,
    IDC_HIGH_LABEL = 1067,
    IDC_HIGH = 1104,
    IDC_LOW_LABEL = 1106,
    IDC_LOW = 1105,
    IDC_NAME = 1107,
  };
  static const platform::DialogTemplate kTemplate;

  explicit CRangeDlg(platform::CWnd* parent = nullptr);

  float Low = 0.0f;   // in and out
  float High = 0.0f;  // in and out
  int IconIndex = 0;
  QString SensorName;
  QString Unit;

  bool OnInitDialog() override;
  void OnOK() override;

  // A bound as typed: the separator read as ".", the leading number; one that is not a
  // finite float reads as 0.
  static float ReadBound(const QString& text, const QString& separator);

 private:
  CMyIconStatic icon_;
};

}  // namespace tessaro
