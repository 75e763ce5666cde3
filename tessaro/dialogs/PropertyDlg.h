#pragma once
// Seven display settings of the graph. Out-of-range counts are corrected silently on OK;
// an emptied edit keeps its value.
#include "platform/windows/Dialog.h"

namespace tessaro {

class CPropertyDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 198,
    IDC_START_LABEL = 1186,
    IDC_START = 1203,
    IDC_START_HINT = 1233,
    IDC_COUNT_LABEL = 1068,
    IDC_COUNT = 1198,
    IDC_AUTO_RANGE = 1009,
    IDC_TRACER = 1200,
    IDC_BOLD = 1201,
    IDC_POINTS = 1202,
    IDC_CHART = 4001,
  };
  static const platform::DialogTemplate kTemplate;

  explicit CPropertyDlg(platform::CWnd* parent = nullptr);

  int DisplayStart = 0;
  int DataCount = 100;
  int AutoRange = 0;
  int DataPoint = 0;
  int BoldLine = 1;
  int DataTracer = 1;
  int ChartKind = 0;

  bool OnInitDialog() override;
  void OnOK() override;

  // The count as OK stores it: at least 10, at most 10000 unless in memory mode.
  static int BoundedCount(int typed, bool memoryMode);
};

}  // namespace tessaro
