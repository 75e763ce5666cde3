#pragma once
// The analysis selection: one of ten kinds by its position in the list (0 linear fit,
// 1 derivative fit, 2 exponential, 3 quadratic, 4-7 polynomials of order 3 to 6,
// 8 velocity and acceleration, 9 blood pressure), with its name, the formula it returns
// and its coefficient count.
#include <QString>

#include "platform/windows/Dialog.h"

namespace tessaro {

class CFormulaSelDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 166,
    IDC_KIND_LIST = 1042,
    IDC_COUNT = 1051,
    IDC_FORMULA_LABEL = 1182,
    IDC_GROUP = 1205,
    IDC_NAME_LABEL = 1206,
    IDC_COUNT_LABEL = 1208,
    IDC_NAME = 1209,
    IDC_FORMULA = 1210,
  };
  static constexpr int kKindCount = 10;
  static const platform::DialogTemplate kTemplate;

  explicit CFormulaSelDlg(platform::CWnd* parent = nullptr);

  // Out after IDOK.
  int Kind = 0;
  int CoefficientCount = 0;
  QString Formula;
  QString Name;

  bool OnInitDialog() override;

  // Name, returned formula, shown formula and count of a kind; a kind outside the list
  // takes kind 0's, so that the outputs always agree.
  struct KindRow {
    int Kind = 0;
    QString Name;
    QString Formula;
    QString Shown;
    int CoefficientCount = 0;
  };
  static KindRow RowOf(int kind);

 private:
  void OnSelectKind();
  void ShowKind(int kind);
};

}  // namespace tessaro
