// A double-click downloads the entry's setup program to the file the user names: byte for
// byte, through a temporary file in the chosen folder, with the outcome in a box.
#include <QAbstractScrollArea>
#include <QListWidget>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTest>
#include <QTimer>

#include "platform/windows/Edit.h"
#include "platform/windows/FileDialog.h"
#include "zozurudez/tests/AnnouncerFixture.h"

namespace zozurudez_test {
namespace {

using platform::CFileDialog;
using platform::ScopedFileDialogHook;

// Apart from Quillet, the lines prepare special cases: a revision that looks like a path, a file
// the server does not have, and a path with a CR in its middle. That CR survives the reading of
// the list, which splits at LF and drops a CR only at the end of a line.
const QByteArray kList =
    "Quillet|3.1|0.1|pub/CD/Quillet-setup.exe\n"
    "Hobby|2.6|/../../x|pub/CD/hobby.exe\n"
    "Missing|2|1|pub/CD/missing.exe\n"
    "Broken|2|1|pub/CD/a\rRETR b.exe\n";
// In the order of the lines in kList, as the values serve as row numbers in the list box.
enum Entry { kQuillet, kHobby, kMissing, kBroken };

// Every byte value, CR LF pairs, lone CRs and LFs, over several transfer chunks.
QByteArray SetupProgram() {
  QByteArray bytes;
  // A round adds 256 + 8 + 1 = 265 bytes, so the loop ends after 1160 rounds with 307400 bytes.
  for (int round = 0; bytes.size() < 300 * 1024; ++round) {
    for (int b = 0; b < 256; ++b) bytes.append(static_cast<char>(b));
    bytes.append("\r\n\r\n\n\r\r\n");
    // The number of the round makes neighbouring rounds differ, so a lost or repeated stretch
    // cannot go unnoticed.
    bytes.append(static_cast<char>(round & 0xFF));
  }
  return bytes;
}

class DownloadTest : public AnnouncerFixture {
 protected:
  // The fixture server with the list and the Quillet setup program, and a form started
  // against it showing its entries.
  void StartWith(const QStringList& faults = {}) {
    server_ = std::make_unique<FtpFixture>(kPassword, faults);
    server_->Put("pub/CD/ApplicationVersion.txt", kList);
    server_->Put("pub/CD/Quillet-setup.exe", setup_);
    server_->Put("pub/CD/hobby.exe", "hobby");
    ASSERT_TRUE(server_->Start());
    // The host and the installed records have to be in the registry before FormCreate, which reads
    // them to find the offers.
    SetHost(server_->Port());
    Install("Quillet", "3.0|0.9");
    // 2.6 is greater than 2.5, so the odd revision is never compared and goes into the entry as it
    // is.
    Install("Hobby", "2.5|a");
    Install("Missing", "1|1");
    Install("Broken", "1|1");
    form_ = std::make_unique<zozurudez::TForm1>(Options());
    ASSERT_EQ(form_->FormCreate(), -1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->Widget()));
    // Fatal, because the tests pick entries by row and would otherwise double-click the wrong one.
    ASSERT_EQ(Entries(*form_), (QStringList{"Quillet 3.10.1", "Hobby 2.6/../../x", "Missing 21", "Broken 21"}));
    // A download replaces this text with its progress line; ExpectFormBack checks that it returns.
    memo_ = form_->Memo1()->GetWindowText();
    ASSERT_TRUE(QDir(home_.path()).mkpath("downloads"));
  }

  QListWidget* List() const { return dynamic_cast<QListWidget*>(form_->ListBox1()->Widget()); }

  // Selects the entry and double-clicks it with the mouse.
  void DoubleClick(int entry) {
    QListWidget* list = List();
    const QRect rect = list->visualItemRect(list->item(entry));
    ASSERT_TRUE(rect.isValid());
    // The first click selects the entry, and the double-click then acts on the selection. The call
    // comes back when the download is over, so tests can check the outcome right after it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }

  // The file dialog is answered with `target` (or cancelled when it is empty); its
  // suggested name is kept.
  ScopedFileDialogHook AnswerWith(const QString& target) {
    // `target` is copied into the hook, which outlives this call. Callers keep the returned object
    // in a variable until the dialog has been answered, since the hook is bound to its lifetime.
    return ScopedFileDialogHook([this, target](CFileDialog& dialog) {
      ++dialogs_;
      suggested_ = dialog.InitialName();
      if (target.isEmpty()) {
        dialog.Cancel();
      } else {
        EXPECT_TRUE(dialog.Answer(target));
      }
    });
  }

  QString Downloads(const QString& name = {}) const { return home_.filePath("downloads/" + name); }
  QStringList DownloadFolder() const { return QDir(Downloads()).entryList(QDir::Files | QDir::Hidden); }

  void ExpectFormBack() const {
    EXPECT_EQ(form_->Memo1()->GetWindowText(), memo_);
    EXPECT_TRUE(form_->IsWindowEnabled());
    EXPECT_FALSE(form_->IsDownloading());
  }

  QByteArray setup_ = SetupProgram();
  std::unique_ptr<FtpFixture> server_;
  // Declared after server_ and so destroyed before it: the form is gone by the time the server
  // goes.
  std::unique_ptr<zozurudez::TForm1> form_;
  QString memo_;
  int dialogs_ = 0;
  QString suggested_;
};

QByteArray Read(const QString& path) {
  QFile file(path);
  // The marker keeps an absent file from passing for an empty one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST_F(DownloadTest, ArrivesByteForByteAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  const QString target = Downloads("chosen name.bin");
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older setup program");
    // The older file is made executable so that the check below can show that the new one does not
    // take over its permissions.
    old.setPermissions(old.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
  }
  const auto answer = AnswerWith(target);
  ASSERT_NO_FATAL_FAILURE(DoubleClick(kQuillet));

  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(suggested_, "Quillet 3.10.1.exe");
  // Compared inside EXPECT_TRUE, so a failure prints one sentence instead of two contents of 300
  // KB each.
  EXPECT_TRUE(Read(target) == setup_) << "the file differs from the server's";
  EXPECT_EQ(DownloadFolder(), QStringList{"chosen name.bin"});  // no temporary file left
  EXPECT_FALSE(QFileInfo(target).isExecutable());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "It is completed to download.");
  EXPECT_EQ(boxes_[0].caption, "OK");
  EXPECT_EQ(boxes_[0].style, static_cast<unsigned>(platform::MB_OK));
  ExpectFormBack();

  const QStringList commands = server_->Commands();
  EXPECT_EQ(commands.filter(QRegularExpression("^RETR ")),
            (QStringList{"RETR ./pub/CD/ApplicationVersion.txt", "RETR pub/CD/Quillet-setup.exe"}));
  // The list and the setup program are fetched in separate sessions, so the login and the switch
  // to binary each appear twice.
  EXPECT_EQ(commands.filter("PASS ").size(), 2);
  // EXPECT_TRUE also keeps the password out of the output of a failed test.
  EXPECT_TRUE(commands.filter("PASS ").join(' ') == ("PASS " + kPassword + " PASS " + kPassword));
  EXPECT_EQ(commands.filter("TYPE I").size(), 2);
  EXPECT_TRUE(commands.filter(QRegularExpression("^(CWD|REST|TYPE A)")).isEmpty());
}

TEST_F(DownloadTest, HostileRevisionGivesABareSuggestedNameAndCancelDownloadsNothing) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  // Fetching the list has already left commands behind, so only the growth of this count says
  // something about the download.
  const qsizetype commandsBefore = server_->Commands().size();
  const auto answer = AnswerWith({});
  ASSERT_NO_FATAL_FAILURE(DoubleClick(kHobby));
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(suggested_, "Hobby 2.6_.._.._x.exe");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(DownloadFolder().isEmpty());
  EXPECT_EQ(server_->Commands().size(), commandsBefore);
  ExpectFormBack();
}

TEST_F(DownloadTest, DoubleClickWithNothingSelectedDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  const auto answer = AnswerWith(Downloads("x.exe"));
  ASSERT_EQ(form_->ListBox1()->GetCurSel(), -1);
  // The notification is sent directly, because a double-click with the mouse would select an entry
  // first.
  form_->SendCommand(zozurudez::TForm1::IDC_LISTBOX1, platform::LBN_DBLCLK);
  EXPECT_EQ(form_->ListBox1()->GetCurSel(), -1);
  EXPECT_EQ(dialogs_, 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(DownloadFolder().isEmpty());
  ExpectFormBack();
}

// One way for a download to fail. A case names only what differs from the defaults: a server
// without faults, a folder that exists and a client that gets as far as sending commands.
struct FailureCase {
  const char* name;
  int entry;
  QStringList faults = {};
  bool folderMissing = false;
  bool commandsSent = true;
  // A part of the box's text. Each case has to set it, since any text contains the empty default
  // and the check would prove nothing.
  const char* says = "";
};

// GoogleTest finds this by its name and prints the case by it, not as a dump of its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DownloadFailureTest : public DownloadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailureTest, ErrorBoxOldFileIntactNoTemporaryFile) {
  const FailureCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartWith(c.faults));
  const QString target = c.folderMissing ? home_.filePath("nowhere/setup.exe") : Downloads("setup.exe");
  // The older file shows that a failed download leaves the target as it was. Without the folder
  // there is no place to put one.
  if (!c.folderMissing) {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old setup program");
  }
  const qsizetype commandsBefore = server_->Commands().size();
  const auto answer = AnswerWith(target);
  ASSERT_NO_FATAL_FAILURE(DoubleClick(c.entry));

  EXPECT_EQ(dialogs_, 1);
  ASSERT_EQ(boxes_.size(), 1u);  // the error, and no completion box
  EXPECT_NE(boxes_[0].text, form_->CompletionText());
  EXPECT_EQ(boxes_[0].style & platform::MB_ICONMASK, platform::MB_ICONERROR);
  EXPECT_TRUE(boxes_[0].text.contains(QString::fromUtf8(c.says))) << boxes_[0].text.toStdString();
  EXPECT_FALSE(boxes_[0].text.contains(kPassword));
  if (c.folderMissing) {
    // The missing folder must not be created on the way to the error.
    EXPECT_FALSE(QFileInfo::exists(home_.filePath("nowhere")));
  } else {
    EXPECT_EQ(Read(target), "the old setup program");
    EXPECT_EQ(DownloadFolder(), QStringList{"setup.exe"});
  }
  // Compares two truth values: whether the count grew and whether it should have. A missing folder
  // and a control character must both stop the download before the server hears of it.
  EXPECT_EQ(server_->Commands().size() > commandsBefore, c.commandsSent)
      << server_->Commands().mid(commandsBefore).join(" / ").toStdString();
  ExpectFormBack();
}

// The faults name the setup program alone, so the list still arrives and the form starts as usual.
// They strike after 70000 of its 307400 bytes, when the file has begun to arrive but is far from
// whole. The stall ends through the fixture's low-speed limit of 2 seconds.
const FailureCase kFailures[] = {
    {.name = "file_missing",
     .entry = kMissing,
     .says = "The download of Missing 21 failed: the file is not on 127.0.0.1 (the server said: \"550 "},
    {.name = "connection_dropped",
     .entry = kQuillet,
     .faults = {"--fault-file", "Quillet-setup.exe", "--drop-after", "70000"},
     .says = "The download of Quillet 3.10.1 failed: the connection to 127.0.0.1 was closed before the whole file "
             "had arrived."},
    {.name = "connection_cut",
     .entry = kQuillet,
     .faults = {"--fault-file", "Quillet-setup.exe", "--cut-after", "70000"},
     .says = "The download of Quillet 3.10.1 failed: the connection to 127.0.0.1 was closed before the whole file "
             "had arrived."},
    {.name = "stall_past_the_time_out",
     .entry = kQuillet,
     .faults = {"--fault-file", "Quillet-setup.exe", "--stall-after", "70000"},
     .says = "The download of Quillet 3.10.1 failed: 127.0.0.1 stopped sending in the middle of the file."},
    {.name = "target_folder_missing", .entry = kQuillet, .folderMissing = true, .commandsSent = false,
     .says = "cannot be written"},
    {.name = "control_character_in_path", .entry = kBroken, .commandsSent = false, .says = "control character"},
};

// The names become part of the test names, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Announcer, DownloadFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  // The counter keeps only the pointer, so the number must outlive it.
  explicit PaintCounter(int* count) : count_(count) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++*count_;
    // False passes the event on, so the widget still paints itself.
    return false;
  }

 private:
  int* count_;
};

TEST_F(DownloadTest, DisabledWindowKeepsRunningAndACloseWaitsForTheTransfer) {
  // The server goes quiet after 1000 bytes, which holds the transfer open until the 2-second limit
  // fails it. The probe does its work in that time, and the test ends with an error box.
  ASSERT_NO_FATAL_FAILURE(StartWith({"--fault-file", "Quillet-setup.exe", "--stall-after", "1000"}));
  int closedCalls = 0;
  bool downloadingWhenClosed = true;
  form_->SetClosedHandler([&] {
    ++closedCalls;
    downloadingWhenClosed = form_->IsDownloading();
  });
  // Asked while the transfer runs: the timer fires only if the form's thread goes on.
  struct During {
    bool seen = false;
    bool enabled = true;
    QString memo;
    int paints = 0;
    bool paintedWhileDownloading = false;
  } during;
  // A scroll area draws its contents on its viewport, so the paint events arrive there and not at
  // the widget around it.
  QWidget* memo = dynamic_cast<QAbstractScrollArea*>(form_->Memo1()->Widget())->viewport();
  PaintCounter counter(&during.paints);
  memo->installEventFilter(&counter);
  QTimer probe;
  probe.setInterval(50);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    // Ticks before the transfer begins or after it has ended tell nothing and are passed over.
    if (!form_->IsDownloading()) return;
    if (!during.seen) {
      // The first tick during the transfer records the state and asks the form to close; later
      // ticks only look for a paint.
      during.seen = true;
      during.enabled = form_->IsWindowEnabled();
      during.memo = form_->Memo1()->GetWindowText();
      form_->Widget()->close();  // the close box
      // Set back so that earlier paints do not count. update() merely asks for a paint, which
      // comes when the event loop runs again, so it is a later tick that can see it.
      during.paints = 0;
      memo->update();
    } else if (during.paints > 0) {
      during.paintedWhileDownloading = true;  // the disabled window still paints
    }
  });
  probe.start();
  const auto answer = AnswerWith(Downloads("setup.exe"));
  ASSERT_NO_FATAL_FAILURE(DoubleClick(kQuillet));
  probe.stop();

  ASSERT_TRUE(during.seen);
  EXPECT_FALSE(during.enabled);
  EXPECT_EQ(during.memo,
            QStringLiteral("ftp://127.0.0.1:%1 >>> Quillet 3.10.1is receiving. Please wait!!!").arg(server_->Port()));
  EXPECT_TRUE(during.paintedWhileDownloading);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].style & platform::MB_ICONMASK, platform::MB_ICONERROR);
  // The close was asked for during the transfer, yet the handler ran just once and found the
  // download finished.
  EXPECT_EQ(closedCalls, 1);
  EXPECT_FALSE(downloadingWhenClosed);
  EXPECT_TRUE(form_->IsClosed());
  EXPECT_TRUE(DownloadFolder().isEmpty());
}

TEST_F(DownloadTest, FormLooksFinished) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  form_->ListBox1()->SetCurSel(0);
  const QImage image = form_->Widget()->grab().toImage();
  // Fatal, because the points checked below are meant for a form of exactly this size.
  ASSERT_EQ(image.size(), QSize(291, 194));
  // Yellow around and between the list and the memo; the list and the memo white.
  EXPECT_EQ(image.pixelColor(3, 105), QColor(255, 255, 0));
  EXPECT_EQ(image.pixelColor(200, 170), QColor(Qt::white));
  const QString folder = qEnvironmentVariable("VELTRIN_SCREENSHOT_DIR");
  if (!folder.isEmpty()) image.save(folder + "/zozurudez-form.png");
}

// The FTP client refuses a path with CR LF before it sends anything at all.
TEST_F(DownloadTest, PathWithCrLfSendsNoCommand) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  const qsizetype before = server_->Commands().size();
  zozurudez::FtpClient client({"127.0.0.1", server_->Port(), "Anonymous", kPassword}, {3000, 2000, 2});
  // Sent as it stands, the path would end the RETR at its CR LF and hand the server a DELE as a
  // second command. The sink accepts everything, so the failure cannot come from there.
  const auto result = client.Retrieve("pub/CD/hobby.exe\r\nDELE pub/CD/hobby.exe", [](const char*, std::size_t) { return true; });
  EXPECT_EQ(result.outcome, zozurudez::FtpOutcome::TransferFailed);
  // The client logs in anew for each Retrieve, so an unchanged count means that not even a USER
  // was sent.
  EXPECT_EQ(server_->Commands().size(), before);
}

}  // namespace
}  // namespace zozurudez_test
