// The map page in the engine (offscreen): the page's own state after the viewer wrote
// it, no request leaving the machine, and tiles from a loopback server the test starts,
// answering a picture, an error, something that is no picture, or nothing.
#include <QHostAddress>
#include <QImage>
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWidget>

#include <cmath>

#include "platform/windows/Button.h"
#include "tessaro/comm/GpsRecord.h"
#include "tessaro/dialogs/ConnectionState.h"
#include "tessaro/dialogs/MapPage.h"
#include "tessaro/dialogs/SimpleBrowser.h"
#include "tessaro/tests/gpsviewer/ViewerFixture.h"

namespace gpsviewer_test {
namespace {

using namespace tessaro;
using namespace platform;

// Blocks and records every request that would leave the machine.
class OffMachineRequests final : public QWebEngineUrlRequestInterceptor {
 public:
  // The profile keeps only a bare pointer to its interceptor and outlives this object, so the
  // destructor has to clear it again.
  OffMachineRequests() { QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(this); }
  ~OffMachineRequests() override { QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr); }

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    static const QStringList kLocalSchemes = {"data", "about", "qrc", "blob", "file", "chrome"};
    static const QStringList kLoopback = {"127.0.0.1", "localhost", "::1"};
    if (kLocalSchemes.contains(url.scheme()) || kLoopback.contains(url.host())) return;
    QMutexLocker lock(&mutex_);
    seen_ << url.toString();
    info.block(true);
  }
  QStringList Seen() {
    QMutexLocker lock(&mutex_);
    return seen_;
  }

 private:
  QMutex mutex_;
  QStringList seen_;
};

// The page's own state: centre, zoom, markers with their numbers, tiles with their states.
QJsonObject PageState(QWebEnginePage* page) {
  // Until the map and its canvas exist the script answers an empty string, which parses to an
  // empty object. Callers can therefore poll this while the page loads and just find their keys
  // missing.
  const QVariant v = RunScript(page, QStringLiteral(
      "(typeof map === 'undefined' || !map || !map.canvas) ? '' : JSON.stringify({"
      "lat: map.center.lat, lng: map.center.lng, zoom: map.zoom,"
      "markers: map.markers.map(function (m) { return [m.latlng.lat, m.latlng.lng, m.value]; }),"
      "tiles: map.tiles ? Object.keys(map.tiles).reduce(function (o, k) { o[k] = map.tiles[k].state; return o; }, {}) : {},"
      "info: map.info ? map.info.text : ''})"));
  return QJsonDocument::fromJson(v.toString().toUtf8()).object();
}

class MapEngineTest : public LibraryFixture {
 protected:
  // Being a member, it is installed before SetUp starts the library and removed only after
  // TearDown, so pages loaded in between are covered.
  OffMachineRequests offMachine_;
};

TEST_F(MapEngineTest, ThePageHoldsTheViewersCentreAndNumberedMarkers) {
  ScopedConnectionState connected([] { return true; });
  QWidget host;
  host.show();
  MySetParentWnd(&host);
  CWebDlg* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  // With the viewer's own timer stopped, only tick() advances it, which makes the number of steps
  // between changes exact.
  viewer->KillTimer(CWebDlg::kTimerId);
  auto tick = [&] { viewer->OnTimer(CWebDlg::kTimerId); };
  viewer->GetDlgItem<CButton>(CWebDlg::IDC_REFRESH)->Click();
  tick();
  // Both coordinates are exact in a float, so the page's values can be compared as doubles without
  // a tolerance.
  Gps().Connected = 1;
  Gps().GpsFix[kGpsLatitude] = 37.5f;
  Gps().GpsFix[kGpsLongitude] = 127.0f;
  // The first fix only sets the start; the second tick, with the same fix, is there to bring the
  // position to the page.
  tick();
  tick();
  for (const auto& [lat, lng] : {std::pair{"37.51", "127.01"}, std::pair{"37.49", "126.98"}}) {
    viewer->SetDlgItemText(CWebDlg::IDC_MARKER_LATITUDE, QLatin1String(lat));
    viewer->SetDlgItemText(CWebDlg::IDC_MARKER_LONGITUDE, QLatin1String(lng));
    viewer->GetDlgItem<CButton>(CWebDlg::IDC_MARKER)->Click();
  }
  tick();
  QWebEnginePage* page = viewer->Browser.View()->page();
  QJsonObject state;
  // The page loads and runs in its own time, so its state is polled. The snapshot that ends the
  // wait is the one checked below.
  ASSERT_TRUE(WaitUntil([&] {
    state = PageState(page);
    return state.value("markers").toArray().size() == 2;
  }));
  EXPECT_DOUBLE_EQ(state.value("lat").toDouble(), 37.5);
  EXPECT_DOUBLE_EQ(state.value("lng").toDouble(), 127.0);
  EXPECT_EQ(state.value("zoom").toInt(), 13);
  const QJsonArray markers = state.value("markers").toArray();
  // The third value is the marker's place in the list counted from 1, so the order of the clicks
  // above matters.
  const double want[2][3] = {{37.51, 127.01, 1}, {37.49, 126.98, 2}};
  for (int m = 0; m < 2; ++m) {
    const QJsonArray got = markers[m].toArray();
    EXPECT_NEAR(got[0].toDouble(), want[m][0], 1e-5);  // single floats written with six decimals
    EXPECT_NEAR(got[1].toDouble(), want[m][1], 1e-5);
    EXPECT_EQ(got[2].toInt(), want[m][2]);
  }
  EXPECT_TRUE(state.value("tiles").toObject().isEmpty());  // no tile address by default
  // A click on the second marker opens its info text.
  RunScript(page, QStringLiteral("var p = map.point(map.markers[1].latlng); map.click(p.x, p.y - 18);"));
  // The click lands 18 pixels above the marker's point, on the pin itself. RunScript waits for its
  // answer, so the click is done before the state is read.
  EXPECT_EQ(PageState(page).value("info").toString(), QStringLiteral("Mark2"));
  EXPECT_EQ(offMachine_.Seen(), QStringList());
}

// A tile server on the loopback interface, answering every request one way.
class TileServer {
 public:
  enum Mode { kPicture, kNotFound, kNotAPicture, kNothing };
  explicit TileServer(Mode mode) : mode_(mode) {
    // Port 0 lets the system pick a free port, which Port() then reports for the tile address.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One signal may stand for several waiting connections, so the queue is drained.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
      }
    });
  }
  quint16 Port() const { return server_.serverPort(); }
  const QStringList& Paths() const { return paths_; }

 private:
  void Answer(QTcpSocket* socket) {
    // A request can arrive in pieces, so text is gathered per socket until the blank line that
    // ends the headers. From "GET /13/4095/2725.png HTTP/1.1" the second word is kept as the path.
    QByteArray& request = pending_[socket];
    request += socket->readAll();
    if (!request.contains("\r\n\r\n")) return;
    paths_ << QString::fromLatin1(request.split(' ').value(1));
    // This ends the life of the reference request, so the path must be taken before it.
    pending_.remove(socket);
    if (mode_ == kNothing) {
      // The connection drops without a byte of reply. Deletion is deferred because this runs
      // inside the socket's own readyRead signal.
      socket->abort();
      socket->deleteLater();
      return;
    }
    QByteArray body, head;
    if (mode_ == kPicture) {
      QImage tile(256, 256, QImage::Format_RGB32);
      tile.fill(QColor(40, 160, 90));
      QBuffer buffer(&body);
      buffer.open(QIODevice::WriteOnly);
      tile.save(&buffer, "PNG");
      head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
    } else if (mode_ == kNotFound) {
      body = "no such tile";
      head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
    } else {
      body = "<html>this is not a picture</html>";
      // Status and type claim a picture, so the failure has to come from decoding the body.
      head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
    }
    // disconnectFromHost lets the queued bytes go out before closing, so the reply is not cut
    // short.
    socket->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
  }

  Mode mode_;
  QTcpServer server_;
  QStringList paths_;
  QHash<QTcpSocket*, QByteArray> pending_;
};

class TileParent : public CWnd {
 public:
  TileParent() { Create(nullptr, CRect(0, 0, 520, 360), 0, WS_POPUP); }
};

TEST_F(MapEngineTest, TilesFromALoopbackServerAreDrawnUnderTheGridAndFailuresLeaveTheMap) {
  // The centre's tile at zoom 13.
  const double lat = kMapDefaultLatitude * M_PI / 180.0;
  const int n = 1 << 13;
  // Web Mercator numbering, with 8192 tiles a side: longitude -0.001545 gives 4095.96, so column
  // 4095; latitude 51.477928 gives about 2725.1, so row 2725, counted from the north.
  const int tileX = static_cast<int>(std::floor((kMapDefaultLongitude + 180.0) / 360.0 * n));
  const int tileY = static_cast<int>(std::floor((1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * n));
  const QString centreTile = QStringLiteral("13/%1/%2").arg(tileX).arg(tileY);

  struct Case {
    TileServer::Mode mode;
    const char* state;  // of the centre's tile at the end
  };
  for (const Case c : {Case{TileServer::kPicture, "drawn"}, Case{TileServer::kNotFound, "failed"},
                       Case{TileServer::kNotAPicture, "failed"}, Case{TileServer::kNothing, "failed"}}) {
    SCOPED_TRACE(c.mode);
    TileServer server(c.mode);
    TileParent parent;
    SimpleBrowser browser;
    ASSERT_TRUE(browser.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 340), &parent, 4002));
    // The offset puts the pin roughly 35 pixels right of and 37 above the centre, clear of the
    // ring, so the two pixel samples below cannot mix.
    const std::vector<GpsMarker> marker = {{0, kMapDefaultLatitude + 0.004f, kMapDefaultLongitude + 0.006f}};
    browser.Write(PlaceTileSettings(RewriteMarkerSection(Resource(CWebDlg::kMapPageResource), marker),
                                    QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server.Port()),
                                    QStringLiteral("Tiles \u00a9 test")));
    QJsonObject state;
    // Only the centre's tile is waited for; its neighbours may still be loading.
    ASSERT_TRUE(WaitUntil([&] {
      state = PageState(browser.View()->page());
      return state.value("tiles").toObject().value(centreTile).toString() == QLatin1String(c.state);
    })) << QJsonDocument(state).toJson().toStdString();
    EXPECT_TRUE(server.Paths().contains(QStringLiteral("/%1.png").arg(centreTile)));
    EXPECT_EQ(state.value("markers").toArray().size(), 1);
    EXPECT_NEAR(state.value("lat").toDouble(), kMapDefaultLatitude, 1e-6);
    if (c.mode == TileServer::kPicture) continue;  // a drawn tile from elsewhere locks the canvas's pixels
    // Without a tile the canvas can be read: the centre's ring and the marker are there.
    const QVariantList pixels = RunScript(browser.View()->page(), QStringLiteral(
        "var g = map.canvas.getContext('2d'); var p = map.point(map.markers[0].latlng);"
        "Array.from(g.getImageData(map.canvas.width / 2, map.canvas.height / 2 - 7, 1, 1).data)"
        ".concat(Array.from(g.getImageData(Math.round(p.x - 7), Math.round(p.y - 18), 1, 1).data))")).toList();
    // Two pixels of four bytes each, red, green, blue, alpha: 0 to 3 are the ring, 4 to 7 the pin.
    ASSERT_EQ(pixels.size(), 8);
    EXPECT_GT(pixels[2].toInt(), 150);  // blue ring
    EXPECT_LT(pixels[0].toInt(), 100);
    EXPECT_GT(pixels[4].toInt(), 180);  // red pin
    EXPECT_LT(pixels[6].toInt(), 100);
  }
  // The tile requests went to loopback, which the interceptor lets through unrecorded, so the list
  // stays empty in all four cases.
  EXPECT_EQ(offMachine_.Seen(), QStringList());
}

}  // namespace
}  // namespace gpsviewer_test
