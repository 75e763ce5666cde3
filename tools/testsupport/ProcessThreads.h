#pragma once
// The process's threads as the system lists them, for tests that check nothing is left
// running. A joined thread stays in the list a moment after the join returns (the system
// wakes the joiner before the thread has fully gone), so the checks wait with a deadline.
#include <QtGlobal>

#include <chrono>
#include <set>
#include <vector>

namespace testsupport {

std::set<qint64> ThreadIds();

// The threads that are not in `before`.
std::vector<qint64> StartedSince(const std::set<qint64>& before);

// How many of `ids` are still listed once at most `atMost` are, or the deadline passed.
size_t WaitForThreadsToEnd(const std::vector<qint64>& ids, size_t atMost,
                           std::chrono::milliseconds deadline = std::chrono::seconds(5));

}  // namespace testsupport
