#include "tools/testsupport/ProcessThreads.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <thread>

namespace testsupport {

std::set<qint64> ThreadIds() {
  std::set<qint64> ids;
  const QStringList names =
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& name : names) ids.insert(name.toLongLong());
  return ids;
}

std::vector<qint64> StartedSince(const std::set<qint64>& before) {
  std::vector<qint64> started;
  for (qint64 id : ThreadIds())
    if (!before.count(id)) started.push_back(id);
  return started;
}

size_t WaitForThreadsToEnd(const std::vector<qint64>& ids, size_t atMost, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const std::set<qint64> now = ThreadIds();
    const auto listed =
        static_cast<size_t>(std::count_if(ids.begin(), ids.end(), [&](qint64 id) { return now.count(id) > 0; }));
    if (listed <= atMost || std::chrono::steady_clock::now() >= end) return listed;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace testsupport
