// The GPS viewer offscreen, made through the dialog factory, over the GPS record and the
// connection seam: its opening, the position steps tick by tick, the markers and their
// limit, Refresh and Clear, typed values, relabelling and its end.
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

#include "platform/Numbers.h"
#include "platform/windows/Button.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/ListBox.h"
#include "platform/windows/MessageBox.h"
#include "tessaro/comm/GpsRecord.h"
#include "tessaro/dialogs/ConnectionState.h"
#include "tessaro/dialogs/EngineSandbox.h"
#include "tessaro/dialogs/MapPage.h"
#include "tessaro/tests/gpsviewer/ViewerFixture.h"

namespace gpsviewer_test {
namespace {

using namespace tessaro;
using namespace platform;

class WebDlgTest : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    host_.show();
    MySetParentWnd(&host_);
    viewer_ = Viewer();
    ASSERT_NE(viewer_, nullptr);
    // The steps below tick by hand, one tick a step.
    ASSERT_TRUE(viewer_->IsTimerRunning(CWebDlg::kTimerId));
    viewer_->KillTimer(CWebDlg::kTimerId);
  }

  void Tick() { viewer_->OnTimer(CWebDlg::kTimerId); }
  QString Text(int id) const { return viewer_->GetDlgItemText(id); }
  CListBox& List() const { return *viewer_->GetDlgItem<CListBox>(CWebDlg::IDC_MARKER_LIST); }
  void SetFix(int connected, float latitude, float longitude) {
    Gps().Connected = connected;
    Gps().GpsFix[kGpsLatitude] = latitude;
    Gps().GpsFix[kGpsLongitude] = longitude;
  }
  void TypeMarker(const QString& latitude, const QString& longitude) {
    viewer_->SetDlgItemText(CWebDlg::IDC_MARKER_LATITUDE, latitude);
    viewer_->SetDlgItemText(CWebDlg::IDC_MARKER_LONGITUDE, longitude);
    viewer_->GetDlgItem<CButton>(CWebDlg::IDC_MARKER)->Click();
  }
  void Press(int id) { viewer_->GetDlgItem<CButton>(id)->Click(); }

  bool connected_ = true;
  ScopedConnectionState connection_{[this] { return connected_; }};
  QWidget host_;
  CWebDlg* viewer_ = nullptr;
};

TEST_F(WebDlgTest, OpensHiddenWithTheDefaultCentreAndABlankBrowser) {
  EXPECT_FALSE(viewer_->Widget()->isVisible());
  EXPECT_EQ(Text(CWebDlg::IDC_LATITUDE), QStringLiteral("Lat.:51.477928"));
  EXPECT_EQ(Text(CWebDlg::IDC_LONGITUDE), QStringLiteral("Long.:-0.001545"));
  EXPECT_EQ(Text(CWebDlg::IDC_MARKER_LATITUDE), QStringLiteral("51.47793"));
  EXPECT_EQ(Text(CWebDlg::IDC_MARKER_LONGITUDE), QStringLiteral("-0.00155"));
  EXPECT_EQ(viewer_->GetWindowText(), QStringLiteral("GPS Viewer"));
  EXPECT_EQ(Text(IDOK), QStringLiteral("Exit"));
  EXPECT_EQ(Text(CWebDlg::IDC_CLEAR), QStringLiteral("Clear"));
  EXPECT_EQ(Text(CWebDlg::IDC_REFRESH), QStringLiteral("Refresh"));
  EXPECT_EQ(Text(CWebDlg::IDC_MARKER), QStringLiteral("Marker"));
  EXPECT_EQ(Text(CWebDlg::IDC_POSITION_GROUP), QStringLiteral("Latitude-Longitude"));
  EXPECT_EQ(viewer_->PageText, CWebDlg::kBlankPage);
  // The browser took the placeholder's place, with no engine behind it yet.
  EXPECT_EQ(viewer_->GetDlgItem(CWebDlg::IDC_BROWSER), &viewer_->Browser);
  EXPECT_EQ(viewer_->Browser.GetDocument(), QString());
  EXPECT_EQ(viewer_->Browser.View(), nullptr);
  EXPECT_EQ(buffer_.InternetConnected, 0);
  // Shown by the export, hidden by Exit and Escape, never closed.
  EXPECT_EQ(MyConnectGPS(), 0);  // ShowWindow's answer: it was hidden
  EXPECT_TRUE(viewer_->Widget()->isVisible());
  EXPECT_EQ(MyConnectGPS(), 1);
  Press(IDOK);
  EXPECT_FALSE(viewer_->Widget()->isVisible());
  EXPECT_EQ(Viewer(), viewer_);
}

TEST_F(WebDlgTest, FollowsThePositionTickByTick) {
  const QString page = Resource(CWebDlg::kMapPageResource);
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* latitudeLabel;
    const char* longitudeLabel;
    float centreLatitude, centreLongitude;  // the page's position section
    bool browserShowsPage;                  // the browser's document is the page text
  };
  const float lat0 = kMapDefaultLatitude, lng0 = kMapDefaultLongitude;
  const Step steps[] = {
      {"refresh without a connection", [&] { connected_ = false; Press(CWebDlg::IDC_REFRESH); Tick(); },
       "Lat.:51.477928", "Long.:-0.001545", 0, 0, false},
      {"refresh", [&] { connected_ = true; Press(CWebDlg::IDC_REFRESH); }, "Lat.:51.477928", "Long.:-0.001545", lat0, lng0, true},
      {"the tick after it writes the page", [&] { Tick(); }, "Lat.:51.477928", "Long.:-0.001545", lat0, lng0, true},
      {"port closed", [&] { SetFix(0, 37.5f, 127.0f); Tick(); }, "Lat.:51.477928", "Long.:-0.001545", lat0, lng0, true},
      {"no fix", [&] { SetFix(1, 0.0f, 0.0f); Tick(); }, "Lat.:51.477928", "Long.:-0.001545", lat0, lng0, true},
      {"the first fix only fills the start words",
       [&] { Gps().GpsFix[kGpsStartLatitude] = 37.5f; Gps().GpsFix[kGpsStartLongitude] = 127.0f; Tick(); },
       "Lat.:51.477928", "Long.:-0.001545", lat0, lng0, true},
      {"a latitude of 0 is no fix", [&] { SetFix(1, 0.0f, 127.0f); Tick(); }, "Lat.:51.477928", "Long.:-0.001545", lat0, lng0, true},
      {"a second fix far away: labels still show the old centre, the page moves",
       [&] { SetFix(1, 37.5f, 127.0f); Tick(); }, "Lat.:51.477928", "Long.:-0.001545", 37.5f, 127.0f, false},
      {"one tick later the browser has it", [&] { Tick(); }, "Lat.:51.477928", "Long.:-0.001545", 37.5f, 127.0f, true},
      {"the tick after shows the new centre", [&] { Tick(); }, "Lat.:37.500000", "Long.:127.000000", 37.5f, 127.0f, true},
      {"a fix within 0.01 degree changes nothing", [&] { SetFix(1, 37.509f, 126.991f); Tick(); Tick(); },
       "Lat.:37.500000", "Long.:127.000000", 37.5f, 127.0f, true},
      {"0.02 degree away in longitude recentres", [&] { SetFix(1, 37.5f, 127.02f); Tick(); Tick(); Tick(); },
       "Lat.:37.500000", "Long.:127.019997", 37.5f, 127.02f, true},
      {"south and west", [&] { SetFix(1, -33.85f, -70.65f); Tick(); Tick(); Tick(); },
       "Lat.:-33.849998", "Long.:-70.650002", -33.85f, -70.65f, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(Text(CWebDlg::IDC_LATITUDE), QLatin1String(s.latitudeLabel));
    EXPECT_EQ(Text(CWebDlg::IDC_LONGITUDE), QLatin1String(s.longitudeLabel));
    if (s.centreLatitude == 0.0f) {
      EXPECT_EQ(buffer_.InternetConnected, 0);
      EXPECT_EQ(viewer_->PageText, CWebDlg::kBlankPage);
      EXPECT_EQ(viewer_->Browser.GetDocument(), QString());  // the blank page is never written
      continue;
    }
    EXPECT_EQ(buffer_.InternetConnected, 1);
    EXPECT_EQ(viewer_->PageText, RewritePositionSection(page, s.centreLatitude, s.centreLongitude));
    EXPECT_EQ(viewer_->Browser.GetDocument() == viewer_->PageText, s.browserShowsPage);
  }
  EXPECT_NE(viewer_->Browser.View(), nullptr);
}

TEST_F(WebDlgTest, PlacesNumberedMarkersUpToTheLimit) {
  // Without the map page, Marker and Clear do nothing.
  TypeMarker(QStringLiteral("1"), QStringLiteral("2"));
  EXPECT_TRUE(viewer_->Markers.empty());
  Press(CWebDlg::IDC_REFRESH);
  const QString page = viewer_->PageText;

  // Both edits empty: the previous marker coordinates, at first the default centre.
  TypeMarker(QString(), QString());
  TypeMarker(QStringLiteral("9.5"), QStringLiteral("-3.25"));
  TypeMarker(QStringLiteral("10.25"), QString());
  ASSERT_EQ(viewer_->Markers.size(), 3u);
  EXPECT_EQ(viewer_->MarkerCount, 3);
  EXPECT_EQ(viewer_->Markers[2].Number, 2);
  EXPECT_EQ(viewer_->Markers[2].Longitude, -3.25f);
  // Sorted as text by the list box.
  ASSERT_EQ(List().GetCount(), 3);
  EXPECT_EQ(List().GetText(0), QStringLiteral("10.250000:-3.250000"));
  EXPECT_EQ(List().GetText(1), QStringLiteral("51.477928:-0.001545"));
  EXPECT_EQ(List().GetText(2), QStringLiteral("9.500000:-3.250000"));
  EXPECT_EQ(viewer_->PageText, RewriteMarkerSection(page, viewer_->Markers));
  EXPECT_TRUE(viewer_->PageText.contains(QLatin1String("map.addOverlay(createMarker(myLatLong,3));")));
  EXPECT_EQ(viewer_->PageChanged, 1);
  Tick();
  EXPECT_EQ(viewer_->Browser.GetDocument(), viewer_->PageText);

  for (int i = 3; i < 15; ++i) TypeMarker(Format(u"%d.5", i), QStringLiteral("1"));
  EXPECT_EQ(viewer_->MarkerCount, 15);
  // The sixteenth is refused with the message box, after the edits were read.
  QStringList shown;
  {
    ScopedModalHook hook([&](CDialog& dialog) {
      auto& box = dynamic_cast<CMessageBox&>(dialog);
      shown << box.Caption() << box.Text();
      EXPECT_EQ(box.Buttons(), std::vector<int>{IDOK});
      box.Answer(IDOK);
    });
    TypeMarker(QStringLiteral("-45"), QStringLiteral("170"));
  }
  EXPECT_EQ(shown, QStringList({QStringLiteral("Tessaro"), QStringLiteral("The Marker can make less than 16.")}));
  EXPECT_EQ(viewer_->Markers.size(), 15u);
  EXPECT_EQ(viewer_->MarkerLatitude, -45.0f);

  // After Refresh the count restarts: Clear does nothing, the next Marker writes all 16.
  Press(CWebDlg::IDC_REFRESH);
  EXPECT_EQ(viewer_->MarkerCount, 0);
  EXPECT_EQ(viewer_->PageText, page);
  Press(CWebDlg::IDC_CLEAR);
  EXPECT_EQ(viewer_->Markers.size(), 15u);
  EXPECT_EQ(List().GetCount(), 15);
  TypeMarker(QString(), QString());
  EXPECT_EQ(viewer_->Markers.size(), 16u);
  EXPECT_EQ(viewer_->MarkerCount, 16);
  EXPECT_EQ(viewer_->Markers[15].Number, 0);
  EXPECT_TRUE(viewer_->PageText.contains(QLatin1String("map.addOverlay(createMarker(myLatLong,16));")));
  EXPECT_EQ(viewer_->PageText, RewriteMarkerSection(page, viewer_->Markers));

  Press(CWebDlg::IDC_CLEAR);
  EXPECT_TRUE(viewer_->Markers.empty());
  EXPECT_EQ(List().GetCount(), 0);
  EXPECT_EQ(viewer_->MarkerCount, 0);
  EXPECT_EQ(viewer_->PageText, RewriteMarkerSection(page, {}));
}

TEST_F(WebDlgTest, TypedValuesThatAreNotFiniteFloatsKeepThePreviousValue) {
  Press(CWebDlg::IDC_REFRESH);
  struct Case {
    const char* latitude;
    const char* longitude;
    const char* listed;
  };
  const Case cases[] = {
      {"12.5", "-7.25", "12.500000:-7.250000"},
      {"inf", "nan", "12.500000:-7.250000"},
      {"1e39", "-INFINITY", "12.500000:-7.250000"},
      {"abc", "", "0.000000:-7.250000"},                   // letters read as 0, as C reads them
      {"200", "-400.5x", "200.000000:-400.500000"},        // out of range: written
      {"1e30", "3,75", "1000000015047466219876688855040.000000:3.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latitude);
    TypeMarker(QLatin1String(c.latitude), QLatin1String(c.longitude));
    ASSERT_GT(List().GetCount(), 0);
    EXPECT_GE(List().FindStringExact(-1, QLatin1String(c.listed)), 0);
    static const QRegularExpression kNotANumber(QStringLiteral("myL(ati|ongi)=-?(inf|nan)"), QRegularExpression::CaseInsensitiveOption);
    EXPECT_FALSE(viewer_->PageText.contains(kNotANumber));
  }
  EXPECT_TRUE(viewer_->PageText.contains(QLatin1String("myLati=1000000015047466219876688855040.000000;")));
}

TEST_F(WebDlgTest, WithAnEmptyPageTextNothingIsPatchedAndNoMarkerAdded) {
  // What a missing or empty page resource leaves.
  Press(CWebDlg::IDC_REFRESH);
  Tick();
  viewer_->PageText.clear();
  TypeMarker(QStringLiteral("1"), QStringLiteral("2"));
  EXPECT_TRUE(viewer_->Markers.empty());
  EXPECT_EQ(List().GetCount(), 0);
  SetFix(1, 37.5f, 127.0f);
  Tick();
  EXPECT_EQ(viewer_->Latitude, 37.5f);  // the centre still follows
  EXPECT_EQ(viewer_->PageText, QString());
  EXPECT_EQ(viewer_->PageChanged, 0);
}

TEST_F(WebDlgTest, RelabelsFromTheKoreanTable) {
  ASSERT_EQ(TheApp().LoadResourceString(QStringLiteral(VELTRIN_ROOT_DIR "/Config/Lang/Default"), 1042), 1);
  viewer_->ChangeLanguage();
  EXPECT_EQ(viewer_->GetWindowText(), QString::fromUtf8("GPS 보기"));
  EXPECT_EQ(Text(CWebDlg::IDC_CLEAR), QString::fromUtf8("지우기"));
  EXPECT_EQ(Text(IDOK), QString::fromUtf8("닫기"));
  EXPECT_EQ(Text(CWebDlg::IDC_POSITION_GROUP), QString::fromUtf8("위도-경도"));
  EXPECT_EQ(Text(CWebDlg::IDC_MARKER), QString::fromUtf8("표시"));
  EXPECT_EQ(Text(CWebDlg::IDC_REFRESH), QString::fromUtf8("새로 고침"));
  Press(CWebDlg::IDC_REFRESH);
  for (int i = 0; i < 15; ++i) TypeMarker(QStringLiteral("1"), QStringLiteral("1"));
  QString text;
  ScopedModalHook hook([&](CDialog& dialog) {
    auto& box = dynamic_cast<CMessageBox&>(dialog);
    text = box.Text();
    box.Answer(IDOK);
  });
  TypeMarker(QStringLiteral("1"), QStringLiteral("1"));
  EXPECT_EQ(text, QString::fromUtf8("표시는 16개보다 적게 만들 수 있습니다."));
}

TEST_F(WebDlgTest, DestroyedByFreeParentWnd) {
  Press(CWebDlg::IDC_REFRESH);
  TypeMarker(QStringLiteral("1"), QStringLiteral("1"));
  Tick();
  QPointer<QWidget> window = viewer_->Widget();
  QPointer<QWidget> view = viewer_->Browser.View();
  ASSERT_FALSE(view.isNull());
  MyFreeParentWnd();
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(view.isNull());
  EXPECT_EQ(Viewer(), nullptr);
  EXPECT_EQ(MyConnectGPS(), 0);
}

TEST_F(WebDlgTest, DestroyedWhileTheLimitBoxIsOpen) {
  Press(CWebDlg::IDC_REFRESH);
  for (int i = 0; i < 15; ++i) TypeMarker(QStringLiteral("1"), QStringLiteral("1"));
  QPointer<QWidget> window = viewer_->Widget();
  bool asked = false;
  ScopedModalHook hook([&](CDialog& box) {
    asked = true;
    MyFreeParentWnd();  // the box goes with its owner
    if (box.HasWindow()) box.EndDialog(IDOK);
  });
  TypeMarker(QStringLiteral("1"), QStringLiteral("1"));
  EXPECT_TRUE(asked);
  EXPECT_TRUE(window.isNull());
}

// Where the engine would refuse to start (run by root with its sandbox on), the browser
// shows the viewer's text in the map's place from the first page on, in the current
// language, and the rest of the viewer goes on as before.
TEST_F(WebDlgTest, WhereTheEngineRefusesShowsItsTextAndGoesOnWorking) {
  ScopedEngineRefusal refused(true);
  MyConnectGPS();
  Tick();
  EXPECT_EQ(viewer_->Browser.UnavailableLabel(), nullptr);  // no page yet: nothing to say

  Press(CWebDlg::IDC_REFRESH);
  Tick();
  EXPECT_EQ(buffer_.InternetConnected, 1);
  EXPECT_EQ(viewer_->Browser.View(), nullptr);
  EXPECT_EQ(viewer_->Browser.GetDocument(), viewer_->PageText);
  QLabel* label = viewer_->Browser.UnavailableLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->text(), QStringLiteral("The map cannot be shown while the program runs as root."));
  EXPECT_EQ(label->geometry(), viewer_->Browser.Widget()->rect());

  // The position, the markers and a second page, each written into the browser.
  SetFix(1, 37.5f, 127.0f);
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(Text(CWebDlg::IDC_LATITUDE), QStringLiteral("Lat.:37.500000"));
  EXPECT_EQ(viewer_->PageText, RewritePositionSection(Resource(CWebDlg::kMapPageResource), 37.5f, 127.0f));
  TypeMarker(QStringLiteral("37.6"), QStringLiteral("127.1"));
  TypeMarker(QStringLiteral("37.4"), QStringLiteral("126.9"));
  Tick();
  EXPECT_EQ(List().GetCount(), 2);
  EXPECT_TRUE(viewer_->PageText.contains(QLatin1String("map.addOverlay(createMarker(myLatLong,2));")));
  EXPECT_EQ(viewer_->Browser.GetDocument(), viewer_->PageText);
  Press(CWebDlg::IDC_CLEAR);
  EXPECT_EQ(List().GetCount(), 0);
  Press(CWebDlg::IDC_REFRESH);
  Tick();
  EXPECT_EQ(viewer_->Browser.GetDocument(), Resource(CWebDlg::kMapPageResource));
  EXPECT_EQ(viewer_->Browser.UnavailableLabel(), label);  // still the one label
  EXPECT_EQ(viewer_->Browser.View(), nullptr);

  // Relabelled with the window.
  ASSERT_EQ(TheApp().LoadResourceString(QStringLiteral(VELTRIN_ROOT_DIR "/Config/Lang/Default"), 1042), 1);
  viewer_->ChangeLanguage();
  EXPECT_EQ(label->text(), QString::fromUtf8("프로그램이 root 권한으로 실행 중이어서 지도를 표시할 수 없습니다."));
  EXPECT_EQ(Text(CWebDlg::IDC_REFRESH), QString::fromUtf8("새로 고침"));
  Tick();
  EXPECT_EQ(viewer_->Browser.View(), nullptr);
}

// That window as a person sees it, in English and in Korean, saved as pictures
// (gps-viewer-root-1033.png and -1042.png in the temporary folder) for a look.
TEST_F(WebDlgTest, ShowsWhyThereIsNoMapInEachLanguage) {
  ScopedEngineRefusal refused(true);
  MyConnectGPS();
  Press(CWebDlg::IDC_REFRESH);
  SetFix(1, 37.5665f, 126.978f);
  for (int i = 0; i < 4; ++i) Tick();
  TypeMarker(QStringLiteral("37.57"), QStringLiteral("126.98"));
  Tick();
  for (const int language : {1033, 1042}) {
    SCOPED_TRACE(language);
    ASSERT_EQ(TheApp().LoadResourceString(QStringLiteral(VELTRIN_ROOT_DIR "/Config/Lang/Default"), language), 1);
    viewer_->ChangeLanguage();
    QApplication::processEvents();
    const QImage picture = viewer_->Widget()->grab().toImage();
    // The text is drawn on the blank panel in the browser's place, clear of its edges.
    const QRect inside = viewer_->Browser.Widget()->geometry().adjusted(4, 4, -4, -4);
    const QColor background = picture.pixelColor(inside.topLeft());
    EXPECT_EQ(background, viewer_->Browser.Widget()->palette().color(QPalette::Base));
    QRect inked;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x)
        if (picture.pixelColor(x, y) != background) inked |= QRect(x, y, 1, 1);
    ASSERT_FALSE(inked.isEmpty());
    EXPECT_TRUE(inside.adjusted(8, 8, -8, -8).contains(inked)) << inked.x() << "," << inked.y() << " " << inked.width()
                                                              << "x" << inked.height();
    EXPECT_TRUE(picture.save(QDir::temp().filePath(QStringLiteral("gps-viewer-root-%1.png").arg(language))));
  }
}

// The window as a person sees it, with the map and two markers, saved as a picture
// (gps-viewer.png in the temporary folder) for a look.
TEST_F(WebDlgTest, ShowsTheMapAndItsMarkers) {
  MyConnectGPS();
  Press(CWebDlg::IDC_REFRESH);
  SetFix(1, 51.4935f, 0.0098f);
  for (int i = 0; i < 4; ++i) Tick();
  TypeMarker(QStringLiteral("51.50"), QStringLiteral("0.02"));
  TypeMarker(QStringLiteral("51.485"), QStringLiteral("-0.01"));
  Tick();
  QWebEnginePage* page = viewer_->Browser.View()->page();
  ASSERT_TRUE(WaitUntil([&] {
    return RunScript(page, QStringLiteral("typeof map !== 'undefined' && map && map.markers.length == 2")).toBool();
  }));
  QImage picture;
  // The engine paints a moment after the page's state is there.
  ASSERT_TRUE(WaitUntil([&] {
    picture = viewer_->Widget()->grab().toImage();
    const QPoint centre = viewer_->Browser.Widget()->geometry().center();
    const QColor ring = picture.pixelColor(centre.x(), centre.y() - 7);
    return ring.blue() > 150 && ring.red() < 100;
  }, std::chrono::seconds(30)));
  EXPECT_TRUE(picture.save(QDir::temp().filePath(QStringLiteral("gps-viewer.png"))));
}

}  // namespace
}  // namespace gpsviewer_test
