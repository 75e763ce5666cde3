#pragma once
// The experiment mode pages in a test host that stands in for the device page, with the
// library started (without its threads unless a test opens an interface), and the
// helpers that drive the pages as a user does: text pasted into a focused edit, a list
// choice, a scroll action, a click; message boxes answered and counted.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/SharedWord.h"
#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Edit.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/ScrollBar.h"
#include "tessaro/Tessaro.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ExperimentPage1.h"
#include "tessaro/setup/ExperimentPage2.h"
#include "tessaro/setup/ExperimentPageOwner.h"

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tessaro::test {

using namespace platform;

// Stands in for the device page: a window that owns an experiment page.
class ModePageHost final : public CDialog, public ExperimentPageOwner {
 public:
  static inline const DialogTemplate kTemplate{9173, "Experiment Setting", {0, 0, 180, 192}, WS_POPUP | WS_CAPTION, {}};
  ModePageHost() : CDialog(kTemplate) {}
};

// Counts the message boxes shown and answers each with OK.
class CountedBoxes {
 public:
  CountedBoxes()
      : hook_([this](CDialog& d) {
          if (auto* box = dynamic_cast<CMessageBox*>(&d)) {
            texts << box->Text();
            box->Answer(IDOK);
          }
        }) {}
  QStringList texts;

 private:
  ScopedModalHook hook_;
};

// The user puts `text` into the edit: focus, select all, paste (one change).
inline void TypeInto(CWnd* page, int id, const QString& text) {
  CWnd* edit = page->GetDlgItem(id);
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->IsWindowEnabled());
  // Clicked into from elsewhere, so that the edit gains the focus.
  edit->GetParent()->Widget()->setFocus();
  QApplication::processEvents();
  edit->Widget()->setFocus();
  QApplication::processEvents();
  QApplication::clipboard()->setText(text);
  QTest::keyClick(edit->Widget(), Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty()) {
    QTest::keyClick(edit->Widget(), Qt::Key_Delete);
  } else {
    QTest::keyClick(edit->Widget(), Qt::Key_V, Qt::ControlModifier);
  }
}
// The user picks entry `index` of the list.
inline void ChooseEntry(CWnd* page, int id, int index) {
  auto* box = qobject_cast<QComboBox*>(page->GetDlgItem(id)->Widget());
  ASSERT_NE(box, nullptr);
  box->setCurrentIndex(index);
  emit box->activated(index);
}

class ModePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
    ASSERT_TRUE(host_.Create());
    host_.Widget()->show();
    QApplication::setActiveWindow(host_.Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(host_.Widget()));
  }
  void TearDown() override {
    if (host_.HasWindow()) host_.DestroyWindow();
    MyClearExperiment();
    MyFreeTessaro();
  }

  template <class Page>
  Page* Make() {
    auto* page = new Page(&host_, &host_);
    EXPECT_TRUE(page->Create(&host_));
    page->ShowWindow(SW_SHOW);
    return page;
  }

  DeviceInfo& Device(int slot) { return *buffer_.ExperimentStore->Devices[static_cast<std::size_t>(slot)]; }
  ExperimentSettings& Stored(int slot) { return Device(slot).Settings; }
  LiveData& Live() { return *buffer_.LiveData; }
  // Live channel i carries sensor `id`.
  void LiveSensors(std::initializer_list<int> ids) {
    int i = 0;
    for (int id : ids) Live().Channels[static_cast<std::size_t>(i++)]->SensorId = id;
    platform::StoreRelease(Live().ActiveChannelCount, i);
  }

  static void Type(CWnd* page, int id, const QString& text) { TypeInto(page, id, text); }
  static void Choose(CWnd* page, int id, int index) { ChooseEntry(page, id, index); }
  static void Scroll(CWnd* page, int id, int code, int pos = 0) {
    page->SendScroll(false, code, pos, page->GetDlgItem(id));
  }
  static QString Text(CWnd* page, int id) { return page->GetDlgItemText(id); }
  // The colour in the middle of the control's left part, as it is drawn.
  static QColor PaintedColour(CWnd* page, int id) {
    const QImage image = page->GetDlgItem(id)->Widget()->grab().toImage();
    return image.pixelColor(3, image.height() / 2);
  }

  LibraryBuffer buffer_;
  ModePageHost host_;
  CountedBoxes anyBoxes_;  // no test waits on a box it did not expect
};

}  // namespace tessaro::test
