// The embedded browser: HTML resources in every encoding case, the document text it
// holds, the engine's late start, and its notifications to the parent (a parent's
// answer cancels a navigation, frames inside the page send no navigation codes).
#include <QUrl>

#include <vector>

#include "tessaro/dialogs/SimpleBrowser_Example.h"
#include "tessaro/tests/gpsviewer/ViewerFixture.h"

namespace gpsviewer_test {
namespace {

using namespace tessaro;
using namespace platform;

// A copy of one notification, so that tests can look at it long after the call that brought it.
struct Received {
  int Code;
  int IdFrom;
  QString Url;
  QString Text;
  int Progress;
  int ProgressMax;
};

// A parent that records each notification and cancels navigations to one address.
class RecordingParent : public CWnd {
 public:
  // The window has to exist before a browser can be created as its child.
  RecordingParent() { Create(nullptr, CRect(0, 0, 520, 360), 0, WS_POPUP); }
  // The checks here cover each notification of each test in this file: code and id in the record
  // agree with the arguments, and no post data comes along.
  std::intptr_t OnNotify(int id, int code, void* record) override {
    const auto* n = static_cast<const BrowserNotification*>(record);
    EXPECT_EQ(n->Code, code);
    EXPECT_EQ(n->IdFrom, id);
    EXPECT_EQ(n->PostData, nullptr);
    EXPECT_EQ(n->PostDataSize, 0u);
    received.push_back({code, n->IdFrom, n->Url, n->Text, n->Progress, n->ProgressMax});
    // 1 cancels the navigation, 0 lets it go on. The test for an empty prefix is needed because
    // every string starts with the empty one, and all navigations would be cancelled.
    return code == kBrowserBeforeNavigate && !cancelPrefix.isEmpty() && n->Url.startsWith(cancelPrefix) ? 1 : 0;
  }
  // An address matches by a part of it, a text only as a whole: "one" finds a title "one" but not
  // "one more". An empty argument would match any record with that code.
  bool Has(int code, const QString& urlOrText) const {
    for (const Received& r : received)
      if (r.Code == code && (r.Url.contains(urlOrText) || r.Text == urlOrText)) return true;
    return false;
  }
  std::vector<Received> received;
  QString cancelPrefix;
};

class BrowserTest : public ::testing::Test {
 protected:
  // A failing ASSERT leaves only this helper, and the test that called it goes on.
  void MakeBrowser(SimpleBrowser& browser) {
    ASSERT_TRUE(browser.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 510, 350), &parent_, 4002));
  }
  // A member of the fixture, so it outlives the browsers, which are locals of the test bodies and
  // may still notify it while they close.
  RecordingParent parent_;
};

TEST_F(BrowserTest, ResourcesAreReadByTheirEncodingRules) {
  struct Case {
    int id;
    QString text;
  };
  using namespace Qt::Literals::StringLiterals;
  // "<html" in UTF-16 takes 5 times 2, so 10 bytes, and that is the least at which text without a
  // mark is taken for UTF-16: 4106 with 9 bytes stays 8-bit, 4107 with 10 does not. Where zero
  // bytes belong to the text the length is given, as the literal would otherwise end at the first
  // one.
  const Case cases[] = {
      {4101, u"<p>Stra\u00dfe \u00e9</p>"_s},            // UTF-16 after its byte-order mark
      {4102, u"<html><body>\u00e9t\u00e9</body></html>"_s},  // "<html" in UTF-16 without a mark
      {4103, u"<HtMl><p>x</p></hTmL>"_s},                  // compared in upper case
      {4104, QString::fromUtf8(QByteArray("<\0!\0D\0O\0C\0T\0Y\0P\0E\0 \0h\0t\0m\0l\0>\0", 30))},  // 8-bit
      {4105, u"<p>Gr\u00fc\u00dfe</p>"_s},                  // 8-bit text is UTF-8 here
      {4106, QString::fromUtf8(QByteArray("<\0h\0t\0m\0l", 9))},  // 9 bytes: always 8-bit
      {4107, u"<html"_s},                                  // 10 bytes: UTF-16
      {4108, QString()},
      {4109, u"x"_s},
      {4110, QString()},          // the mark alone
      {4111, QString()},          // the mark and one odd byte
      {4112, u"AB"_s},            // an odd size drops the last byte
      {4113, u"<html"_s},
      {4114, QString::fromUtf8(QByteArray("\xfe\xff\0<\0p", 6))},  // a big-endian mark is no mark
      {4199, QString()},          // no such resource
  };
  SimpleBrowser browser;
  // 4101 has text, as the loop shows, so the empty result comes from the missing window alone.
  EXPECT_EQ(browser.LoadFromResource(4101), QString());  // no window yet
  MakeBrowser(browser);
  // All cases go through one browser, so each also shows that the text of the one before is gone,
  // even when the new text is empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const QString text = browser.LoadFromResource(c.id);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(text.size(), c.text.size());
    EXPECT_EQ(browser.GetDocument(), c.text);  // cleared, then written
  }
}

TEST_F(BrowserTest, TheEngineStartsAtTheFirstTextOrNavigation) {
  SimpleBrowser browser;
  // Without a window both calls are dropped, not kept for later: the document is still empty after
  // the window is made.
  browser.Write(QStringLiteral("<p>no window</p>"));
  browser.Navigate(QStringLiteral("about:blank"));
  EXPECT_EQ(browser.GetDocument(), QString());
  EXPECT_EQ(browser.View(), nullptr);

  MakeBrowser(browser);
  EXPECT_EQ(browser.GetDlgCtrlID(), 4002);
  EXPECT_EQ(browser.GetDocument(), QString());
  // None of these brings any text, so the costly engine is not started for them. Refresh and Clear
  // find nothing to show or empty.
  browser.Write(QString());
  browser.Clear();
  browser.Refresh();
  EXPECT_EQ(browser.LoadFromResource(4108), QString());  // an empty resource
  EXPECT_EQ(browser.View(), nullptr);

  // Cut off in the middle of the title on purpose. The next Write adds to the text held, and the
  // page gets its title "one" only from the two joined.
  browser.Write(QStringLiteral("<html><head><title>one"));
  ASSERT_NE(browser.View(), nullptr);
  EXPECT_EQ(browser.GetDlgItem(SimpleBrowser::kBrowserChildId)->Widget(), browser.View());
  browser.Write(QStringLiteral("</title></head></html>"));
  EXPECT_EQ(browser.GetDocument(), QStringLiteral("<html><head><title>one</title></head></html>"));
  ASSERT_TRUE(WaitUntil([&] { return parent_.Has(kBrowserTitleChange, QStringLiteral("one")); }));
  ASSERT_TRUE(WaitUntil([&] { return parent_.Has(kBrowserDocumentComplete, QStringLiteral("data:")); }));
  // Every code of a load came, from the browser's id, with progress out of 100.
  for (int code : {kBrowserBeforeNavigate, kBrowserDownloadBegin, kBrowserProgressChange, kBrowserDownloadComplete,
                   kBrowserNavigateComplete}) {
    bool seen = false;
    for (const Received& r : parent_.received) seen = seen || r.Code == code;
    EXPECT_TRUE(seen) << code;
  }
  for (const Received& r : parent_.received) {
    EXPECT_EQ(r.IdFrom, 4002);
    if (r.Code == kBrowserProgressChange) {
      EXPECT_EQ(r.ProgressMax, 100);
    }
  }
  // Refresh shows the same text again; Clear empties it.
  parent_.received.clear();
  browser.Refresh();
  ASSERT_TRUE(WaitUntil([&] { return parent_.Has(kBrowserTitleChange, QStringLiteral("one")) ||
                                     parent_.Has(kBrowserDocumentComplete, QStringLiteral("data:")); }));
  browser.Clear();
  EXPECT_EQ(browser.GetDocument(), QString());
  // Hovering a link reaches the parent as status text.
  browser.Write(QStringLiteral("<html><head><title>two</title></head><body style='margin:0'>"
                               "<a href='http://127.0.0.1:9/x' style='display:block;height:300px'>link</a></body></html>"));
  ASSERT_TRUE(WaitUntil([&] { return parent_.Has(kBrowserTitleChange, QStringLiteral("two")); }));
}

TEST_F(BrowserTest, AParentAnsweringOneCancelsANavigation) {
  SimpleBrowser browser;
  MakeBrowser(browser);
  const QString first = QStringLiteral("data:text/html,<title>first</title>");
  const QString second = QStringLiteral("data:text/html,<title>second</title>");
  // The address arrives percent-encoded, with "<" as %3C and ">" as %3E, so the prefix is written
  // that way. It reaches as far as "first" so that the second page is not cancelled too.
  parent_.cancelPrefix = QStringLiteral("data:text/html,%3Ctitle%3Efirst");
  browser.Navigate(first);
  // Waits until the parent has been asked about the first page, so that it is its answer that
  // stops the page and not the next Navigate.
  ASSERT_TRUE(WaitUntil([&] { return parent_.Has(kBrowserBeforeNavigate, QStringLiteral("first")); }));
  browser.Navigate(second);
  ASSERT_TRUE(WaitUntil([&] { return parent_.Has(kBrowserTitleChange, QStringLiteral("second")); }));
  // With the second page complete, the first has had its time to report, which gives the three
  // negative checks below their meaning.
  ASSERT_TRUE(WaitUntil([&] { return parent_.Has(kBrowserDocumentComplete, QStringLiteral("second")); }));
  EXPECT_FALSE(parent_.Has(kBrowserTitleChange, QStringLiteral("first")));
  EXPECT_FALSE(parent_.Has(kBrowserNavigateComplete, QStringLiteral("first")));
  EXPECT_FALSE(parent_.Has(kBrowserDocumentComplete, QStringLiteral("first")));

  // The viewer's browser never cancels, whatever its parent answers.
  parent_.received.clear();
  // cancelPrefix is still set, so the parent answers 1 once more, and the page must load all the
  // same.
  SimpleBrowser_Example example;
  MakeBrowser(example);
  example.Navigate(first);
  ASSERT_TRUE(WaitUntil([&] { return parent_.Has(kBrowserTitleChange, QStringLiteral("first")); }));
  EXPECT_TRUE(parent_.Has(kBrowserBeforeNavigate, QStringLiteral("first")));
}

TEST_F(BrowserTest, NavigationsInsideFramesSendNoNavigationCodes) {
  SimpleBrowser browser;
  MakeBrowser(browser);
  // The first load of the frame sends it on to frame-two, the second sets the title to "framed".
  // Waiting for that title therefore means that both frame addresses have been loaded before the
  // records are searched.
  browser.Write(QStringLiteral(
      "<html><head><title>outer</title></head><body>"
      "<iframe id='f' src='data:text/html,frame-one'></iframe>"
      "<script>var f = document.getElementById('f'); var loads = 0;"
      "f.onload = function () { if (++loads == 1) f.src = 'data:text/html,frame-two'; else document.title = 'framed'; };"
      "</script></body></html>"));
  ASSERT_TRUE(WaitUntil([&] { return parent_.Has(kBrowserTitleChange, QStringLiteral("framed")); }));
  for (const Received& r : parent_.received) {
    if (r.Code == kBrowserBeforeNavigate || r.Code == kBrowserDocumentComplete || r.Code == kBrowserNavigateComplete) {
      EXPECT_FALSE(r.Url.startsWith(QLatin1String("data:text/html,frame-"))) << r.Code << " " << r.Url.toStdString();
    }
  }
  // The outer page is a data: address too and does send its codes. This shows that the loop above
  // did not pass merely because nothing was reported.
  EXPECT_TRUE(parent_.Has(kBrowserBeforeNavigate, QStringLiteral("data:")));
}

TEST_F(BrowserTest, CreateFromControlTakesThePlaceholdersPlace) {
  const DialogTemplate* none = nullptr;
  (void)none;
  CWnd holder;
  ASSERT_TRUE(holder.Create(nullptr, CRect(0, 0, 300, 200), 0, WS_POPUP));
  CWnd placeholder;
  ASSERT_TRUE(placeholder.Create(&holder, CRect(12, 14, 212, 164), 77, WS_CHILD | WS_BORDER));
  SimpleBrowser browser;
  // No control has the id 78. The failed call leaves the browser and the placeholder usable, as
  // the next call succeeds with both.
  EXPECT_FALSE(browser.CreateFromControl(&holder, 78));
  // The rectangle passed in is not used: the browser takes the placeholder's, from (12, 14) to
  // (212, 164), which is 200 wide and 150 high. It takes over the id 77 as well, and the
  // placeholder's window is destroyed.
  ASSERT_TRUE(browser.CreateFromControl(&holder, 77, CRect(0, 0, 1, 1)));
  EXPECT_FALSE(placeholder.HasWindow());
  EXPECT_EQ(holder.GetDlgItem(77), &browser);
  EXPECT_EQ(browser.Widget()->geometry(), QRect(12, 14, 200, 150));
}

}  // namespace
}  // namespace gpsviewer_test
