// The byte queue gives its bytes back in order across its blocks, and its blocks back to
// the system as it drains.
#include "platform/ByteQueue.h"

#include <deque>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::ByteQueue;
constexpr std::size_t kBlock = ByteQueue::kBlockBytes;

struct Step {
  std::size_t push;  // bytes pushed, then
  std::size_t take;  // bytes taken (at most what is queued)
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(ByteQueue, GivesEveryByteInOrderAndKeepsAtMostTwoBlocksOnceDrained) {
  const Case cases[] = {
      {"a few bytes", {{3, 2}, {5, 6}}},
      {"one block exactly", {{kBlock, kBlock}}},
      {"across one boundary", {{kBlock - 1, 0}, {2, 3}, {0, 0}}},
      {"many blocks, then all", {{5 * kBlock + 17, 0}, {0, 5 * kBlock + 17}}},
      {"taken while growing", {{3 * kBlock, kBlock / 2}, {2 * kBlock, 4 * kBlock}, {kBlock, 2 * kBlock}}},
      {"emptied mid-block, then again", {{100, 100}, {kBlock, kBlock}, {kBlock - 100, kBlock - 100}}},
      {"left partly full", {{2 * kBlock + 5, kBlock}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteQueue queue;
    std::deque<unsigned char> model;
    unsigned next = 0;
    for (const Step& s : c.steps) {
      std::vector<unsigned char> bytes(s.push);
      for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(next * 7 + next / 251);
        ++next;
      }
      queue.Push(bytes.data(), bytes.size());
      model.insert(model.end(), bytes.begin(), bytes.end());
      ASSERT_EQ(queue.size(), model.size());
      for (std::size_t i = 0; i < s.take && !model.empty(); ++i) {
        ASSERT_EQ(queue.Front(), model.front()) << "byte " << i;
        queue.Pop();
        model.pop_front();
      }
      ASSERT_EQ(queue.size(), model.size());
      EXPECT_EQ(queue.empty(), model.empty());
      // Whole blocks for what is queued, one kept beside them, and one the filling may be in.
      EXPECT_LE(queue.MappedBytes(), (model.size() / kBlock + 3) * kBlock);
    }
    while (!model.empty()) {
      ASSERT_EQ(queue.Front(), model.front());
      queue.Pop();
      model.pop_front();
    }
    EXPECT_TRUE(queue.empty());
    EXPECT_LE(queue.MappedBytes(), 2 * kBlock);
    // Emptied, it takes bytes again from the start.
    const unsigned char again[] = {1, 2, 3};
    queue.Push(again, 3);
    EXPECT_EQ(queue.Front(), 1);
    queue.Clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_LE(queue.MappedBytes(), kBlock);
    queue.Pop();  // on an empty queue: nothing
    EXPECT_EQ(queue.size(), 0u);
  }
}

}  // namespace
