// An edit's text limit holds against every way text comes in: keys of any character
// (pairs, format characters, private-use characters), input-method commits and drops, in
// one-line and multi-line edits alike. Keys that insert nothing still work at the limit.
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>

#include "platform/windows/Edit.h"
#include "platform/windows/tests/WindowsFixture.h"

namespace windows_test {
namespace {

using K = ControlKind;

// These ids also serve as the test parameters, choosing which of the two edits a run works on.
enum Id { kLine = 1001, kText };
// Counted in UTF-16 code units, so a pair uses up two of the ten.
constexpr int kLimit = 10;

const DialogTemplate kEdits{
    1200,
    "Limits",
    {0, 0, 200, 90},
    WS_POPUP | WS_CAPTION | WS_VISIBLE,
    {
        {kLine, K::Edit, {5, 5, 150, 12}},
        {kText, K::Edit, {5, 22, 150, 60}, "", ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL},
    }};

const QString kPair = QStringLiteral("\U0001F600");  // two code units
const QString kJoiner = QString(QChar(0x200D));       // invisible, one unit
const QString kPrivate = QString(QChar(0xE000));

QString Letters(int n) { return QString(n, QLatin1Char('a')); }

// The text travels apart from the key code, and the default code is unknown, so the edit has to
// judge the key by its text. This also allows a pair to arrive in one press. sendEvent returns
// after delivery, so the events can live on the stack.
void TypeKey(QWidget* w, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             int key = Qt::Key_unknown) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(w, &release);
}

// Sends finished text with no composition before it, so nothing passes through a key event.
void Commit(QWidget* w, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(w, &commit);
}

// A multi-line edit takes drops on its viewport, a one-line edit on the widget itself. Enter and
// move come before the drop, as in a real drag. The events only point to the mime data, which
// therefore has to outlive all three.
void Drop(QWidget* w, const QString& text) {
  auto* area = qobject_cast<QAbstractScrollArea*>(w);
  QWidget* target = area != nullptr ? area->viewport() : w;
  QMimeData data;
  data.setText(text);
  // At the end of the text, where the cursor stands.
  const QPoint at(target->width() - 2, target->height() - 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

class EditLimit : public ::testing::TestWithParam<int> {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may use edit without
  // checking it. The dialog is activated because the edits need the focus for keys.
  void SetUp() override {
    ASSERT_TRUE(dialog.Create());
    ShowAndActivate(dialog);
    edit = dialog.GetDlgItem<CEdit>(GetParam());
    ASSERT_NE(edit, nullptr);
    edit->SetLimitText(kLimit);
  }
  // The edit holding `text` with the cursor at its end and the focus.
  void Fill(const QString& text) {
    edit->SetWindowText(text);
    QWidget* w = edit->Widget();
    w->setFocus();
    // Just one of the two casts succeeds, depending on the kind of edit. The cursor goes to the
    // end so that new text is appended, as the expected strings assume.
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->end(false);
    if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) multi->moveCursor(QTextCursor::End);
  }
  QString Text() const { return edit->GetWindowText(); }

  RecordingDialog dialog{kEdits};
  CEdit* edit = nullptr;
};

// A key's text is taken whole or not at all. With 9 letters a pair would make 11 units and is
// refused, leaving the 9; with 8 it makes exactly 10 and goes in.
TEST_P(EditLimit, KeysOfEveryKindOfCharacterStopAtTheLimit) {
  struct Case {
    const char* what;
    int before;
    QString typed;
    bool taken;
  };
  const Case cases[] = {
      {"a pair with room for one unit", kLimit - 1, kPair, false},
      {"a pair with room for two", kLimit - 2, kPair, true},
      {"a format character at the limit", kLimit, kJoiner, false},
      {"a format character with room", kLimit - 1, kJoiner, true},
      {"a private-use character at the limit", kLimit, kPrivate, false},
      {"a letter at the limit", kLimit, QStringLiteral("x"), false},
      {"a letter with room", kLimit - 1, QStringLiteral("x"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(Letters(c.before));
    TypeKey(edit->Widget(), c.typed);
    EXPECT_EQ(Text(), Letters(c.before) + (c.taken ? c.typed : QString()));
    EXPECT_LE(CEdit::LimitLength(Text()), kLimit);
  }
}

// Being full must not block keys that shorten or replace. The selected text has to be discounted:
// replacing all 10 letters with a pair leaves 2 units, well under the limit.
TEST_P(EditLimit, KeysThatInsertNothingStillWorkAtTheLimit) {
  Fill(Letters(kLimit));
  QTest::keyClick(edit->Widget(), Qt::Key_Backspace);
  EXPECT_EQ(Text(), Letters(kLimit - 1));
  Fill(Letters(kLimit));
  // Select all, then a key replaces the whole text.
  QTest::keyClick(edit->Widget(), Qt::Key_A, Qt::ControlModifier);
  TypeKey(edit->Widget(), kPair);
  EXPECT_EQ(Text(), kPair);
}

// Unlike a key, a commit keeps the part that fits. With 7 letters, 3 units are free and "x", a
// pair and "y" need 4, so only "y" is lost. With 8 letters, 2 are free, and a cut after two units
// would split the pair, so only "x" stays.
TEST_P(EditLimit, InputMethodCommitsAreCutNeverInsideAPair) {
  struct Case {
    int before;
    QString committed;
    QString kept;
  };
  const Case cases[] = {
      {kLimit - 1, kPair, QString()},
      {kLimit - 2, QStringLiteral("x") + kPair, QStringLiteral("x")},
      {kLimit - 3, QStringLiteral("x") + kPair + QStringLiteral("y"), QStringLiteral("x") + kPair},
      {kLimit - 1, kJoiner + kJoiner, kJoiner},
      {kLimit, QStringLiteral("x"), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Fill(Letters(c.before));
    Commit(edit->Widget(), c.committed);
    EXPECT_EQ(Text(), Letters(c.before) + c.kept);
  }
}

TEST_P(EditLimit, DropsAreCutNeverInsideAPair) {
  Fill(Letters(kLimit - 3));
  // Five units meet room for three: "x" and the first pair fill it exactly, and the second pair is
  // dropped whole.
  Drop(edit->Widget(), QStringLiteral("x") + kPair + kPair);
  EXPECT_EQ(Text(), Letters(kLimit - 3) + QStringLiteral("x") + kPair);
}

INSTANTIATE_TEST_SUITE_P(OneLineAndMultiLine, EditLimit, ::testing::Values(int{kLine}, int{kText}),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // The name becomes part of the test's name, so a failure shows which
                           // edit it came from.
                           return info.param == kLine ? std::string("OneLine") : std::string("MultiLine");
                         });

}  // namespace
}  // namespace windows_test
