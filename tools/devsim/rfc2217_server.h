#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "tools/devsim/model_server.h"

// Serves a device model as an RFC 2217 access server on 127.0.0.1, one
// client at a time (a second client is accepted and closed at once).
//
// The client's baud rate, DTR, RTS, parity and purges reach the model as
// line changes; its data reaches the model only while the client's baud
// rate is the model's. The model's output is paced at its line rate. When
// the client disconnects, DTR and RTS fall and parity returns to none, as
// when a port is closed; the server then waits for the next client.
//
// Stop closes the connection and the listening socket; Vanish drops the
// connection and accepts no new one.
//
// Like an access server that takes its time to close the serial line, the
// server can keep the port in use for a while after a client left
// (SetBusyAfterClose): a client arriving meanwhile is refused as a second
// one is.
class Rfc2217Server : public ModelServer {
 public:
  explicit Rfc2217Server(std::shared_ptr<DeviceModel> model);
  ~Rfc2217Server() override;

  // Listens on 127.0.0.1:`port` (0 picks a free port) and starts serving.
  // Returns false (with a reason in `error`) when the port cannot be bound.
  bool Start(std::uint16_t port = 0, QString* error = nullptr);

  // The port listened on (valid after Start).
  std::uint16_t Port() const;
  // "rfc2217://127.0.0.1:<port>".
  QString Url() const;
  // Whether a client is connected now.
  bool HasClient() const;
  // How long the port stays in use after a client left (0, the default:
  // free at once). Takes effect from the next client that leaves.
  void SetBusyAfterClose(std::chrono::milliseconds busy);
  // Clients refused so far (while one was connected or the port in use).
  int Refused() const;
  // A new client takes the line from the connected one (which is dropped),
  // as a serial line does when it is opened again: for serving behind an
  // access server of its own. Off by default.
  void SetNewClientTakesOver(bool on);
  // Leaves Nagle's algorithm on for the clients' connections, as many access
  // servers do (ser2net by default): a small segment then waits while one
  // sent before is unacknowledged. Off by default (each answer goes out at
  // once). Takes effect from the next client.
  void SetNagle(bool on);

 private:
  class Connection;
  const char* Listen(std::uint16_t port);
  void Serve() override;
  void CloseTransport() override;

  std::atomic<bool> hasClient_{false};
  std::atomic<std::int64_t> busyAfterCloseMs_{0};
  std::atomic<int> refused_{0};
  std::atomic<bool> newClientTakesOver_{false};
  std::atomic<bool> nagle_{false};
  int listenFd_ = -1;
  std::uint16_t port_ = 0;
};
