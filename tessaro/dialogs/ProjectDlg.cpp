/*
 * Lets the user choose a project file by way of a tree, a list and a path line. OnInitDialog loads
 * the records into Nodes and BuildTree makes tree items that carry only the record's Id, so a
 * selection searches Nodes again, then fills the list or opens a file dialog. A click in the list
 * finds its entry through the numbers written in the row. Both ways end in ProjectPath and
 * ShowPath. Nodes has to stay filled while the tree can be used; closing the dialog clears it.
 */
#include "tessaro/dialogs/ProjectDlg.h"

#include "platform/ListTokenizer.h"
#include "platform/Numbers.h"
#include "platform/windows/FileDialog.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/TreeCtrl.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CProjectDlg::kTemplate{
    CProjectDlg::IDD,
    "Project Manager",
    {0, 0, 361, 153},
    WS_POPUP | WS_CAPTION,
    {
        {IDC_PROJECT_TREE, K::TreeView, {4, 4, 132, 145}, "", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT},
        {IDC_PROJECT_LIST, K::ListView, {140, 4, 217, 110}},
        {IDC_PROJECT_PATH, K::Label, {140, 119, 217, 10}, "", SS_PATHELLIPSIS | SS_SUNKEN},
        {IDOK, K::DefPushButton, {253, 135, 50, 14}, "OK"},
        {IDCANCEL, K::PushButton, {307, 135, 50, 14}, "Cancel"},
    }};

namespace {

// The text section of this dialog; the OK and Cancel texts come from section 0.
constexpr int kSection = 8;
constexpr int kCustomFileCommand = 2;
constexpr int kCommandKind = 1;
constexpr int kGroupKind = 3;

// The fixed shape: which record goes where, in insertion order, with its text item.
struct TreePlace {
  int Record;
  int TextItem;
  int Parent;  // a record, or -1 for the root of the tree
};
// A parent must stand before its children, because BuildTree looks up the parent's item while it
// inserts. Record numbers are positions in the file, so record 13 can come third here.
constexpr TreePlace kTreeShape[] = {
    {0, 1, -1},  {1, 2, 0},  {13, 3, 0}, {2, 4, 1},  {7, 5, 1},   {3, 6, 2},   {4, 7, 2},
    {5, 8, 2},   {6, 9, 2},  {8, 10, 7}, {9, 11, 7}, {10, 12, 7}, {11, 13, 7}, {12, 14, 7},
};
// These are exactly the records that have children, so the tree opens fully unfolded.
constexpr int kExpanded[] = {0, 1, 2, 7};

struct Column {
  int Item;
  const char16_t* Text;
  int Width;
};
constexpr Column kColumns[] = {{15, u"Index", 50}, {16, u"Name", 140}, {17, u"Field", 80}, {18, u"Note", 50}};

// A cell the list wrote with "%d"; anything else is no number and matches nothing.
bool ReadCellNumber(const QString& text, int& value) {
  qsizetype used = 0;
  value = StrToLong(text, &used);
  // The number must take up the whole text: "12" passes, while an empty cell or one with
  // characters left over is refused.
  return used > 0 && used == text.size();
}

}  // namespace

CProjectDlg::CProjectDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

// Appends without clearing Nodes first, so a second load would shift the positions kTreeShape
// relies on. A file that opens but holds no records still returns 1.
int CProjectDlg::LoadProjectTree(const QString& path) {
  const std::optional<QString> text = ReadUtf16File(path);
  if (!text) return 0;
  ListTokenizer lines(*text, u"\r\n");
  lines.Next();  // the header, or the byte-order mark's line
  while (!lines.Finished()) {
    const QStringView line = lines.Next();
    // An empty line ends the reading; it is not skipped like a comment line.
    if (line.isEmpty()) break;
    // Comment lines add no node, so they do not disturb the record positions.
    if (line.front() == QLatin1Char(';')) continue;
    // Missing fields give 0 and an empty name; fields after the ninth are ignored.
    ListTokenizer fields(line, u",");
    auto next = [&fields]() { return fields.Finished() ? QStringView() : fields.Next(); };
    auto hex = [&next]() { return HexStringToInteger(next()); };
    ProjectNode node;
    // Each call moves on to the next field, so these assignments must keep the order of the line.
    // For example 5,2,0,0,1 gives Id 5, Group 2 and Kind 1, the custom file command. The numbers
    // are hexadecimal: 1A is 26.
    node.Id = hex();
    node.Group = hex();
    node.Number3 = hex();
    node.Number4 = hex();
    node.Kind = hex();
    node.Number6 = hex();
    node.Number7 = hex();
    node.Number8 = hex();
    node.Name = next().toString();
    Nodes.push_back(std::move(node));
  }
  return 1;
}

bool CProjectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDOK, app.GetResourceString(3, 0, 0, QStringLiteral("OK")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  SetWindowText(app.GetResourceString(3, kSection, 0, QStringLiteral("Project Manager")));
  const LibraryBuffer* b = app.Buffer();
  const QString base = b != nullptr ? b->BaseFolder : QString();
  // Without the file the tree stays empty and the list gets no columns, but the dialog still
  // opens.
  if (LoadProjectTree(Format(u"%s/Config/Lang/Project.wkd", base)) != 0) {
    BuildTree();
    auto* list = GetDlgItem<CListCtrl>(IDC_PROJECT_LIST);
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    // The order of kColumns fixes the column numbers that FillProjectList writes to and
    // OnNMClickList reads from.
    int c = 0;
    for (const Column& column : kColumns) {
      list->InsertColumn(c++, app.GetResourceString(3, kSection, column.Item, QString::fromUtf16(column.Text)),
                         LVCFMT_CENTER, column.Width);
    }
  }
  ShowPath();
  // Connected after BuildTree, so that filling the tree cannot run the selection handler.
  On(IDC_PROJECT_TREE, TVN_SELCHANGED, [this] { OnTvnSelchangedTree(); });
  On(IDC_PROJECT_LIST, NM_CLICK, [this] { OnNMClickList(); });
  return true;
}

// A file shorter than the tree leaves out the nodes whose record is missing, and the
// nodes below them.
void CProjectDlg::BuildTree() {
  const CTessaroApp& app = TheApp();
  auto* tree = GetDlgItem<CTreeCtrl>(IDC_PROJECT_TREE);
  // Indexed by record, not by insertion order; null marks a record that has no item, which also
  // keeps its children out.
  HTREEITEM items[kTreeRecords] = {};
  for (const TreePlace& place : kTreeShape) {
    if (place.Record >= static_cast<int>(Nodes.size())) continue;
    HTREEITEM parent = TVI_ROOT;
    if (place.Parent >= 0) {
      parent = items[place.Parent];
      if (parent == nullptr) continue;
    }
    const ProjectNode& node = Nodes[static_cast<std::size_t>(place.Record)];
    HTREEITEM item = tree->InsertItem(app.GetResourceString(3, kSection, place.TextItem, node.Name), parent, TVI_LAST);
    tree->SetItemData(item, node.Id);
    items[place.Record] = item;
  }
  for (const int record : kExpanded) {
    if (items[record] != nullptr) tree->Expand(items[record]);
  }
}

// The first record in file order that has the item's Id and a kind handled here decides. If there
// is none, the list and the path stay as they are.
void CProjectDlg::OnTvnSelchangedTree() {
  auto* tree = GetDlgItem<CTreeCtrl>(IDC_PROJECT_TREE);
  const HTREEITEM item = tree->GetSelectedItem();
  if (item == nullptr) return;
  const auto id = tree->GetItemData(item);
  // Records of the same id but another kind are passed over.
  for (const ProjectNode& node : Nodes) {
    if (node.Id != id) continue;
    if (node.Kind == kGroupKind) {
      FillProjectList(node.Group);
      return;
    }
    if (node.Kind == kCommandKind && node.Group == kCustomFileCommand) {
      ChooseCustomFile();
      return;
    }
  }
}

void CProjectDlg::FillProjectList(int group) {
  auto* list = GetDlgItem<CListCtrl>(IDC_PROJECT_LIST);
  // Done before the search, so a group without projects shows an empty list and not the previous
  // group's rows.
  list->DeleteAllItems();
  int rows = 0;
  for (const auto& entry : TheApp().ProjectList()) {
    if (entry->Group != group) continue;
    // The number counts the rows shown, not the place in the library's list: the third match reads
    // 003.
    const int row = list->InsertItem(rows, Format(u"%03d", rows + 1));
    list->SetItemText(row, 1, entry->Title);
    // Columns 2 and 3 are the row's only link back to its entry, so OnNMClickList depends on both
    // being plain decimal numbers.
    list->SetItemText(row, 2, Format(u"%d", entry->Section));
    list->SetItemText(row, 3, Format(u"%d", entry->Item));
    ++rows;
  }
}

void CProjectDlg::OnNMClickList() {
  auto* list = GetDlgItem<CListCtrl>(IDC_PROJECT_LIST);
  const int row = list->GetSelectionMark();
  // The mark is negative when no row has been marked yet.
  if (row < 0) return;
  int section = 0;
  int item = 0;
  if (!ReadCellNumber(list->GetItemText(row, 2), section) || !ReadCellNumber(list->GetItemText(row, 3), item)) return;
  const CTessaroApp& app = TheApp();
  // The group is not compared, so section and item together must identify an entry across all
  // groups; the first match is taken.
  for (const auto& entry : app.ProjectList()) {
    if (entry->Section != section || entry->Item != item) continue;
    const LibraryBuffer* b = app.Buffer();
    // Joined without a separator: the entry's path begins with one.
    ProjectPath = Format(u"%s%s", b != nullptr ? b->BaseFolder : QString(), entry->Path);
    ShowPath();
    return;
  }
}

void CProjectDlg::ChooseCustomFile() {
  const LibraryBuffer* b = TheApp().Buffer();
  CFileDialog dialog(true, {}, {}, OFN_HIDEREADONLY,
                     QStringLiteral("prj Files(*.prj)|*.prj|vzq Files(*.vzq)|*.vzq|vxk Files(*.vxk)|*.vxk|All "
                                    "Files(*.*)|*.*||"),
                     this);
  // A LanguageId of 1 starts the dialog in Config/Project/1/Custom below the base folder; without
  // a buffer no folder is set.
  if (b != nullptr) dialog.SetInitialDir(Format(u"%s/Config/Project/%d/Custom", b->BaseFolder, b->LanguageId));
  if (dialog.DoModal() != IDOK) return;  // the previous path stays
  ProjectPath = dialog.GetPathName();
  ShowPath();
}

void CProjectDlg::ShowPath() { SetDlgItemText(IDC_PROJECT_PATH, ProjectPath); }

void CProjectDlg::OnOK() {
  // Leaves Nodes empty for the next opening, since LoadProjectTree only appends.
  Nodes.clear();
  CDialog::OnOK();
}

void CProjectDlg::OnCancel() {
  // ProjectPath is not reset here, so after a cancel it still holds the last file chosen; the
  // caller has to check the dialog's result before using it.
  Nodes.clear();
  CDialog::OnCancel();
}

}  // namespace tessaro
