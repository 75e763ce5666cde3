#pragma once
// The library started from the authored configuration with the windows half's dialog
// factory, and the helpers that drive the Camera Manager and the AVI Viewer as a user
// does: clicks, entries picked with the keyboard, the save dialog answered through its
// hook, waits for a condition with a deadline.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>

#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/FileDialog.h"
#include "tessaro/dialogs/AVIViewDlg.h"
#include "tessaro/dialogs/CameraDlg.h"
#include "tessaro/tests/dialogs/ChoiceDialogsFixture.h"

namespace tessaro::test {

// Waits for `done`, running the event loop, at most `ms` milliseconds.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

inline void ClickButton(platform::CDialog& d, int id) {
  auto* button = d.GetDlgItem<platform::CButton>(id);
  ASSERT_NE(button, nullptr) << id;
  button->Click();
}

// The user picks entry `index` of a drop-down list.
inline void PickEntry(platform::CDialog& d, int id, int index) {
  auto* combo = d.GetDlgItem<platform::CComboBox>(id);
  ASSERT_NE(combo, nullptr) << id;
  auto* box = qobject_cast<QComboBox*>(combo->Widget());
  ASSERT_NE(box, nullptr);
  // The choice as the open list makes it: one selection, one notification (the arrow
  // keys would notify every entry they pass).
  box->setCurrentIndex(index);
  emit box->activated(index);
}

// Chooses `path` in the save dialog that the Capture File button opens.
inline void ChooseCaptureFile(platform::CDialog& d, const QString& path) {
  const platform::ScopedFileDialogHook hook([&](platform::CFileDialog& f) {
    EXPECT_FALSE(f.IsOpenDialog());
    EXPECT_EQ(f.NameFilters(), QStringList({QStringLiteral("AVI Files(*.avi) (*.avi)")}));
    EXPECT_EQ(f.Flags(), platform::OFN_HIDEREADONLY);
    f.Answer(path);
  });
  ClickButton(d, CCameraDlg::IDC_CAPTURE_FILE);
}

class CameraTest : public ChoiceDialogsTest {
 protected:
  void SetUp() override {
    ChoiceDialogsTest::SetUp();
    Start(Language());
    host_.resize(400, 300);
    host_.show();
  }

  // Runs MyCameraManager with the Camera Manager handed to `use`, and the AVI Viewer
  // (when it opens) to `viewer`; a dialog left open is ended with its Exit button.
  void RunCameraManager(const std::function<void(CCameraDlg&)>& use,
                        const std::function<void(CAVIViewDlg&)>& viewer = {}) {
    cameraDialogs_ = viewerDialogs_ = 0;
    const platform::ScopedModalHook hook([&](platform::CDialog& d) {
      if (auto* v = dynamic_cast<CAVIViewDlg*>(&d)) {
        ++viewerDialogs_;
        if (viewer) viewer(*v);
        if (v->IsModal() && v->IsWindowVisible()) ClickButton(*v, platform::IDCANCEL);
        return;
      }
      auto* camera = dynamic_cast<CCameraDlg*>(&d);
      ASSERT_NE(camera, nullptr);
      ++cameraDialogs_;
      use(*camera);
      if (camera->IsModal() && camera->IsWindowVisible()) ClickButton(*camera, platform::IDCANCEL);
    });
    MyCameraManager(&host_);
  }

  virtual int Language() const { return 1033; }
  QString TempPath(const QString& name) const { return files_.filePath(name); }

  QWidget host_;
  QTemporaryDir files_;
  int cameraDialogs_ = 0;
  int viewerDialogs_ = 0;
};

}  // namespace tessaro::test
