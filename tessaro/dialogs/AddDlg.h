#pragma once
// Experiment Add: shows as a tree what a new experiment would be made of (the live
// settings and channels), asks for its name, and holds the Compare Mode box, which
// switches the live record's compare mode at once. It makes nothing itself: the caller
// reads the name after IDOK and builds the experiment.
#include <QString>

#include <vector>

#include "platform/windows/Dialog.h"

namespace platform {
class CTreeCtrl;
}

namespace tessaro {

struct LiveData;

// One tree item; its Id is also the item's data.
struct AddTreeNode {
  int Id = 0;     // 0 the root, 1 and 2 the groups, then 3, 4, ... in insertion order
  int Level = 0;  // 0 root, 1 group, 2 leaf
  int Kind = 0;   // 0 root, 1 settings group, 2 sensors group, 3 a live setting, 4 a live channel
  int Index = 0;  // the setting's or channel's position in the live record
};

// The live record's counts as far as its lists reach (at most 4 settings, 16 channels).
int LiveSettingCount(LiveData& live);
int LiveChannelCount(LiveData& live);

class CAddDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 1002,
    IDC_COMPARE = 1009,
    IDC_INFO = 1015,
    IDC_NAME = 1016,
    IDC_TREE = 1017,
    IDC_NAME_LABEL = 1107,
    IDC_INFO_GROUP = 1205,
  };
  // Experiment names hold fewer code units than 128.
  static constexpr int kNameLimit = 127;
  static const platform::DialogTemplate kTemplate;

  explicit CAddDlg(platform::CWnd* parent = nullptr);

  std::vector<AddTreeNode> Nodes;
  // The typed name after IDOK (never empty then).
  QString ExperimentName;

  bool OnInitDialog() override;
  void OnTvnSelchangedTree();
  void OnBnClickedCompareMode();
  void OnOK() override;
  void OnCancel() override;
  // Static 1015: 0 the live record, 1 live setting `index`, 2 live channel `index`.
  void ShowItemInfo(int kind, int index);

 private:
  platform::CTreeCtrl* tree_ = nullptr;
};

}  // namespace tessaro
