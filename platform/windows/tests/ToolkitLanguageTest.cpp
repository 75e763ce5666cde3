// The toolkit's own texts in the chosen language: message-box buttons, the file dialogs'
// titles, labels and buttons, the overwrite question; switched back and forth, with the
// caller's own button texts standing over the toolkit's.
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "platform/windows/FileDialog.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/ToolkitLanguage.h"
#include "platform/windows/tests/WindowsFixture.h"

namespace windows_test {
namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kKorean(QLocale::Korean, QLocale::SouthKorea);

class ToolkitLanguageTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetStandardButtonText(IDOK, QString());
    SetStandardButtonText(IDCANCEL, QString());
    SetToolkitLanguage(kEnglish);
  }

  // The button texts of a message box of `style`, as it shows them.
  static QStringList BoxButtons(unsigned style) {
    QStringList texts;
    ScopedModalHook hook([&](CDialog& d) {
      auto& box = dynamic_cast<CMessageBox&>(d);
      for (const int id : box.Buttons()) texts << box.GetDlgItem(id)->GetWindowText();
      box.Answer(box.Buttons().front());
    });
    MessageBox(nullptr, QStringLiteral("text"), QStringLiteral("caption"), style);
    return texts;
  }

  struct DialogTexts {
    QString title;
    QString typeLabel;
    QString cancel;
  };

  // What an open or save dialog shows.
  static DialogTexts FileDialogTexts(bool open) {
    DialogTexts texts;
    ScopedFileDialogHook hook([&](CFileDialog& d) {
      QFileDialog* window = d.Dialog();
      texts.title = window->windowTitle();
      if (auto* label = window->findChild<QLabel*>(QStringLiteral("fileTypeLabel"))) texts.typeLabel = label->text();
      if (auto* box = window->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
        if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) texts.cancel = cancel->text();
      }
      d.Cancel();
    });
    CFileDialog dialog(open, {}, {}, 0, QStringLiteral("VXK Files(*.vxk)|*.vxk||"));
    dialog.DoModal();
    return texts;
  }
};

TEST_F(ToolkitLanguageTest, MessageBoxesAndFileDialogsFollowTheLanguageBackAndForth) {
  struct Case {
    const QLocale* locale;
    QStringList yesNoCancel;
    QStringList retryCancel;
    const char* ok;
    const char* openTitle;
    const char* saveTitle;
    const char* typeLabel;
  };
  const Case english{&kEnglish, {"Yes", "No", "Cancel"}, {"Retry", "Cancel"}, "OK", "Open", "Save As",
                     "Files of type:"};
  const Case korean{&kKorean, {"예", "아니요", "취소"}, {"다시 시도", "취소"}, "확인", "열기", "다른 이름으로 저장",
                    "파일 형식:"};
  for (const Case* c : {&korean, &english, &korean, &english}) {
    SCOPED_TRACE(c->locale->name().toStdString());
    EXPECT_TRUE(SetToolkitLanguage(*c->locale));
    EXPECT_EQ(BoxButtons(MB_YESNOCANCEL), c->yesNoCancel);
    EXPECT_EQ(BoxButtons(MB_RETRYCANCEL), c->retryCancel);
    EXPECT_EQ(BoxButtons(MB_OK), QStringList{QString::fromUtf8(c->ok)});
    const DialogTexts open = FileDialogTexts(true);
    EXPECT_EQ(open.title, QString::fromUtf8(c->openTitle));
    EXPECT_EQ(open.typeLabel, QString::fromUtf8(c->typeLabel));
    EXPECT_EQ(open.cancel, c->yesNoCancel.back());
    EXPECT_EQ(FileDialogTexts(false).title, QString::fromUtf8(c->saveTitle));
  }
}

TEST_F(ToolkitLanguageTest, TheOverwriteQuestionIsInTheLanguage) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("old.vxk"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  SetToolkitLanguage(kKorean);
  QString caption, text;
  QStringList buttons;
  ScopedModalHook boxes([&](CDialog& d) {
    auto& box = dynamic_cast<CMessageBox&>(d);
    caption = box.Caption();
    text = box.Text();
    for (const int id : box.Buttons()) buttons << box.GetDlgItem(id)->GetWindowText();
    box.Answer(IDYES);
  });
  ScopedFileDialogHook hook([&](CFileDialog& d) { d.Answer(path); });
  CFileDialog dialog(false, {}, {}, OFN_OVERWRITEPROMPT, QStringLiteral("VXK Files(*.vxk)|*.vxk||"));
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(caption, QStringLiteral("다른 이름으로 저장"));
  EXPECT_TRUE(text.startsWith(QStringLiteral("old.vxk"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("이미 존재합니다"))) << text.toStdString();
  EXPECT_EQ(buttons, QStringList({QStringLiteral("예"), QStringLiteral("아니요")}));
}

TEST_F(ToolkitLanguageTest, TheCallersButtonTextsStandOverTheToolkits) {
  SetStandardButtonText(IDOK, QStringLiteral("Fine"));
  SetStandardButtonText(IDCANCEL, QStringLiteral("Leave"));
  for (const QLocale* locale : {&kKorean, &kEnglish}) {
    SCOPED_TRACE(locale->name().toStdString());
    SetToolkitLanguage(*locale);  // loaded after the caller's texts, which still stand
    EXPECT_EQ(BoxButtons(MB_OKCANCEL), QStringList({QStringLiteral("Fine"), QStringLiteral("Leave")}));
    EXPECT_EQ(FileDialogTexts(true).cancel, QStringLiteral("Leave"));
  }
  SetToolkitLanguage(kKorean);
  SetStandardButtonText(IDOK, QString());  // the toolkit's own again
  EXPECT_EQ(BoxButtons(MB_OKCANCEL), QStringList({QStringLiteral("확인"), QStringLiteral("Leave")}));
}

TEST_F(ToolkitLanguageTest, ALanguageWithoutTranslationsKeepsEnglish) {
  SetToolkitLanguage(kKorean);
  EXPECT_FALSE(SetToolkitLanguage(QLocale(QLocale::Swahili)));
  EXPECT_EQ(BoxButtons(MB_YESNO), QStringList({QStringLiteral("Yes"), QStringLiteral("No")}));
}

}  // namespace
}  // namespace windows_test
