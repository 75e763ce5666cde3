#pragma once
// The project manager: a fixed tree of project categories read from Project.wkd, the
// projects of the chosen group from the library's project list, and a path line that
// shows the chosen project file. Nothing is opened or run: the path is only shown.
#include <QString>

#include <vector>

#include "platform/windows/Dialog.h"

namespace tessaro {

// One record of Project.wkd.
struct ProjectNode {
  int Id = 0;      // field 1: the tree item's parameter
  int Kind = 0;    // field 5: 3 a project group, 1 a command, others nothing
  int Number3 = 0;  // fields 3 and 4: kept
  int Number4 = 0;
  int Group = 0;  // field 2: the group to list, or for a command the command (2: custom file)
  int Number6 = 0;  // fields 6 to 8: kept
  int Number7 = 0;
  int Number8 = 0;
  QString Name;  // field 9: the node's default text
};

class CProjectDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 1005,
    IDC_PROJECT_LIST = 1024,
    IDC_PROJECT_TREE = 1025,
    IDC_PROJECT_PATH = 6007,
  };
  static const platform::DialogTemplate kTemplate;
  // The tree's records by position: 0 to 13.
  static constexpr int kTreeRecords = 14;

  explicit CProjectDlg(platform::CWnd* parent = nullptr);

  std::vector<ProjectNode> Nodes;
  QString ProjectPath;

  // Appends one node per record line of the file; 0 when it cannot be opened.
  int LoadProjectTree(const QString& path);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void FillProjectList(int group);
  void ChooseCustomFile();

 private:
  void BuildTree();
  void OnTvnSelchangedTree();
  void OnNMClickList();
  void ShowPath();
};

}  // namespace tessaro
