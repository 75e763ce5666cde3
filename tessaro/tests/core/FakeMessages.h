/*
 * Installs itself as the library's message service for as long as it lives, notes each message
 * under a mutex and returns a preset answer at once. Its destructor leaves no service set, so a
 * second instance does not hand back to an earlier one.
 */
#pragma once
// A message service that records what the library shows and answers with a set button.
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

#include "platform/DialogCodes.h"
#include "tessaro/core/MessageService.h"

namespace testsupport {

class FakeMessages final : public tessaro::MessageService {
 public:
  struct Shown {
    QString text;
    QString caption;
    unsigned style;
  };

  FakeMessages() { tessaro::SetMessageService(this); }
  ~FakeMessages() override { tessaro::SetMessageService(nullptr); }

  int ShowMessage(const QString& text, const QString& caption, unsigned style) override {
    std::lock_guard lock(mutex_);
    shown_.push_back({text, caption, style});
    return answer_;
  }

  std::vector<Shown> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  // Works on the copy that shown() returns, so the mutex is not held while the list is built.
  QStringList captions() const {
    QStringList list;
    for (const Shown& s : shown()) list << s.caption;
    return list;
  }
  void set_answer(int answer) { answer_ = answer; }

 private:
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
  int answer_ = platform::IDOK;
};

}  // namespace testsupport
