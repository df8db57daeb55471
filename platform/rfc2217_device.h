#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/fd_serial_device.h"
#include "platform/telnet_stream_parser.h"

// A serial line on a network serial server, spoken to as a client of the
// Telnet COM port control option (RFC 2217) over TCP. Path form
// "rfc2217://host:port".
//
// Line settings, modem lines and purges go to the server as COM port
// commands; nothing waits for the server's acknowledgement, since some
// servers leave a request unanswered (a DTR request on a line without modem
// signals). An input purge cannot reach the bytes already on their way over
// the connection: the data the server sent before it answers the purge are
// held back and dropped with its answer, as a local purge would have dropped
// them (see DoPurge); when some answer has been due for 2 s on end,
// nothing is held back any more for the rest of the connection. What
// arrives is acknowledged at once, so a server that leaves Nagle's
// algorithm on does not hold a reply back for the delayed acknowledgement.
// Like the tty backend, one I/O thread per open device reads the
// connection into the shared input queue and time-out engine; a connection
// closed by the server is a hang-up.
class Rfc2217Device : public FdSerialDevice {
 public:
  static constexpr const char* kScheme = "rfc2217://";

  Rfc2217Device();
  ~Rfc2217Device() override;

  // Splits "rfc2217://host:port" (host may be "[v6 address]"); false when
  // the path is not of that form.
  static bool ParsePath(const QString& path, QString& host, int& port);

  // Whether the server agreed to the COM port option (for diagnostics).
  bool ServerAcceptedComPort() const { return comPortAccepted_; }
  // Baud rate last confirmed by the server, 0 when none was.
  int ConfirmedBaudRate() const { return confirmedBaud_; }
  // Answers the server gave to COM port commands so far in this open.
  std::uint64_t Acknowledgements() const { return acknowledgements_; }

 protected:
  int DoOpen(const QString& path) override;
  int DoConfigure(const SerialLineSettings& settings) override;
  int DoOutputCount(int& count) override;
  int DoModemStatus(std::uint32_t& status) override;
  int DoPurge(std::uint32_t flags) override;
  int DoSetDtr(bool on) override;
  int DoSetRts(bool on) override;

 private:
  // Notifications the server sent are handled ahead of the data.
  Arrival TakeArrived(std::uint32_t& events) override;
  void Run() override;
  int WriteAvailable(std::span<const std::uint8_t> data, std::size_t& done) override;
  bool OutputWaiting() override;
  int ReleaseLine() override;
  void HandleCommand(const TelnetStreamParser::Command& command, std::uint32_t& events);
  void HandleComPort(const std::vector<std::uint8_t>& payload, std::uint32_t& events);
  // Queues telnet bytes for the server and sends what the socket takes now.
  void SendWire(const std::vector<std::uint8_t>& bytes);
  // Sends as much of the queued bytes as the socket takes; call locked.
  bool FlushLocked();
  void SendComPort(std::uint8_t command, std::span<const std::uint8_t> value);
  void Negotiate(const TelnetStreamParser::Command& command);
  void HangUp();
  // Places received data behind the purges answered in `commands`: data
  // the server sent before its answer to an input purge are dropped, data
  // while an answer is still due are held back. Call with rxMutex_ held.
  void PlaceReceived(std::vector<std::uint8_t>& data,
                     const std::vector<TelnetStreamParser::Command>& commands, std::uint64_t generation,
                     std::uint32_t& events);
  // Some purge answer has been due for too long: one is not coming. The
  // held data go to the queue, and later purges of this open wait for no
  // answer. Decided only with the socket read empty. Call with rxMutex_
  // held. True when data went to the queue.
  bool ReleaseOverdueHold(std::uint64_t generation, std::uint32_t& events);
  // Milliseconds until a due purge answer is overdue; -1 when none is due.
  int HoldTimeoutMs();

  std::mutex wireMutex_;
  std::vector<std::uint8_t> wire_;  // escaped bytes not yet taken by the socket
  bool wireBroken_ = false;

  // Option negotiation state per option (No, WantYes, Yes), touched by
  // the I/O thread after Open.
  enum class OptionState : std::uint8_t { No, WantYes, Yes };
  std::mutex optionMutex_;
  std::condition_variable optionChanged_;
  OptionState us_[256] = {};
  OptionState him_[256] = {};
  bool comPortAnswered_ = false;
  bool serverNotified_ = false;
  bool connectionLost_ = false;
  std::atomic<bool> comPortAccepted_{false};
  std::atomic<int> confirmedBaud_{0};
  std::atomic<std::uint64_t> acknowledgements_{0};

  // Under rxMutex_: how many input purges have no answer yet, and since
  // when that number has not been 0; the data received meanwhile; and
  // whether purges of this open are answered at all. An answer carries no
  // more than the purge's value, so it is taken for the oldest purge due:
  // after one answer is lost, each later one is taken for the purge before
  // its own, and the number stays above 0 however the answers go on. A
  // server that merges two purges into one answer leaves it the same way.
  int purgesDue_ = 0;
  std::chrono::steady_clock::time_point dueSince_;
  std::vector<std::uint8_t> held_;
  bool purgesAnswered_ = true;

  TelnetStreamParser parser_;
  std::atomic<std::uint32_t> modemStatus_{0};
};
