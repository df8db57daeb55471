#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

class QTimer;

// Reads the emissivity switches of a device every interval while it runs:
// one read at a time (a tick that finds a read outstanding starts none),
// nothing once stopped. A read's result reaches OnReading only when the
// poller is still running the run that started it; a result that arrives
// after Stop (the dialog closed) is dropped. A read still outstanding when
// a new run starts keeps the new run from starting another until it is
// over, so the device never has two reads to answer.
class EmissivitySwitchPoller : public QObject {
  Q_OBJECT

 public:
  static constexpr int kIntervalMs = 500;

  // Starts one read; `done` runs later on the GUI thread with the switch
  // byte, or std::nullopt when the read failed.
  using TDone = std::function<void(std::optional<std::uint8_t>)>;
  using TStartRead = std::function<void(TDone done)>;

  explicit EmissivitySwitchPoller(QObject* parent = nullptr, int intervalMs = kIntervalMs);

  // The read to start at each tick (unset: no reads).
  TStartRead StartRead;
  // A reading of a running poller: the switch byte, or nothing after a
  // failed read.
  std::function<void(std::optional<std::uint8_t>)> OnReading;

  void Start();
  void Stop();
  bool IsRunning() const;
  bool ReadOutstanding() const { return outstanding_; }
  int Interval() const;

 private:
  void Tick();
  void Finished(unsigned run, std::optional<std::uint8_t> reading);

  QTimer* timer_;
  bool outstanding_ = false;
  // Counts the runs: a result belongs to the run it was started in.
  unsigned run_ = 0;
};
