#pragma once
// The language choice: one entry a language of the library's language list. The dialog
// only picks an id; the launcher reloads the texts and relabels the windows.
#include "platform/windows/Dialog.h"

namespace tessaro {

class CLanguageDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 200,
    IDC_POINT_LIST = 1027,
    IDC_LANGUAGE_LIST = 1040,
    IDC_LANGUAGE_ID = 1205,
    IDC_LANGUAGE_LABEL = 1230,
    IDC_POINT_LABEL = 1231,
  };
  static const platform::DialogTemplate kTemplate;

  explicit CLanguageDlg(platform::CWnd* parent = nullptr);

  // In before DoModal, out after IDOK.
  int LanguageId = 1033;

  bool OnInitDialog() override;

 private:
  void OnSelectLanguage();
  void OnSelectPoint();
};

}  // namespace tessaro
