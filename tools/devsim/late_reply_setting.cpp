/*
 * Reads the late-reply fault from text and counts replies against it. Parse splits the text at the
 * first ':' and checks the bounds of each part. FromEnvironment runs Parse once per process on
 * DEVSIM_LATE_REPLY, and each copy it returns keeps its own reply count.
 */
#include "tools/devsim/late_reply_setting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A whole decimal number in [min, max] from `begin` up to `end`.
bool ParseBoundedNumber(const char* begin, const char* end, long min, long max, int& out) {
  // Empty text or more than nine digits fails, which keeps the value inside a long before the
  // range check. Signs and spaces are refused.
  if (begin == end || end - begin > 9) return false;
  long value = 0;
  for (const char* p = begin; p != end; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
  }
  if (value < min || value > max) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

bool LateReplySetting::Parse(const char* text, LateReplySetting& setting) {
  if (!text) return false;
  const char* end = text + std::strlen(text);
  const char* colon = std::strchr(text, ':');
  int every = 0;
  int lateMs = -1;
  // For example, "5:300" gives every 5 and lateMs 300. "5" leaves lateMs at -1, meaning the
  // family's lateness. "0", ":300" and "5:" all fail.
  if (!ParseBoundedNumber(text, colon ? colon : end, 1, 1'000'000, every)) return false;
  if (colon && !ParseBoundedNumber(colon + 1, end, 0, 600'000, lateMs)) return false;
  setting = LateReplySetting(every, lateMs);
  return true;
}

LateReplySetting LateReplySetting::FromEnvironment() {
  // The static is set up once, on the first call; later calls return copies of it whose count
  // starts at zero.
  static const LateReplySetting setting = [] {
    LateReplySetting s;
    const char* value = std::getenv("DEVSIM_LATE_REPLY");
    // An empty variable counts the same as an unset one.
    if (value && *value && !Parse(value, s)) {
      std::fprintf(stderr, "devsim: DEVSIM_LATE_REPLY=%s is not N or N:MS; no reply is made late\n", value);
      s = LateReplySetting();
    }
    return s;
  }();
  return setting;
}

int LateReplySetting::TakeReply(int familyLateMs) {
  if (every_ <= 0) return 0;
  ++replies_;
  // With every 3, replies 1 and 2 go out on time and reply 3 is late, then replies 6, 9 and so on.
  if (replies_ % static_cast<std::uint64_t>(every_) != 0) return 0;
  return lateMs_ >= 0 ? lateMs_ : familyLateMs;
}
