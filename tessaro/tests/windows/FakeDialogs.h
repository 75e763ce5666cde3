#pragma once
// A dialog factory that runs no window: it records what each launcher handed over and
// answers with a set end code, writing the outputs a confirmed dialog would.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/DialogCodes.h"
#include "tessaro/core/DialogFactory.h"

namespace tessaro::test {

// A modeless window that only logs what is done to it ("show 0", "page 1", "relabel 2").
class FakeWindow final : public ModelessWindow {
 public:
  FakeWindow(int kind, QStringList& log) : kind_(kind), log_(log) {}
  bool Exists() const override { return exists_; }
  int Show() override {
    log_ << QStringLiteral("show %1").arg(kind_);
    const int was = visible_ ? 1 : 0;
    visible_ = true;
    return was;
  }
  void SelectPage(int page) override { log_ << QStringLiteral("page %1").arg(page); }
  void ChangeLanguage() override { log_ << QStringLiteral("relabel %1").arg(kind_); }
  void Destroy() override {
    if (exists_) log_ << QStringLiteral("destroy %1").arg(kind_);
    exists_ = false;
  }
  // As when the owner took the window with it.
  void Vanish() { exists_ = false; }

 private:
  int kind_;
  QStringList& log_;
  bool exists_ = true;
  bool visible_ = false;
};

class FakeDialogs final : public DialogFactory {
 public:
  FakeDialogs() { SetDialogFactory(this); }
  ~FakeDialogs() override { SetDialogFactory(nullptr); }

  // The end code of the next dialogs (IDOK, IDCANCEL or kDialogNotCreated).
  int answer = platform::IDOK;
  bool throwing = false;
  QStringList runs;  // which dialogs ran, in order
  QWidget* lastParent = nullptr;

  // What the last dialog of each kind received.
  UpgradeDialogFields upgrade;
  RangeDialogFields range;
  RecordDialogFields record;
  PropertyDialogFields property;
  DragFormulaDialogFields drag;
  PreviewDialogFields preview;
  MessageDialogFields message;
  TitleDialogFields title;
  LanguageDialogFields language;
  ConnectDialogFields connect;

  // The outputs a confirmed dialog writes.
  std::function<void(ConnectDialogFields&)> chooseConnection;
  std::function<void(LanguageDialogFields&)> chooseLanguage;
  // Runs inside the add dialog, as a timer of another window would.
  std::function<void()> duringAdd;
  QString addedName = QStringLiteral("Added");
  // Modeless windows: made when asked for, logged here.
  bool makeWindows = true;
  QStringList windowLog;

  std::unique_ptr<ModelessWindow> CreateModeless(int kind, QWidget*) override {
    if (!makeWindows) return nullptr;
    windowLog << QStringLiteral("create %1").arg(kind);
    return std::make_unique<FakeWindow>(kind, windowLog);
  }

  int RunProjectManager(QWidget* parent) override { return Ran("project", parent); }
  int RunUpgrade(QWidget* parent, UpgradeDialogFields& f) override {
    upgrade = f;
    return Ran("upgrade", parent);
  }
  int RunRange(QWidget* parent, RangeDialogFields& f) override {
    range = f;
    f.Minimum = -5.0f;
    f.Maximum = 50.0f;
    return Ran("range", parent);
  }
  int RunRecord(QWidget* parent, RecordDialogFields& f) override {
    record = f;
    for (int i = 0; i < 5; ++i) f.Flags[i] = 10 + i;
    return Ran("record", parent);
  }
  int RunSave(QWidget* parent, SaveDialogFields& f) override {
    f.Choice = 2;
    return Ran("save", parent);
  }
  int RunProperty(QWidget* parent, PropertyDialogFields& f) override {
    property = f;
    for (int i = 0; i < 7; ++i) f.Properties[i] = 70 + i;
    return Ran("property", parent);
  }
  int RunDragFormula(QWidget* parent, DragFormulaDialogFields& f) override {
    drag = f;
    f.Values[0] = 31;
    f.Values[1] = 32;
    f.Values[2] = 33;
    return Ran("drag", parent);
  }
  int RunPreview(QWidget* parent, PreviewDialogFields& f) override {
    preview = f;
    f.Output = QStringLiteral("previewed");
    return Ran("preview", parent);
  }
  int RunFormulaSel(QWidget* parent, FormulaSelDialogFields& f) override {
    f.Values[0] = 4;
    f.Values[1] = 6;
    f.Texts[0] = QStringLiteral("Linear");
    f.Texts[1] = QStringLiteral("a*x+b");
    return Ran("formula", parent);
  }
  int RunCamera(QWidget* parent) override { return Ran("camera", parent); }
  int RunReplay(QWidget* parent) override { return Ran("replay", parent); }
  int RunMessage(QWidget* parent, MessageDialogFields& f) override {
    message = f;
    return Ran("message", parent);
  }
  int RunTitle(QWidget* parent, TitleDialogFields& f) override {
    title = f;
    f.Title = QStringLiteral("New title");
    return Ran("title", parent);
  }
  int RunLanguage(QWidget* parent, LanguageDialogFields& f) override {
    language = f;
    if (chooseLanguage) chooseLanguage(f);
    return Ran("language", parent);
  }
  int RunAdd(QWidget* parent, AddDialogFields& f) override {
    if (duringAdd) duringAdd();
    f.ExperimentName = addedName;
    return Ran("add", parent);
  }
  int RunConnect(QWidget* parent, ConnectDialogFields& f) override {
    connect = f;
    if (chooseConnection) chooseConnection(f);
    return Ran("connect", parent);
  }

 private:
  int Ran(const char* name, QWidget* parent) {
    if (throwing) throw std::runtime_error("dialog failed");
    runs << QString::fromLatin1(name);
    lastParent = parent;
    return answer;
  }
};

}  // namespace tessaro::test
