#include "tessaro/setup/ChannelOrder.h"

#include "tessaro/core/DialogFactory.h"

namespace tessaro {

namespace {

ChannelOrderQuestion& Question() {
  static ChannelOrderQuestion question;
  return question;
}

}  // namespace

int AskChannelOrder(int moduleCount, int (&order)[4]) {
  if (const ChannelOrderQuestion& question = Question()) return question(moduleCount, order);
  return kDialogNotCreated;
}

ScopedChannelOrderQuestion::ScopedChannelOrderQuestion(ChannelOrderQuestion question)
    : previous_(std::move(Question())) {
  Question() = std::move(question);
}

ScopedChannelOrderQuestion::~ScopedChannelOrderQuestion() { Question() = std::move(previous_); }

}  // namespace tessaro
