#pragma once
// The library started from the authored configuration copied into a temporary root, the
// host's window handed over so that the data manager exists, live settings and channels
// made from device records as the device manager makes them, and the helpers that drive
// the windows as a user does: clicks on buttons, rows and tree items, typing, waiting for
// a timer with a deadline.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <initializer_list>

#include <gtest/gtest.h>

#include "platform/SharedWord.h"
#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Edit.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/TreeCtrl.h"
#include "tessaro/Tessaro.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/dialogs/DataDlg.h"

// Texts in failure messages as text, not as code units.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tessaro::test {

using namespace platform;

// The authored configuration folder, copied into a fresh installation root.
class TemporaryRoot {
 public:
  TemporaryRoot() {
    const QDir source(QStringLiteral(VELTRIN_SOURCE_DIR "/Config"));
    QDirIterator files(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString from = files.next();
      const QString to = dir_.filePath(QStringLiteral("Config/") + source.relativeFilePath(from));
      QDir().mkpath(QFileInfo(to).path());
      QFile::copy(from, to);
    }
  }
  QString Path() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

// Waits for `done`, running the event loop, at most `ms` milliseconds.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

inline void Click(CWnd* control) {
  ASSERT_NE(control, nullptr);
  QTest::mouseClick(control->Widget(), Qt::LeftButton);
}

// A click on row `row` of a report list, as the user clicks it.
inline void ClickRow(CListCtrl* list, int row) {
  auto* view = qobject_cast<QTreeWidget*>(list->Widget());
  ASSERT_NE(view, nullptr);
  QTreeWidgetItem* item = view->topLevelItem(row);
  ASSERT_NE(item, nullptr);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
}

// A click on the item of a tree whose text is `text`.
inline void ClickTreeItem(CTreeCtrl* tree, const QString& text) {
  auto* view = qobject_cast<QTreeWidget*>(tree->Widget());
  ASSERT_NE(view, nullptr);
  const auto found = view->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1) << text.toStdString();
  view->scrollToItem(found[0]);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(found[0]).center());
}

// The user picks entry `index` of a drop-down with the keyboard.
inline void PickEntry(CComboBox* combo, int index) {
  auto* box = qobject_cast<QComboBox*>(combo->Widget());
  ASSERT_NE(box, nullptr);
  box->setFocus();
  while (box->currentIndex() > index) QTest::keyClick(box, Qt::Key_Up);
  while (box->currentIndex() < index) QTest::keyClick(box, Qt::Key_Down);
}

inline void TypeInto(CWnd* edit, const QString& text) {
  ASSERT_NE(edit, nullptr);
  edit->Widget()->setFocus();
  QTest::keyClicks(edit->Widget(), text);
}

// The texts of a list's rows, columns joined by '|'.
inline QStringList Rows(CListCtrl* list) {
  QStringList rows;
  for (int r = 0; r < list->GetItemCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < list->GetColumnCount(); ++c) cells << list->GetItemText(r, c);
    rows << cells.join(QLatin1Char('|'));
  }
  return rows;
}

inline QStringList Entries(CComboBox* combo) {
  QStringList entries;
  for (int i = 0; i < combo->GetCount(); ++i) entries << combo->GetLBText(i);
  return entries;
}

class DialogsTest : public ::testing::Test {
 public:
  void SetUp() override {
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(root_.Path(), 1033), 1);
    // The host hands over its window: the receive threads start, the library's dialog
    // factory is installed and the modeless windows are made hidden.
    host_.resize(640, 480);
    host_.show();
    MySetParentWnd(&host_);
  }
  void TearDown() override {
    MyFreeParentWnd();
    MyClearExperiment();
    MyFreeTessaro();
  }

  LiveData& Live() { return *buffer_.LiveData; }
  ExperimentStore& Store() { return *buffer_.ExperimentStore; }
  Experiment& ExperimentAt(int position) { return *Store().Experiments[static_cast<std::size_t>(position)]; }
  DeviceInfo& Device(int slot) { return *Store().Devices[static_cast<std::size_t>(slot)]; }

  // Interfaces on slots 0, 1, ... with sensors on their first channels, as a device
  // change leaves them; the live record is built from them as the device manager builds
  // it. Sensor c of a slot is temperature probe "T<slot><c>" in degrees, range index c - 1.
  void ConnectInterfaces(std::initializer_list<int> channelsPerSlot, float interval = 0.5f) {
    for (int s = 0; s < 2; ++s) {
      for (ChannelInfo* channel : Device(s).Channels) channel->SensorId = 0;
    }
    int slot = 0;
    for (const int channels : channelsPerSlot) {
      DeviceInfo& device = Device(slot);
      device.Settings.Interval = interval;
      device.Settings.Time = 30 + slot;
      device.Settings.Kind = slot;
      for (int c = 0; c < channels; ++c) {
        ChannelInfo& channel = *device.Channels[static_cast<std::size_t>(c)];
        channel.SensorId = 3 + c;
        SetText(channel.SensorName, QStringLiteral("T%1%2").arg(slot).arg(c));
        SetText(channel.Unit, QStringLiteral("\u00B0C"));
        channel.RangeIndex = c - 1;
        for (int k = 0; k < 4; ++k) {
          channel.Ranges[k][0] = -10.0f * static_cast<float>(k + 1);
          channel.Ranges[k][1] = 12.5f * static_cast<float>(k + 1);
        }
      }
      ++slot;
    }
    Store().InterfacePortCount = slot;
    MySetCurrentExperiment(nullptr, kSerialInterface, 0);
    buffer_.DeviceManagerState = 1;
  }

  // An experiment as a finished measurement leaves it: `settings` settings and `sensors`
  // sensors from the live record, `samples` samples, an analysis on each sensor.
  int RecordedExperiment(const QString& name, int samples) {
    const int e = MyAddExperiment(Live().StopCount, name);
    TheApp().AddLiveSettingsAndSensors(e, Live().StopCount);
    Experiment& x = ExperimentAt(e);
    for (int s = 0; s < x.SensorCount; ++s) {
      for (int i = 0; i < samples; ++i) x.SampleArrays[static_cast<std::size_t>(s)][i].Value = float(s * 100 + i);
      x.Sensors[static_cast<std::size_t>(s)]->DataCount = samples;
      TheApp().AddAnalysis(e, s, 0, 0, samples - 1, u"Linear", u"a*x+b", 2, nullptr, 0, 0, 0);
    }
    x.DataCount = samples;
    return e;
  }

  // MyDataManager shows the data manager that MySetParentWnd made.
  CDataDlg* OpenDataManager() {
    MyDataManager();
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = dynamic_cast<CDataDlg*>(CWnd::FromHandle(top))) return dialog;
    }
    return nullptr;
  }

  TemporaryRoot root_;
  LibraryBuffer buffer_;
  QWidget host_;
};

}  // namespace tessaro::test
