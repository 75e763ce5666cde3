#pragma once
// A channel's unit and conversion formula with its coefficients A and B. The dialog only
// edits the values its caller hands it; the caller stores them when it ends with IDOK.
#include <QString>

#include "platform/windows/Dialog.h"

namespace tessaro {

class CUnitChangeDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 136,
    IDC_UNIT = 1028,
    IDC_FORMULA = 1042,
    IDC_TAKE_UNIT = 1043,
    IDC_UNIT_ENTRY = 1044,
    IDC_A = 1045,
    IDC_B = 1046,
    IDC_A_SPIN = 1047,
    IDC_B_SPIN = 1048,
    IDC_SELECT = 1049,
    IDC_UNIT_LIST = 1050,
    IDC_ITEM_GROUP = 1051,
  };
  static const platform::DialogTemplate kTemplate;

  explicit CUnitChangeDlg(platform::CWnd* parent = nullptr);

  QString Unit;              // in and out, at most 15 characters
  int FormulaKind = 0;       // in and out, 0..9
  float A = 0.0f, B = 0.0f;  // in and out
  QString SensorUnit;        // in: the sensor list's unit when the channel's differs, else empty

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnSelectFormula();
  void OnTakeUnit();
  void OnSelect();
  void EnableCoefficients(bool enable);
  void ShowCoefficients();

  // The values being edited; the public ones change only on OK.
  int kind_ = 0;
  float a_ = 0.0f;
  float b_ = 0.0f;
};

}  // namespace tessaro
