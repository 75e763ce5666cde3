#pragma once
// The channel of a marked range: shows the range's first and last sample position and
// lets the user pick one sensor of the current experiment.
#include "platform/windows/Dialog.h"

namespace tessaro {

class CDragFormulaDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 165,
    IDC_HELP_TEXT = 1015,
    IDC_LEVEL = 1072,
    IDC_CHANNEL_LIST = 1077,
    IDC_FORMULA_LABEL = 1182,
    IDC_START_LABEL = 1183,
    IDC_END_LABEL = 1184,
    IDC_FORMULA = 1185,
    IDC_START = 1186,
    IDC_END = 1187,
    IDC_DIGITAL = 1188,
    IDC_LEVEL_LABEL = 1189,
    IDC_CHANNEL_LABEL = 1190,
    IDC_CHECK = 1191,
    IDC_CHECK_RESULT = 1204,
  };
  static const platform::DialogTemplate kTemplate;

  explicit CDragFormulaDlg(platform::CWnd* parent = nullptr);

  // In before DoModal; the channel index is also out after IDOK.
  int StartPosition = 0;
  int EndPosition = 0;
  int ChannelIndex = -1;

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnSelectChannel();
};

}  // namespace tessaro
