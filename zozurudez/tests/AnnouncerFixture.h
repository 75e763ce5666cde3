#pragma once
// What the announcer's window tests share: a registry file and a working folder of their
// own (with a planted list that must be neither read nor removed), message boxes answered
// and recorded, and short FTP time-outs.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include "platform/Registry.h"
#include "platform/windows/ListBox.h"
#include "platform/windows/MessageBox.h"
#include "zozurudez/tests/FtpFixture.h"
#include "zozurudez/unitAnnounce.h"

namespace zozurudez_test {

struct Box {
  QString text;
  QString caption;
  unsigned style;
};

inline const QString kPassword = QStringLiteral("lab-pc@school.example");
inline const QByteArray kPlantedList = "Quillet|9|9|planted.exe\n";

inline QStringList Entries(const zozurudez::TForm1& form) {
  QStringList out;
  const platform::CListBox* list = form.ListBox1();
  for (int i = 0; i < list->GetCount(); ++i) out << list->GetText(i);
  return out;
}

class AnnouncerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(QDir(home_.path()).mkpath("work"));
    Plant("ApplicationVersion.txt", kPlantedList);
    Plant(".\\ApplicationVersion.txt", kPlantedList);
    previousFolder_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(WorkFolder()));
    before_ = Snapshot(WorkFolder());
    registry_.WriteString(zozurudez::kSettingsKey, "AnonymousPassword", kPassword);
  }

  void TearDown() override {
    EXPECT_EQ(Snapshot(WorkFolder()), before_) << "the working folder changed";
    QDir::setCurrent(previousFolder_);
  }

  QString WorkFolder() const { return home_.filePath("work"); }

  void Plant(const QString& name, const QByteArray& bytes) {
    QFile file(home_.filePath("work/" + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  static QMap<QString, QByteArray> Snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<folder>"));
    }
    return files;
  }

  void SetHost(const QString& host) { registry_.WriteString(zozurudez::kSettingsKey, "UpdateServerHost", host); }
  void SetHost(int port) { SetHost(QStringLiteral("127.0.0.1:%1").arg(port)); }
  void Install(const QString& product, const QString& record) {
    registry_.WriteString(zozurudez::kInstalledVersionsKey, product, record);
  }

  zozurudez::TForm1::Options Options() const {
    zozurudez::TForm1::Options options;
    options.registryPath = registry_.Path();
    options.languageId = 1033;
    options.timeouts = {3000, 2000, 2};
    return options;
  }

  // Answers every message box with its first button and keeps what it said. A box lies
  // wholly on the screen, also over the small form at the screen's corner; with
  // VELTRIN_SHOTS set it is saved as a picture named after the test.
  std::vector<Box> boxes_;
  platform::ScopedModalHook answerBoxes_{[this](platform::CDialog& dialog) {
    if (auto* box = dynamic_cast<platform::CMessageBox*>(&dialog)) {
      boxes_.push_back({box->Text(), box->Caption(), box->Style()});
      const QRect frame = box->Widget()->frameGeometry();
      EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frame))
          << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
      if (const QString folder = qEnvironmentVariable("VELTRIN_SHOTS"); !folder.isEmpty()) {
        const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        box->Widget()->grab().save(QDir(folder).filePath("zozurudez-box-" + QString(name).replace('/', '-') + ".png"));
      }
      box->Answer(box->Buttons().front());
    }
  }};

  QTemporaryDir home_;
  platform::Registry registry_{home_.filePath("registry.ini")};
  QString previousFolder_;
  QMap<QString, QByteArray> before_;
};

}  // namespace zozurudez_test
