#pragma once
// The recordings in a Tarn interface's logger memory, one row each: load the one clicked,
// delete it, or clear the memory. The dialog works on a copy of the listing and only
// returns the choice; the receive thread that opened it sends the commands.
#include "platform/windows/Dialog.h"
#include "tessaro/core/DialogFactory.h"

namespace platform {
class CListCtrl;
}

namespace tessaro {

class CTarnLoadDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 9001,
    IDC_DELETE = 9001,
    IDC_CLEAR = 9002,
    IDC_LIST = 9012,
  };
  static const platform::DialogTemplate kTemplate;

  explicit CTarnLoadDlg(platform::CWnd* parent = nullptr);

  // The listing and the measuring state in; the choice out (Action, SelectedItem and the
  // chosen item's packets), whatever the end code.
  TarnLoadDialogFields Memory;

  bool OnInitDialog() override;
  // "Loading": ends with IDOK once an item was clicked.
  void OnOK() override;

  void FillList();

 private:
  void OnNMClickList();
  void OnBnClickedDelete();
  void OnBnClickedClear();
  void Refuse(int item, const QString& text);

  platform::CListCtrl* list_ = nullptr;
};

}  // namespace tessaro
