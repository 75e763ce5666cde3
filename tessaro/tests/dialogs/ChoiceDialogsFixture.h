#pragma once
// The library started from a temporary copy of the authored configuration folder, with
// the windows half's real dialogs, each answered through the modal hook.
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Dialog.h"
#include "tessaro/Tessaro.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/dialogs/DialogFactory.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tessaro::test {

inline QString AuthoredConfig() { return QStringLiteral(VELTRIN_ROOT_DIR) + QStringLiteral("/Config"); }

// Copies the language files and lists (not the pictures or sounds, which these dialogs
// do not use) and makes the custom project folders as the build does.
inline void CopyConfig(const QString& root) {
  const QString from = AuthoredConfig() + QStringLiteral("/Lang");
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = root + QStringLiteral("/Config/Lang/") + QDir(from).relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).path());
    QFile::copy(file, target);
  }
  for (const char* id : {"1033", "1042"}) {
    QDir().mkpath(root + QStringLiteral("/Config/Project/%1/Custom").arg(QLatin1String(id)));
  }
}

// Saves a picture of a window when VELTRIN_SHOTS names a folder.
inline void Shoot(platform::CWnd& window, const QString& name) {
  const QString folder = qEnvironmentVariable("VELTRIN_SHOTS");
  if (folder.isEmpty()) return;
  window.Widget()->grab().save(QDir(folder).filePath(name));
}

// As a user does it: keys on a focused drop-down list.
inline void PressKey(platform::CComboBox* box, Qt::Key key, int times = 1) {
  auto* q = qobject_cast<QComboBox*>(box->Widget());
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < times; ++i) QTest::keyClick(q, key);
}

inline QStringList Entries(const platform::CComboBox* box) {
  QStringList entries;
  for (int i = 0; i < box->GetCount(); ++i) entries << box->GetLBText(i);
  return entries;
}

inline bool Visible(const platform::CWnd* w) { return w != nullptr && w->IsWindowVisible(); }

// Every child control lies inside its dialog's client area.
inline void ExpectControlsInside(platform::CDialog& d) {
  QWidget* window = d.Widget();
  ASSERT_NE(window, nullptr);
  const QRect client = window->rect();
  for (const platform::ControlTemplate& c : d.Template().controls) {
    const platform::CWnd* control = d.GetDlgItem(c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_TRUE(client.contains(control->Widget()->geometry())) << "control " << c.id << " outside the window";
  }
}

class ChoiceDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path();
    CopyConfig(root_);
  }
  void TearDown() override {
    SetDialogFactory(nullptr);
    if (started_) MyFreeTessaro();
  }

  // Starts the library from the copy (change the copy first when a test needs to).
  void Start(int language = 1033) {
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(root_, language), 1);
    started_ = true;
    SetDialogFactory(factory_);
  }

  QString LangFile(const QString& relative) const { return root_ + QStringLiteral("/Config/Lang/") + relative; }

  // Runs `launch` with the dialog of type D answered by `answer`, once.
  template <typename D>
  int Answer(const std::function<int()>& launch, const std::function<void(D&)>& answer) {
    int hooked = 0;
    const platform::ScopedModalHook hook([&](platform::CDialog& d) {
      ++hooked;
      auto* dialog = dynamic_cast<D*>(&d);
      ASSERT_NE(dialog, nullptr);
      answer(*dialog);
    });
    const int result = launch();
    EXPECT_EQ(hooked, 1);
    return result;
  }

  static void PressOk(platform::CDialog& d) { d.GetDlgItem<platform::CButton>(platform::IDOK)->Click(); }
  static void PressCancel(platform::CDialog& d) { d.GetDlgItem<platform::CButton>(platform::IDCANCEL)->Click(); }

  QTemporaryDir dir_;
  QString root_;
  LibraryBuffer buffer_;
  DialogFactory* factory_ = &TheDialogFactory();
  bool started_ = false;
};

}  // namespace tessaro::test
