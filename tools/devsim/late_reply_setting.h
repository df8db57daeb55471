#pragma once

#include <cstdint>

// A test fixture's fault, independent of a model's ModelFaults (a test that
// sets its own faults keeps it): every N-th reply of a model goes out late,
// later than the host's reply wait, so that the host's retry path runs.
// Switched on for every model of a process by the environment:
//   DEVSIM_LATE_REPLY=N      every N-th reply late by the family's lateness
//   DEVSIM_LATE_REPLY=N:MS   every N-th reply late by MS milliseconds
// A model's replies go out in order, so the replies behind a late one wait
// for it.
class LateReplySetting {
 public:
  // The setting of this process, read once from DEVSIM_LATE_REPLY (a value
  // that is not N or N:MS is reported on stderr and leaves it off).
  static LateReplySetting FromEnvironment();
  // Parses N or N:MS; false when `text` is neither.
  static bool Parse(const char* text, LateReplySetting& setting);

  LateReplySetting() = default;
  LateReplySetting(int everyReplies, int lateMs) : every_(everyReplies), lateMs_(lateMs) {}

  bool On() const { return every_ > 0; }
  // Counts a reply going out; the milliseconds it is to be late (0 = on
  // time). `familyLateMs` stands where the setting names no lateness.
  int TakeReply(int familyLateMs);

 private:
  int every_ = 0;
  int lateMs_ = -1;  // -1: the family's lateness
  std::uint64_t replies_ = 0;
};
