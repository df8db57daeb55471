#pragma once

#include <QTimer>
#include <functional>

// The one reconnect the main window has waiting. It runs after a pause (a
// port just let go settles before it is opened again), and never while a
// dialog that tests ports itself is open: such a dialog holds it back, and
// what it kept runs after the pause once the last hold has ended. Arming
// again replaces what was waiting; dropping it leaves nothing to run.
class TPendingReconnect {
 public:
  TPendingReconnect();
  TPendingReconnect(const TPendingReconnect&) = delete;
  TPendingReconnect& operator=(const TPendingReconnect&) = delete;

  void Arm(int pauseMs, std::function<void()> reconnect);
  void Drop();
  // Something waits to run (counting down, or held back).
  bool Armed() const { return static_cast<bool>(reconnect_); }

  void Hold();
  void Release();
  bool Held() const { return holds_ > 0; }

  // Holds the reconnect for its own lifetime (a dialog's show).
  class THold {
   public:
    explicit THold(TPendingReconnect& pending) : pending_(pending) { pending_.Hold(); }
    ~THold() { pending_.Release(); }
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;

   private:
    TPendingReconnect& pending_;
  };

 private:
  void Run();

  QTimer timer_;
  std::function<void()> reconnect_;
  int pauseMs_ = 0;
  int holds_ = 0;
};
