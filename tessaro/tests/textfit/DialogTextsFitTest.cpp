// Every dialog and page of the library in both languages: each static text, group box,
// button and check box shows its whole text in its control, descenders included, a
// button's text clear of its border, and no control crosses a group box's frame. The
// modeless windows come from the host's window; the modal ones are opened one by one,
// checked as they show and cancelled. With VELTRIN_SHOTS set, each is saved as a picture.
#include <QApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/windows/ComboBox.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/TextFit.h"
#include "tessaro/Tessaro.h"
#include "tessaro/comm/dialogs/MirelLoadDlg.h"
#include "tessaro/comm/dialogs/ProgramDownload.h"
#include "tessaro/comm/dialogs/TarnLoadDlg.h"
#include "tessaro/comm/dialogs/UpgradeDlg.h"
#include "tessaro/controls/MyMsgDlg.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/dialogs/AVIViewDlg.h"
#include "tessaro/dialogs/AddDlg.h"
#include "tessaro/dialogs/CameraDlg.h"
#include "tessaro/dialogs/DescriptDlg.h"
#include "tessaro/dialogs/DragFormulaDlg.h"
#include "tessaro/dialogs/FormulaSelDlg.h"
#include "tessaro/dialogs/LanguageDlg.h"
#include "tessaro/dialogs/PreViewDlg.h"
#include "tessaro/dialogs/ProjectDlg.h"
#include "tessaro/dialogs/PropertyDlg.h"
#include "tessaro/dialogs/RangeDlg.h"
#include "tessaro/dialogs/RecordDlg.h"
#include "tessaro/dialogs/ReplayDlg.h"
#include "tessaro/dialogs/SaveDlg.h"
#include "tessaro/dialogs/TitleDlg.h"
#include "tessaro/setup/ConnectDlg.h"
#include "tessaro/setup/DevPage3.h"
#include "tessaro/setup/USBSensorDlg.h"
#include "tessaro/setup/UnitChangeDlg.h"
#include "tessaro/setup/ZeroDlg.h"

namespace tessaro::test {
namespace {

using namespace platform;

class DialogTextsFit : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), GetParam()), 1);
    host_.resize(640, 480);
    host_.show();
    MySetParentWnd(&host_);  // makes the modeless windows, hidden
  }
  void TearDown() override {
    MyFreeParentWnd();
    MyClearExperiment();
    MyFreeTessaro();
  }

  // Keeps what does not fit in `window`, named by `name`, and saves its picture.
  void Check(const QString& name, CWnd& window) {
    ++checked_;
    QApplication::processEvents();
    for (const TextMisfit& m : TextsThatDoNotFit(window)) misfits_ << name + QStringLiteral(": ") + Describe(m);
    const QString folder = qEnvironmentVariable("VELTRIN_SHOTS");
    if (!folder.isEmpty()) {
      window.Widget()->grab().save(QDir(folder).filePath(QStringLiteral("fit-%1-%2.png").arg(GetParam()).arg(name)));
    }
  }

  // Runs `dialog` modally, checks it once it shows (after `prepare`, which may bring
  // hidden controls on view), then ends it; any box it opens on the way is answered with
  // its first button.
  void Modal(const QString& name, CDialog& dialog, const std::function<void(CDialog&)>& prepare = {}) {
    bool seen = false;
    const ScopedModalHook hook([&](CDialog& d) {
      if (&d == &dialog) {
        seen = true;
        if (prepare) prepare(d);
        Check(name, d);
        d.EndDialog(IDCANCEL);
      } else if (auto* box = dynamic_cast<CMessageBox*>(&d)) {
        box->Answer(box->Buttons().front());
      } else {
        d.EndDialog(IDCANCEL);
      }
    });
    dialog.DoModal();
    EXPECT_TRUE(seen) << name.toStdString();
  }
  // A new dialog of its kind, its fields set by `set`, run as Modal runs it.
  template <typename Dialog>
  void Open(const QString& name, const std::function<void(Dialog&)>& set = {}) {
    Dialog d;
    if (set) set(d);
    Modal(name, d);
  }


  // The `count` longest sensor names of the language; with `longNames`, of its long names
  // (they reach 50 characters).
  static QStringList LongestSensorNames(int count, bool longNames = false) {
    const CTessaroApp& app = TheApp();
    QStringList names;
    for (const auto& sensor : app.SensorList()) {
      if (sensor == nullptr) continue;
      const int item = longNames ? sensor->LongNameItem : sensor->NameItem;
      names << app.GetResourceString(sensor->TextKind, sensor->TextSection, item, {});
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return names.mid(0, count);
  }

  LibraryBuffer buffer_;
  QWidget host_;
  QStringList misfits_;
  int checked_ = 0;
};

TEST_P(DialogTextsFit, EveryTextOfEveryDialogFitsItsControl) {
  // The modeless windows, with every page and mode page they hold.
  int modeless = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* window = dynamic_cast<CDialog*>(CWnd::FromHandle(top));
    if (window == nullptr || window->Widget() == host_.window()) continue;
    ++modeless;
    window->ShowWindow(SW_SHOW);
    Check(QStringLiteral("window-%1").arg(window->Template().id), *window);
    window->ShowWindow(SW_HIDE);
  }
  EXPECT_GE(modeless, 3);  // data manager, device manager, GPS viewer

  const QStringList names = LongestSensorNames(3);
  ASSERT_EQ(names.size(), 3);
  Open<CConnectDlg>(QStringLiteral("connect"));
  {
    // The Logger page with the second model chosen, which shows the address and port.
    CConnectDlg d;
    Modal(QStringLiteral("connect-logger"), d, [&](CDialog&) {
      d.GetDlgItem<CComboBox>(CConnectDlg::IDC_KIND_LIST)->SetCurSel(2);
      d.SendCommand(CConnectDlg::IDC_KIND_LIST, CBN_SELENDOK);
      d.Page3->GetDlgItem<CComboBox>(CDevPage3::IDC_KIND_LIST)->SetCurSel(1);
      d.Page3->SendCommand(CDevPage3::IDC_KIND_LIST, CBN_SELCHANGE);
      EXPECT_TRUE(d.Page3->GetDlgItem(CDevPage3::IDC_ADDRESS_LABEL)->IsWindowVisible());
    });
  }
  Open<CConnectDlg>(QStringLiteral("connect-gps"), [&](CConnectDlg& d) { d.Kind = 3; });
  // The logger-memory dialog shows whatever names it is handed, whole.
  for (const bool longNames : {false, true}) {
    const QStringList shown = LongestSensorNames(3, longNames);
    CMirelLoadDlg d;
    d.Interval = 0.0005f;
    for (int c = 0; c < 3; ++c) d.ChannelNames[c] = shown[c];
    d.PacketCount = 3126;
    Modal(longNames ? QStringLiteral("mirel-load-long-names") : QStringLiteral("mirel-load"), d);
  }
  Open<CTarnLoadDlg>(QStringLiteral("tarn-load"));
  Open<CUpgradeDlg>(QStringLiteral("upgrade"),
                    [&](CUpgradeDlg& d) { d.FirmwareFile = QStringLiteral("/tmp/interface-firmware.txt"); });
  Open<CProgramDownload>(QStringLiteral("program-download"));
  Open<CMyMsgDlg>(QStringLiteral("message"), [&](CMyMsgDlg& d) { d.Line1 = QStringLiteral("Line"); });
  Open<CAddDlg>(QStringLiteral("add-data"));
  Open<CTitleDlg>(QStringLiteral("title"), [&](CTitleDlg& d) { d.Title = QStringLiteral("Experiment"); });
  Open<CDescriptDlg>(QStringLiteral("description"));
  Open<CReplayDlg>(QStringLiteral("replay"));
  Open<CSaveDlg>(QStringLiteral("save-choice"));
  Open<CRecordDlg>(QStringLiteral("record-display"));
  Open<CRangeDlg>(QStringLiteral("display-range"), [&](CRangeDlg& d) {
    d.SensorName = names[0];
    d.Unit = QStringLiteral("C");
  });
  Open<CPropertyDlg>(QStringLiteral("graph-property"));
  Open<CDragFormulaDlg>(QStringLiteral("drag-formula"));
  Open<CFormulaSelDlg>(QStringLiteral("formula-choice"));
  Open<CLanguageDlg>(QStringLiteral("language"), [&](CLanguageDlg& d) { d.LanguageId = GetParam(); });
  Open<CProjectDlg>(QStringLiteral("project-manager"));
  Open<CPreViewDlg>(QStringLiteral("print-preview"));
  Open<CCameraDlg>(QStringLiteral("camera-manager"));
  {
    // As it shows while a recording runs: the button's other text, a long status line and
    // a file chosen.
    CCameraDlg d;
    Modal(QStringLiteral("camera-manager-recording"), d, [&](CDialog&) {
      const CTessaroApp& app = TheApp();
      CaptureStatistics s;
      s.Values[2] = 12345;
      s.Values[3] = 678;
      s.Values[4] = 1234560;
      s.Values[5] = 1;
      d.SetDlgItemText(CCameraDlg::IDC_START_CAPTURE, app.GetResourceString(3, 37, 6, QStringLiteral("Stop Capture")));
      d.SetDlgItemText(CCameraDlg::IDC_STATUS,
                       CaptureStatusText(s, app.GetResourceString(3, 37, 9, QStringLiteral("Captruing...")),
                                         app.GetResourceString(3, 37, 10, QStringLiteral("dropped")), QString()));
      d.SetDlgItemText(CCameraDlg::IDC_FILE_NAME, QStringLiteral("/home/student/Videos/pendulum-experiment.avi"));
    });
  }
  Open<CAVIViewDlg>(QStringLiteral("avi-viewer"));
  Open<CUSBSensorDlg>(QStringLiteral("usb-channel-order"), [&](CUSBSensorDlg& d) { d.SensorCount = 4; });
  Open<CUnitChangeDlg>(QStringLiteral("unit-change"), [&](CUnitChangeDlg& d) { d.Unit = QStringLiteral("C"); });
  Open<CZeroDlg>(QStringLiteral("calibration"), [&](CZeroDlg& d) {
    d.UnitText = QStringLiteral("C");
    d.PointIndex = 2;
  });
  EXPECT_GE(checked_, 29);
  EXPECT_TRUE(misfits_.isEmpty()) << misfits_.size() << " texts do not fit:\n"
                                  << misfits_.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogTextsFit, ::testing::Values(1033, 1042),
                         [](const auto& info) { return info.param == 1033 ? "English" : "Korean"; });

}  // namespace
}  // namespace tessaro::test
