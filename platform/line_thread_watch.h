#pragma once

#include <QString>
#include <atomic>
#include <thread>

// Which thread works a serial line. Every call on a line (open, close,
// settings, reads, writes, counts, purges, modem lines) and every sleep of a
// driver between two exchanges is noted here with its thread; while one
// thread is watched, the first such call made on that thread is kept.
//
// A test watches the GUI thread this way: a call on a line there is a pause
// of the window whatever its length, so the check does not depend on how
// long the call took or on how busy the machine was. Unwatched, a note costs
// one relaxed atomic load.
class LineThreadWatch {
 public:
  // Notes `operation` ("Read") on the line `line` (its path; empty for a
  // driver's sleep) by the calling thread.
  static void Note(const char* operation, const QString& line) {
    const std::thread::id watched = watched_.load(std::memory_order_relaxed);
    if (watched != std::thread::id() && watched == std::this_thread::get_id()) Keep(operation, line);
  }

  // Watches the calling thread from now on, with nothing kept yet.
  static void WatchThisThread();
  // Watches no thread any more; what was kept stays until the next watch.
  static void Unwatch();
  // The first call on the watched thread since it was watched, as
  // "Read on /dev/pts/3", or empty when there was none.
  static QString FirstCall();

 private:
  static void Keep(const char* operation, const QString& line);

  static std::atomic<std::thread::id> watched_;
};
