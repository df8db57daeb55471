/*
 * Keeps the first operation noted on the watched thread behind a mutex, so Note on that thread and
 * FirstCall on another do not race.
 */
#include "platform/line_thread_watch.h"

#include <mutex>

namespace {

std::mutex keptMutex;
QString kept;  // guarded by keptMutex

}  // namespace

std::atomic<std::thread::id> LineThreadWatch::watched_{};

void LineThreadWatch::WatchThisThread() {
  {
    std::lock_guard<std::mutex> lock(keptMutex);
    kept.clear();
  }
  watched_.store(std::this_thread::get_id());
}

void LineThreadWatch::Unwatch() { watched_.store(std::thread::id()); }

QString LineThreadWatch::FirstCall() {
  std::lock_guard<std::mutex> lock(keptMutex);
  return kept;
}

void LineThreadWatch::Keep(const char* operation, const QString& line) {
  std::lock_guard<std::mutex> lock(keptMutex);
  // Later calls leave the first one as it is.
  if (!kept.isEmpty()) return;
  kept = QString::fromLatin1(operation);
  if (!line.isEmpty()) kept += QStringLiteral(" on ") + line;
}
