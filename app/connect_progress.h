#pragma once

// How far the connect of a device got since its port opened.
//
// A connect goes through its steps in one order: a Brio device answers its
// power-on, the device is found (the single-colour connect poll, the Brio
// finding poll), then its configuration is read step by step. A device that
// fails a step loses the connection and is found again, and starts over
// from the poll: the steps it repeats are not progress. Only a step further
// than every one reached since the port opened is.
class ConnectProgress {
 public:
  enum class Stage { PortOpened = 0, PowerOnAnswered = 1, DeviceFound = 2, Reading = 3 };

  // The port opened: nothing reached yet.
  void PortOpened();
  // The device reached `stage` (within the read: its `step`, counted from
  // the read's start, larger the further the read got). True when that is
  // further than anything reached since the port opened.
  bool Reach(Stage stage, int step = 0);
  // Grows with every advance and every opening: a wait that took it before
  // tells by it whether the connect moved on meanwhile.
  int Advances() const { return advances_; }

 private:
  static long long Position(Stage stage, int step);

  long long furthest_ = 0;
  int advances_ = 0;
};
