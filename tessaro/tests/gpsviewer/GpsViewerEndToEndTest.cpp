// End to end: a GPS receiver on a pseudo-terminal named as the receiver's port, opened
// through the exports, sends two different fixes far from the map's default centre; the
// viewer, shown by MyConnectGPS with its own timer running, ends on the second fix and
// never shows the first (which only fills the start words).
#include <QWidget>

#include "platform/windows/Button.h"
#include "tessaro/comm/GpsRecord.h"
#include "tessaro/dialogs/ConnectionState.h"
#include "tessaro/tests/comm/GpsReplay.h"
#include "tessaro/tests/gpsviewer/ViewerFixture.h"
#include "tools/testsupport/FakeSerialPort.h"

namespace gpsviewer_test {
namespace {

using namespace tessaro;
using testsupport::FakeSerialPort;
using testsupport::FakeSerialRoots;
using testsupport::FakeTtyKind;

class GpsViewerEndToEnd : public LibraryFixture {
 protected:
  FakeSerialRoots roots_;
  FakeSerialPort line_{roots_, FakeTtyKind::Ublox()};
};

TEST_F(GpsViewerEndToEnd, FollowsTheReceiverOnAPseudoTerminal) {
  ASSERT_TRUE(line_.IsValid());
  ScopedConnectionState connected([] { return true; });
  QWidget host;
  host.show();
  MySetParentWnd(&host);
  CWebDlg* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  ASSERT_EQ(MyOpenDevice(kGps, 0, line_.PortNumber(), 9600, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f), 1);
  MyConnectGPS();
  ASSERT_TRUE(viewer->Widget()->isVisible());
  viewer->GetDlgItem<platform::CButton>(CWebDlg::IDC_REFRESH)->Click();

  // First fix 35.5 N 139.75 E, second 35.25 N 139.5 E (the first only sets the start).
  const std::string fixes = gpstest::Sentence("GPRMC,031500,A,3530.000,N,13945.000,E,0.0,0.0,170726,,") +
                            gpstest::Sentence("GPRMC,031501,A,3515.000,N,13930.000,E,0.0,0.0,170726,,");
  ASSERT_TRUE(line_.Write(QByteArray::fromStdString(fixes)));
  QStringList shown;
  const bool ended = WaitUntil([&] {
    const QString label = viewer->GetDlgItemText(CWebDlg::IDC_LATITUDE) + QLatin1Char(' ') +
                          viewer->GetDlgItemText(CWebDlg::IDC_LONGITUDE);
    if (shown.isEmpty() || shown.last() != label) shown << label;
    return label == QLatin1String("Lat.:35.250000 Long.:139.500000") &&
           viewer->Browser.GetDocument().contains(QLatin1String("var myLatitude=35.250000;"));
  });
  EXPECT_TRUE(ended) << shown.join(QLatin1String(" | ")).toStdString();
  EXPECT_EQ(shown, QStringList({QStringLiteral("Lat.:51.477928 Long.:-0.001545"),
                                QStringLiteral("Lat.:35.250000 Long.:139.500000")}));
  EXPECT_FALSE(viewer->PageText.contains(QLatin1String("35.500000")));
  MyCloseDevice(kGps, 0);
}

}  // namespace
}  // namespace gpsviewer_test
