// The announcer's start-up against the fixture server: whether the window shows, which
// boxes appear and the exit status, with the working folder never touched.
#include <QRegularExpression>
#include <QTest>

#include "platform/windows/Edit.h"

#include "zozurudez/tests/AnnouncerFixture.h"

namespace zozurudez_test {
namespace {

// None starts no server and points the announcer at a port where nothing listens; Silent starts
// one with "--no-greeting", so the connection has a partner that the test tells to hold back its
// greeting.
enum class Server { Normal, None, Silent };

// One row of the table: what the server and the registry hold, then what must come of it. The
// defaults describe a list with a newer Quillet (3.1 against the installed 3.0), so a row names
// only what differs from that. A row that expects the window must still give its entries, since
// the default is none.
struct StartCase {
  const char* name;
  Server server = Server::Normal;
  QStringList faults = {};
  QString serverPassword = kPassword;
  bool records = true;
  QByteArray list = "Quillet|3.1|0.1|pub/CD/Quillet-setup.exe\n";
  bool putList = true;
  // The expected result of FormCreate: -1 means the window is shown. In the table, 0 is a silent
  // end and 1 an end with an error box.
  int status = -1;
  QStringList entries = {};
  const char* box = nullptr;  // a part of the error box's text, or none
  // Whether the login succeeds; it decides if TYPE I, and with retr also RETR, must be in the
  // server's log.
  bool loggedIn = true;
  bool retr = true;  // false where the size check (SIZE) already failed it
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartupTest : public AnnouncerFixture, public ::testing::WithParamInterface<StartCase> {};

// Each case sets up server and registry, runs FormCreate once and checks the outcome from three
// sides: the form, the recorded boxes and the commands the server logged. The server is declared
// before the form, so it is destroyed after it and is there for the form's whole life.
TEST_P(StartupTest, WindowBoxesAndStatus) {
  const StartCase& c = GetParam();
  std::unique_ptr<FtpFixture> server;
  if (c.server == Server::None) {
    SetHost(UnusedPort());
  } else {
    QStringList extra = c.faults;
    if (c.server == Server::Silent) extra << "--no-greeting";
    server = std::make_unique<FtpFixture>(c.serverPassword, extra);
    // The list is put in place before the server starts, so there is no moment when a client could
    // find it missing by chance.
    if (c.putList) server->Put("pub/CD/ApplicationVersion.txt", c.list);
    ASSERT_TRUE(server->Start());
    SetHost(server->Port());
  }
  if (c.records) {
    Install("Quillet", "3.0|0.9");
    Install("Hobby", "2.5|a");
  }

  zozurudez::TForm1 form(Options());
  const int status = form.FormCreate();
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(form.IsWindowVisible(), c.status == -1);
  EXPECT_EQ(Entries(form), c.entries);
  // Entries and remote files must match in number, as each shown product needs its own path to
  // download.
  EXPECT_EQ(form.RemoteFiles().size(), c.entries.size());
  if (c.box != nullptr) {
    // The count is asserted, not just expected, because the lines below read the first box.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.contains(QString::fromUtf8(c.box))) << boxes_[0].text.toStdString();
    EXPECT_FALSE(boxes_[0].text.contains(kPassword));
    EXPECT_EQ(boxes_[0].caption, "Veltrin Zozurudez");
    EXPECT_EQ(boxes_[0].style & platform::MB_ICONMASK, platform::MB_ICONERROR);
  } else {
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty container.
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();
  }

  if (server && c.server == Server::Normal) {
    const QStringList commands = server->Commands();
    EXPECT_TRUE(commands.contains("USER Anonymous")) << commands.join(" / ").toStdString();
    EXPECT_TRUE(commands.contains("PASS " + kPassword)) << commands.join(" / ").toStdString();
    EXPECT_EQ(commands.contains("TYPE I"), c.loggedIn) << commands.join(" / ").toStdString();
    EXPECT_EQ(commands.contains("RETR ./pub/CD/ApplicationVersion.txt"), c.loggedIn && c.retr);
    // The file is asked for by its whole path in one RETR, without changing folders first, from
    // its beginning and in binary mode.
    EXPECT_FALSE(commands.contains(QRegularExpression("^CWD"))) << commands.join(" / ").toStdString();
    EXPECT_FALSE(commands.contains(QRegularExpression("^(REST|TYPE A)")));
  }
}

QByteArray Bytes(qsizetype size, char fill) { return QByteArray(size, fill); }

const StartCase kStartCases[] = {
    {.name = "newer_product", .entries = {"Quillet 3.10.1"}},
    {.name = "newer_products_in_list_order",
     .list = "Hobby|2.6|b|pub/CD/h.exe\r\nNobody|9|9|x\r\nQuillet|3.0|0.91|pub/CD/q.exe\r\n",
     .entries = {"Hobby 2.6b", "Quillet 3.00.91"}},
    {.name = "nothing_newer", .list = "Quillet|3.0|0.10|pub/CD/q.exe\nHobby|2.4|z|h\n", .status = 0},
    {.name = "no_records", .records = false, .status = 0},
    {.name = "no_server", .server = Server::None, .status = 0},
    {.name = "wrong_password", .serverPassword = "another-password", .status = 0, .loggedIn = false},
    {.name = "silent_server", .server = Server::Silent, .status = 0},
    {.name = "list_missing",
     .putList = false,
     .status = 1,
     .box = "The version list could not be downloaded: the file is not on 127.0.0.1 (the server said: \"550 ",
     .retr = false},
    {.name = "list_over_the_limit",
     .list = Bytes(zozurudez::kMaxListBytes + 1, '\n'),
     .status = 1,
     .box = "The version list could not be downloaded: the file on 127.0.0.1 is larger than allowed (more than "
            "1048576 bytes).",
     .retr = false},
    {.name = "endless_list",
     .faults = {"--endless"},
     .status = 1,
     .box = "the file on 127.0.0.1 is larger than allowed (more than 1048576 bytes)."},
    // The data connection dropped, the control connection telling so ("426").
    {.name = "list_dropped_mid_transfer",
     .faults = {"--drop-after", "10"},
     .status = 1,
     .box = "The version list could not be downloaded: the connection to 127.0.0.1 was closed before the whole "
            "file had arrived."},
    // Both connections closed without a word, as a failing network does.
    {.name = "list_cut_mid_transfer",
     .faults = {"--cut-after", "10"},
     .status = 1,
     .box = "The version list could not be downloaded: the connection to 127.0.0.1 was closed before the whole "
            "file had arrived."},
    {.name = "list_stalls",
     .faults = {"--stall-after", "10"},
     .status = 1,
     .box = "The version list could not be downloaded: 127.0.0.1 stopped sending in the middle of the file."},
    {.name = "bad_line",
     .list = "Hobby|2.6|b|pub/CD/h.exe\nQuillet|3.1x|0.1|q\nHobby|2.7|c|h\n",
     .status = 1,
     .box = "ApplicationVersion.txt, line 2: field 2 (version) \"3.1x\" is not a decimal number."},
};

// The case name becomes part of the test name, so each must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Announcer, StartupTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// SetHost is not called here. Even with an installed product on record, the check must end with
// status 0, no window and no box.
TEST_F(AnnouncerFixture, EmptyHostChecksNothing) {
  Install("Quillet", "3.0|0.9");
  zozurudez::TForm1 form(Options());
  EXPECT_EQ(form.FormCreate(), 0);
  EXPECT_FALSE(form.IsWindowVisible());
  EXPECT_TRUE(boxes_.empty());
}

// The message texts are written to the registry before the form is built, and the list offers a
// newer version, because the texts can be checked on a window only if FormCreate returns -1.
TEST_F(AnnouncerFixture, MessageTextsOfTheLanguageReachTheWindow) {
  FtpFixture server(kPassword);
  server.Put("pub/CD/ApplicationVersion.txt", "Quillet|3.1|0.1|pub/CD/q.exe\n");
  ASSERT_TRUE(server.Start());
  SetHost(server.Port());
  Install("Quillet", "3.0|0.9");
  registry_.WriteString(zozurudez::MessageKey(1033), "Message1", "New versions");
  registry_.WriteString(zozurudez::MessageKey(1033), "Message2", "Double-click a product.");
  registry_.WriteString(zozurudez::MessageKey(1033), "Message3", "Saved.");

  zozurudez::TForm1 form(Options());
  ASSERT_EQ(form.FormCreate(), -1);
  EXPECT_EQ(form.GetWindowText(), "New versions");
  EXPECT_EQ(form.Memo1()->GetWindowText(), "Double-click a product.");
  EXPECT_EQ(form.CompletionText(), "Saved.");
  // Showing a window is asynchronous, so its state and size are read after waiting for it to be
  // exposed.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
  EXPECT_FALSE(form.Widget()->isMinimized());
  EXPECT_EQ(form.Widget()->size(), QSize(291, 194));
}

}  // namespace
}  // namespace zozurudez_test
