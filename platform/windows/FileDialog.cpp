#include "platform/windows/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include "platform/windows/GuiThread.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/Wnd.h"

namespace platform {

namespace detail {

// External linkage: one hook for every copy of this layer in the process.
FileDialogHook& FileDialogHookSlot() {
  static FileDialogHook hook;
  return hook;
}

namespace {

// The toolkit's dialog, with the checks of the caller's flags before it accepts a name.
class CheckingFileDialog final : public QFileDialog {
 public:
  CheckingFileDialog(QWidget* parent, const QString& caption, std::function<bool(const QString&)> check)
      : QFileDialog(parent, caption), check_(std::move(check)) {}

  void accept() override {
    const QStringList files = selectedFiles();
    // A folder typed into the name box is opened by the base class, not chosen.
    if (files.size() == 1 && !QFileInfo(files.front()).isDir() && !check_(files.front())) return;
    QFileDialog::accept();
  }

 private:
  std::function<bool(const QString&)> check_;
};

}  // namespace
}  // namespace detail

CFileDialog::CFileDialog(bool openFileDialog, QString defaultExt, QString fileName, unsigned flags, QString filter,
                         CWnd* parent)
    : open_(openFileDialog),
      defaultExt_(std::move(defaultExt)),
      fileName_(std::move(fileName)),
      flags_(flags),
      nameFilters_(ToNameFilters(filter)),
      parent_(parent) {
  if (defaultExt_.startsWith(QLatin1Char('.'))) defaultExt_.remove(0, 1);
}

CFileDialog::~CFileDialog() = default;

QStringList CFileDialog::ToNameFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString text = parts[i].trimmed();
    if (text.isEmpty()) break;  // the closing "||"
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    result << text + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return result;
}

QString CFileDialog::GetFileName() const { return QFileInfo(path_).fileName(); }

QString CFileDialog::GetFileExt() const { return QFileInfo(path_).suffix(); }

bool CFileDialog::Accept(QString path) {
  if (path.isEmpty()) return false;
  QFileInfo info(path);
  if (!defaultExt_.isEmpty() && info.suffix().isEmpty()) {
    path += QLatin1Char('.') + defaultExt_;
    info = QFileInfo(path);
  }
  if (open_ && (flags_ & OFN_FILEMUSTEXIST) != 0 && !info.isFile()) return false;
  if ((flags_ & OFN_PATHMUSTEXIST) != 0 && !info.absoluteDir().exists()) return false;
  if (!open_ && (flags_ & OFN_OVERWRITEPROMPT) != 0 && info.exists()) {
    // The toolkit's own question, in its language.
    const QString text = QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName());
    if (MessageBox(parent_, text, QFileDialog::tr("Save As"), MB_YESNO | MB_ICONWARNING) != IDYES) return false;
  }
  path_ = path;
  return true;
}

bool CFileDialog::Answer(const QString& path) {
  if (dialog_ == nullptr || !Accept(path)) return false;
  answered_ = true;
  static_cast<QDialog*>(dialog_)->done(QDialog::Accepted);
  return true;
}

void CFileDialog::Cancel() {
  if (dialog_ != nullptr) static_cast<QDialog*>(dialog_)->done(QDialog::Rejected);
}

int CFileDialog::DoModal() {
  if (!IsGuiThread() || dialog_ != nullptr) return IDCANCEL;
  path_.clear();
  answered_ = false;
  QWidget* parentWidget = parent_ != nullptr ? parent_->Widget() : nullptr;
  detail::CheckingFileDialog dialog(parentWidget, open_ ? QFileDialog::tr("Open") : QFileDialog::tr("Save As"),
                                    [this](const QString& path) { return Accept(path); });
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // A filter's text names its pattern already ("VXK Files(*.vxk)"): it is shown as it
  // stands, while the pattern added in the toolkit's form still selects the files.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);  // asked by Accept, through the modal hook
  dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open_ && (flags_ & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!nameFilters_.isEmpty()) dialog.setNameFilters(nameFilters_);
  if (!defaultExt_.isEmpty()) dialog.setDefaultSuffix(defaultExt_);
  if (!initialDir_.isEmpty() && QFileInfo(initialDir_).isDir()) dialog.setDirectory(initialDir_);
  const bool wildcard = fileName_.contains(QLatin1Char('*')) || fileName_.contains(QLatin1Char('?'));
  if (!fileName_.isEmpty() && !wildcard) dialog.selectFile(fileName_);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog_ = &dialog;
  dialog.show();
  if (const FileDialogHook& hook = detail::FileDialogHookSlot(); hook) {
    const FileDialogHook run = hook;  // the hook may replace itself
    run(*this);
  }
  if (dialog.isVisible()) dialog.exec();
  dialog_ = nullptr;
  if (dialog.result() != QDialog::Accepted) {
    path_.clear();
    return IDCANCEL;
  }
  // Chosen in the window itself: Accept already checked the name and set the path.
  if (!answered_ && path_.isEmpty()) path_ = dialog.selectedFiles().value(0);
  return path_.isEmpty() ? IDCANCEL : IDOK;
}

ScopedFileDialogHook::ScopedFileDialogHook(FileDialogHook hook)
    : previous_(std::move(detail::FileDialogHookSlot())) {
  detail::FileDialogHookSlot() = std::move(hook);
}

ScopedFileDialogHook::~ScopedFileDialogHook() { detail::FileDialogHookSlot() = std::move(previous_); }

}  // namespace platform
