/*
 * Runs a small fixed-size window that lists the entries found by a start-up check and fetches a
 * double-clicked one by FTP into a file the user picks. Construction creates the window hidden;
 * FormCreate then fills it and shows it only when there is something to offer. Rows and
 * remoteFiles_ run in parallel, so a row's index selects the remote path. During a transfer the
 * double-click handler waits in a nested event loop while a worker thread does the work, and
 * downloading_ and closeAsked_ hold back a close until that handler is done.
 */
#include "zozurudez/unitAnnounce.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QListWidget>
#include <QSaveFile>
#include <QStyledItemDelegate>

#include <thread>

#include "platform/windows/Edit.h"
#include "platform/windows/FileDialog.h"
#include "platform/windows/ListBox.h"
#include "platform/windows/WinDefs.h"

namespace zozurudez {

using namespace platform;
using K = ControlKind;

// The form's controls; their pixel places follow below, as the window's design gives them
// in pixels rather than dialog units.
const DialogTemplate TForm1::kTemplate{
    1,
    "Veltrin Zozurudez",
    {0, 0, 194, 119},
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    {
        {IDC_PANEL1, K::Frame, {}},
        {IDC_LISTBOX1, K::ListBox, {}},
        {IDC_MEMO1, K::Edit, {}, "", ES_MULTILINE | ES_READONLY},
    }};

namespace {

constexpr int kClientWidth = 291;
constexpr int kClientHeight = 194;
// The rectangles are left, top, right, bottom and keep a 6 pixel margin: 291 - 6 = 285 on the
// right, 102 + 6 = 108 between list and memo, 188 + 6 = 194 at the bottom.
const CRect kPanelRect(0, 0, kClientWidth, kClientHeight);
const CRect kListRect(6, 6, 285, 102);
const CRect kMemoRect(6, 108, 285, 188);
constexpr int kFormFontPixels = 11;
constexpr int kListFontPixels = 19;
constexpr int kListItemHeight = 23;
const QColor kYellow(255, 255, 0);

QFont Tahoma(int pixels) {
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  return font;
}

// List rows of a fixed height, whatever the font.
class RowHeightDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kListItemHeight);
  }
};

}  // namespace

TForm1::TForm1() : TForm1(Options{}) {}

TForm1::TForm1(Options options) : CDialog(kTemplate, nullptr), options_(std::move(options)) {
  const auto defaults = DefaultMessageTexts();
  completionText_ = defaults.completion;
  // Called in the constructor's body, when the members exist and virtual calls already reach this
  // class's OnInitDialog.
  CDialog::Create(nullptr);  // hidden: the template has no WS_VISIBLE
}

TForm1::~TForm1() = default;

bool TForm1::OnInitDialog() {
  CDialog::OnInitDialog();
  QWidget* window = Widget();
  window->setFixedSize(kClientWidth, kClientHeight);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, kYellow);
  window->setPalette(palette);
  window->setFont(Tahoma(kFormFontPixels));
  // Only the close box: no minimise or maximise button.
  window->setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
  // Stays minimised until showNormal in FormCreate clears this state.
  window->setWindowState(Qt::WindowMinimized);

  if (auto* panel = dynamic_cast<QFrame*>(GetDlgItem(IDC_PANEL1)->Widget())) {
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
  }
  GetDlgItem(IDC_PANEL1)->MoveWindow(kPanelRect);
  ListBox1()->MoveWindow(kListRect);
  Memo1()->MoveWindow(kMemoRect);
  if (auto* list = dynamic_cast<QListWidget*>(ListBox1()->Widget())) {
    list->setFont(Tahoma(kListFontPixels));
    // setItemDelegate takes no ownership; the list as parent deletes the delegate.
    list->setItemDelegate(new RowHeightDelegate(list));
    list->setUniformItemSizes(true);
  }
  const MessageTexts texts = DefaultMessageTexts();
  SetWindowText(texts.caption);
  Memo1()->SetWindowText(texts.memo);
  On(IDC_LISTBOX1, LBN_DBLCLK, [this] { ListBox1DblClick(); });
  return false;
}

CListBox* TForm1::ListBox1() const { return GetDlgItem<CListBox>(IDC_LISTBOX1); }
CEdit* TForm1::Memo1() const { return GetDlgItem<CEdit>(IDC_MEMO1); }

int TForm1::FormCreate() { return FormCreate(CheckForUpdates(options_)); }

// The texts go in before the error test, so that ShowError finds the new caption. With three
// offers, rows 0 to 2 match remoteFiles_ 0 to 2 and the result is -1; this needs AddString to
// append, so a sorted list box would break the match.
int TForm1::FormCreate(const StartupFindings& found) {
  SetWindowText(found.texts.caption);
  Memo1()->SetWindowText(found.texts.memo);
  completionText_ = found.texts.completion;
  server_ = found.server;
  if (found.error) {
    ShowError(*found.error);
    return 1;
  }
  if (found.offers.empty()) return 0;
  for (const Offer& offer : found.offers) {
    ListBox1()->AddString(offer.entry);
    remoteFiles_.append(QString::fromUtf8(offer.remotePath));
  }
  Widget()->showNormal();
  return -1;
}

void TForm1::ListBox1DblClick() {
  // The nested loop below can run other handlers, so a second download is refused while one is
  // under way.
  if (downloading_ || !server_) return;
  const int selected = ListBox1()->GetCurSel();
  if (selected < 0 || selected >= remoteFiles_.size()) return;
  const QString entry = ListBox1()->GetText(selected);

  CFileDialog dialog(false, {}, SuggestedSaveName(entry), OFN_HIDEREADONLY, QStringLiteral(".exe"), this);
  if (dialog.DoModal() != IDOK) return;
  const QString target = dialog.GetPathName();

  // Set before the nested loop starts, because OnClose reads it to decide whether to wait.
  downloading_ = true;
  EnableWindow(false);
  const QString saved = Memo1()->GetWindowText();
  Memo1()->SetWindowText(ProgressLine(server_->host, server_->port, entry));
  Memo1()->UpdateWindow();

  // The old file stays until the new one is complete; a failed transfer leaves no temporary file.
  QSaveFile file(target);
  FtpResult result;
  if (!file.open(QIODevice::WriteOnly)) {
    result = {FtpOutcome::TransferFailed, QStringLiteral("%1 cannot be written (%2)").arg(target, file.errorString())};
  } else {
    const QByteArray path = remoteFiles_[selected].toUtf8();
    const FtpClient client({server_->host, server_->port, QStringLiteral("Anonymous"), server_->password},
                           options_.timeouts);
    // The lambdas may capture locals by reference because the call returns only after the worker
    // is joined. The writer runs on that worker, and this thread leaves the file alone until then.
    // A short write, say 1000 of 4096 bytes, yields false.
    result = RunWhilePainting([&] {
      return client.Retrieve(path, [&file](const char* data, std::size_t size) {
        return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
      });
    });
    // Never made executable here, also where it replaces a file that was.
    constexpr QFileDevice::Permissions kExecute =
        QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if (result.outcome == FtpOutcome::Done) file.setPermissions(file.permissions() & ~kExecute);
    // Commit can still fail after a full transfer, for instance when replacing the target; the
    // outcome then changes so that no success message appears.
    if (result.outcome == FtpOutcome::Done && !file.commit()) {
      result = {FtpOutcome::TransferFailed, QStringLiteral("%1 cannot be written (%2)").arg(target, file.errorString())};
    }
    if (result.outcome != FtpOutcome::Done) file.cancelWriting();
  }

  // Every outcome, including a file that would not open, passes through here, so the window is
  // usable again before any message box.
  Memo1()->SetWindowText(saved);
  EnableWindow(true);
  downloading_ = false;
  switch (result.outcome) {
    case FtpOutcome::Done: MessageBox(completionText_, QStringLiteral("OK"), MB_OK); break;
    case FtpOutcome::ConnectFailed:
      ShowError(QStringLiteral("Could not connect to the update server: %1.").arg(result.message));
      break;
    case FtpOutcome::TransferFailed:
      ShowError(QStringLiteral("The download of %1 failed: %2.").arg(entry, result.message));
      break;
  }
  // Carries out a close that OnClose put off, after the user has seen the outcome.
  if (closeAsked_) CloseForm();
}

// The quit is queued to the loop's own thread, so it is not lost if the work ends before exec
// starts. The join makes the worker's write to result visible here. An exception escaping work
// would terminate the program.
FtpResult TForm1::RunWhilePainting(const std::function<FtpResult()>& work) {
  QEventLoop loop;
  FtpResult result;
  std::thread worker([&] {
    result = work();
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // The disabled window still paints; the user's input waits for the transfer's end.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  return result;
}

void TForm1::ShowError(const QString& text) {
  const QString caption = GetWindowText();
  MessageBox(text, caption.isEmpty() ? DefaultMessageTexts().caption : caption, MB_OK | MB_ICONERROR);
}

bool TForm1::PreTranslateKey(int) { return false; }  // a form: Enter and Escape close nothing

void TForm1::OnClose() {
  if (downloading_) {
    closeAsked_ = true;  // the transfer ends first
    return;
  }
  CloseForm();
}

void TForm1::OnCancel() { OnClose(); }

// Only hides the window. closed_ is set before the handler runs, so the handler is called at most
// once, even if it leads back here.
void TForm1::CloseForm() {
  closeAsked_ = false;
  if (closed_) return;
  closed_ = true;
  if (QWidget* window = Widget()) window->hide();
  if (closedHandler_) closedHandler_();
}

}  // namespace zozurudez
