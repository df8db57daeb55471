#pragma once

#include <functional>

#include "platform/clock.h"

class TComPort;

// Keeps a late answer from being taken for the answer to a later request.
//
// A request/answer exchange purges the input, writes the request and reads
// the answer within a time-out. An answer that comes after its try timed
// out (an access server on a loaded network, a busy adapter) would sit in
// the input after that purge, and every exchange after it would read the
// answer to the request before its own. The guard counts the answer bytes
// asked for and not yet read; before the input is purged for a new request
// it lets a device that is answering deliver what it still owes.
//
// A device that has sent nothing for a while is not waited for, so a
// device that is gone costs no more time per try than before.
class LateAnswerGuard {
 public:
  // How long after the newest request its answer can still come.
  static constexpr int kLateAnswerMs = 1000;
  // A device counts as answering for this long after the last byte it sent.
  static constexpr int kAnsweringMs = 2000;

  // A request went out that asks for `expected` answer bytes.
  void Sent(int expected);
  // `count` answer bytes were read.
  void Read(int count);
  // Purges both queues of `port` for the next request. While answer bytes
  // are owed by a device that is answering, it first waits (in 1 ms
  // sleeps) until they are all in, their time ran out or `cancelled` says
  // so. A failing port call throws, as the port does.
  void PurgeForRequest(TComPort& port, const std::function<bool()>& cancelled);
  // The port was opened or closed: nothing is owed any more.
  void Reset();
  // Bytes came from the device (read, or found in the input). An exchange
  // that reads the device's bytes itself, without asking for them through
  // Sent, tells it here: the device counts as answering.
  void HeardFrom();

  // Two answers that had to agree did not: one of them was a byte the
  // request did not ask for, and the next answer may be one too.
  void Doubt();
  // Whether the bytes just read are the answer. Once bytes came that no
  // request asked for (a device streaming from its power-up, an answer
  // later than its time), owed bytes were given up or answers disagreed,
  // the line must stay quiet for `quietMs` (the answer's own time) after
  // an answer: a byte more means the bytes read came ahead of the answer.
  // One answer that stands ends the doubt. False when `cancelled` says so.
  bool AnswerStands(TComPort& port, int quietMs, const std::function<bool()>& cancelled);

 private:
  bool Answering(Clock::TimePoint now) const;
  // Waits for the owed bytes; true when they are all in or given up.
  bool Settle(TComPort& port, const std::function<bool()>& cancelled);

  int owed_ = 0;
  Clock::TimePoint lastRequest_{};
  Clock::TimePoint lastAnswer_{};
  bool answered_ = false;
  bool doubt_ = false;
};
