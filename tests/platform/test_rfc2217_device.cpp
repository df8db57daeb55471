#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "line_settings_at_baud.h"
#include "platform/pty_pair.h"
#include "platform/rfc2217_device.h"
#include "platform/telnet_protocol.h"
#include "platform/telnet_stream_parser.h"
#include "tests/support/scoped_event_callback.h"
#include "tests/support/ser2net_proxy.h"
#include "tests/support/wait_for.h"

namespace {

using test_support::WaitFor;

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

Bytes AllBytes() {
  Bytes b(256);
  for (int i = 0; i < 256; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  return b;
}

Bytes ReadExactly(SerialDevice& device, int n, Ms timeout = Ms(3000)) {
  SerialTimeouts t;
  t.readInterval = 0;
  t.readTotalConstant = static_cast<std::uint32_t>(timeout.count());
  device.SetTimeouts(t);
  Bytes buffer(static_cast<std::size_t>(n));
  int got = 0;
  EXPECT_EQ(device.Read(buffer, got), SerialStatus::Ok);
  buffer.resize(static_cast<std::size_t>(got));
  return buffer;
}

// A listening TCP socket on a free loopback port.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { Close(); }
  int Port() const { return port_; }
  int Accept(Ms timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

QString PathFor(int port) { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port); }

// Opens `device` on a scripted server that takes up the COM port option
// and, when it `answersCommands`, confirms a baud rate, as a server that
// answers its commands does. Returns the server's end of the connection
// (-1 on failure, with the test's assertion already failed).
int OpenOnScriptedServer(Listener& listener, Rfc2217Device& device, bool answersCommands) {
  std::atomic<int> server{-1};
  std::thread accepter([&] { server = listener.Accept(Ms(3000)); });
  const int opened = device.Open(PathFor(listener.Port()));
  accepter.join();
  EXPECT_EQ(opened, SerialStatus::Ok);
  EXPECT_GE(server.load(), 0);
  const int s = server.load();
  if (opened != SerialStatus::Ok || s < 0) {
    if (s >= 0) ::close(s);
    return -1;
  }
  Bytes hello;
  Telnet::AppendNegotiation(hello, Telnet::DO, Telnet::OptComPort);
  if (answersCommands) {
    const std::uint8_t baud[] = {Telnet::ServerOffset + Telnet::CpSetBaudRate, 0x00, 0x00, 0x25, 0x80};
    Telnet::AppendSubnegotiation(hello, Telnet::OptComPort, baud);
  }
  const bool sent = ::send(s, hello.data(), hello.size(), 0) == static_cast<ssize_t>(hello.size());
  EXPECT_TRUE(sent);
  const bool accepted = sent && WaitFor([&] { return device.ServerAcceptedComPort(); });
  EXPECT_TRUE(accepted);
  const bool acknowledged =
      !answersCommands || (accepted && WaitFor([&] { return device.Acknowledgements() > 0; }));
  EXPECT_TRUE(acknowledged);
  if (!accepted || !acknowledged) {
    ::close(s);
    return -1;
  }
  return s;
}

// The device's reply to the request {0xC0, n}.
Bytes ReplyTo(std::uint8_t n) { return {0x8C, n, static_cast<std::uint8_t>(~n)}; }

// The server's end of a connection opened by OpenOnScriptedServer, with a
// device behind it that answers each request {0xC0, n} at once with
// ReplyTo(n). The server answers the k-th input purge of the connection
// (counted from 1) when `answersPurge(k)`, in stream order with the data
// around it, as a server that reads its connection in order does; other
// commands go unanswered.
class ScriptedLine {
 public:
  ScriptedLine(int s, std::function<bool(int)> answersPurge)
      : s_(s), answersPurge_(std::move(answersPurge)), thread_([this] { Serve(); }) {}
  ~ScriptedLine() {
    serving_ = false;
    thread_.join();
  }

  // When the server took the first purge it left unanswered.
  std::optional<SteadyClock::time_point> FirstUnanswered() {
    std::lock_guard lock(mutex_);
    return firstUnanswered_;
  }

 private:
  void Serve() {
    TelnetStreamParser parser;
    Bytes data;
    std::vector<TelnetStreamParser::Command> commands;
    int purges = 0;
    while (serving_) {
      pollfd p{s_, POLLIN, 0};
      if (::poll(&p, 1, 20) != 1) continue;
      std::uint8_t buf[1024];
      const ssize_t n = ::recv(s_, buf, sizeof buf, 0);
      if (n <= 0) return;
      parser.Feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)), data, commands);
      Bytes out;
      std::size_t done = 0;
      auto answerRequests = [&](std::size_t upTo) {
        for (; done + 2 <= upTo; done += 2) Telnet::AppendEscaped(out, ReplyTo(data[done + 1]));
      };
      for (const auto& c : commands) {
        answerRequests(c.dataBefore);
        if (c.kind != TelnetStreamParser::Command::Kind::Subnegotiation || c.option != Telnet::OptComPort ||
            c.payload.size() < 2 || c.payload[0] != Telnet::CpPurgeData ||
            c.payload[1] == Telnet::PurgeTransmit)
          continue;
        if (answersPurge_(++purges)) {
          const std::uint8_t answer[] = {Telnet::ServerOffset + Telnet::CpPurgeData, c.payload[1]};
          Telnet::AppendSubnegotiation(out, Telnet::OptComPort, answer);
        } else {
          std::lock_guard lock(mutex_);
          if (!firstUnanswered_) firstUnanswered_ = SteadyClock::now();
        }
      }
      commands.clear();
      answerRequests(data.size());
      data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(done));
      if (!out.empty()) ::send(s_, out.data(), out.size(), MSG_NOSIGNAL);
    }
  }

  const int s_;
  const std::function<bool(int)> answersPurge_;
  std::atomic<bool> serving_{true};
  std::mutex mutex_;
  std::optional<SteadyClock::time_point> firstUnanswered_;
  std::thread thread_;
};

TEST(Rfc2217Device, ParsesPaths) {
  struct Case {
    const char* path;
    bool ok;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"rfc2217://localhost:2217", true, "localhost", 2217},
      {"RFC2217://10.0.0.5:4001/", true, "10.0.0.5", 4001},
      {"rfc2217://[::1]:7000", true, "::1", 7000},
      {"rfc2217://host", false, "", 0},
      {"rfc2217://:80", false, "", 0},
      {"rfc2217://host:0", false, "", 0},
      {"rfc2217://host:70000", false, "", 0},
      {"rfc2217://host:12ab", false, "", 0},
      {"/dev/ttyS0", false, "", 0},
  };
  for (const Case& c : cases) {
    QString host;
    int port = 0;
    EXPECT_EQ(Rfc2217Device::ParsePath(QString::fromLatin1(c.path), host, port), c.ok) << c.path;
    if (c.ok) {
      EXPECT_EQ(host, QString::fromLatin1(c.host));
      EXPECT_EQ(port, c.port);
    }
  }
}

TEST(Rfc2217Device, RefusedConnectionIsNotFound) {
  int port;
  {
    Listener l;
    port = l.Port();
  }  // closed again: nobody listens there
  Rfc2217Device device;
  EXPECT_EQ(device.Open(PathFor(port)), SerialStatus::NotFound);
  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(device.Open(QStringLiteral("rfc2217://nonsense")), SerialStatus::NotFound);
}

// A scripted server: checks what the client negotiates and sends it
// notifications that only a network port produces.
TEST(Rfc2217Device, ScriptedServerNotificationsAndNegotiation) {
  Listener listener;
  Rfc2217Device device;
  std::mutex mutex;
  std::uint32_t seen = 0;
  int hangUps = 0;
  device.SetEventMask(SerialEvent::RxChar | SerialEvent::Cts | SerialEvent::Err | SerialEvent::Break);
  const test_support::ScopedEventCallback watch(device, [&](std::uint32_t bits) {
    std::lock_guard lock(mutex);
    seen |= bits;
    if (bits & SerialEvent::HangUp) ++hangUps;
  });

  Bytes fromClient;
  std::vector<TelnetStreamParser::Command> commands;
  std::atomic<int> server{-1};
  std::thread accepter([&] { server = listener.Accept(Ms(3000)); });
  ASSERT_EQ(device.Open(PathFor(listener.Port())), SerialStatus::Ok);  // no answer: goes on after a bound
  accepter.join();
  ASSERT_GE(server.load(), 0);
  const int s = server.load();

  Bytes script;
  Telnet::AppendNegotiation(script, Telnet::DO, Telnet::OptComPort);
  Telnet::AppendNegotiation(script, Telnet::WILL, Telnet::OptEcho);  // declined by the client
  const std::uint8_t modem[] = {Telnet::ServerOffset + Telnet::CpNotifyModemState,
                                Telnet::ModemDeltaCts | Telnet::ModemCts | Telnet::ModemDsr};
  Telnet::AppendSubnegotiation(script, Telnet::OptComPort, modem);
  const std::uint8_t line[] = {Telnet::ServerOffset + Telnet::CpNotifyLineState, Telnet::LineParity};
  Telnet::AppendSubnegotiation(script, Telnet::OptComPort, line);
  const Bytes payload{'a', 0xFF, 'b'};
  Telnet::AppendEscaped(script, payload);
  ASSERT_EQ(::send(s, script.data(), script.size(), 0), static_cast<ssize_t>(script.size()));

  EXPECT_EQ(ReadExactly(device, 3), payload);
  ASSERT_TRUE(WaitFor([&] { return device.ServerAcceptedComPort(); }));
  std::uint32_t status = 0;
  device.ModemStatus(status);
  EXPECT_EQ(status, SerialModem::Cts | SerialModem::Dsr);
  std::uint32_t errors = 0;
  device.CommErrors(errors);
  EXPECT_EQ(errors, SerialLineError::RxParity);
  EXPECT_TRUE(WaitFor([&] {
    std::lock_guard lock(mutex);
    return seen == (SerialEvent::RxChar | SerialEvent::Cts | SerialEvent::Err);
  }));

  SerialLineSettings settings = Line(57600);
  settings.parity = SerialLineSettings::Parity::Even;
  ASSERT_EQ(device.Configure(settings), SerialStatus::Ok);
  ASSERT_EQ(device.Purge(SerialPurge::RxClear | SerialPurge::TxClear), SerialStatus::Ok);
  const Bytes data{0x10, 0xFF, 0x20};
  int written = 0;
  ASSERT_EQ(device.Write(data, written), SerialStatus::Ok);

  // Collect what the client sent until the escaped data bytes came.
  TelnetStreamParser parser;
  auto received = [&] {
    std::uint8_t buf[1024];
    const ssize_t n = ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0)
      parser.Feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)), fromClient, commands);
    return fromClient == data;
  };
  ASSERT_TRUE(WaitFor(received));
  auto has = [&](TelnetStreamParser::Command::Kind kind, std::uint8_t option, const Bytes& payload) {
    for (const auto& c : commands) {
      if (c.kind == kind && c.option == option && c.payload == payload) return true;
    }
    return false;
  };
  using Kind = TelnetStreamParser::Command::Kind;
  EXPECT_TRUE(has(Kind::Will, Telnet::OptComPort, {}));
  EXPECT_TRUE(has(Kind::Will, Telnet::OptBinary, {}));
  EXPECT_TRUE(has(Kind::Do, Telnet::OptBinary, {}));
  EXPECT_TRUE(has(Kind::Dont, Telnet::OptEcho, {}));
  EXPECT_TRUE(has(Kind::Subnegotiation, Telnet::OptComPort, {Telnet::CpSetBaudRate, 0x00, 0x00, 0xE1, 0x00}));
  EXPECT_TRUE(has(Kind::Subnegotiation, Telnet::OptComPort, {Telnet::CpSetParity, Telnet::ParityEven}));
  EXPECT_TRUE(has(Kind::Subnegotiation, Telnet::OptComPort, {Telnet::CpSetDataSize, 8}));
  EXPECT_TRUE(has(Kind::Subnegotiation, Telnet::OptComPort, {Telnet::CpSetStopSize, Telnet::StopOne}));
  EXPECT_TRUE(has(Kind::Subnegotiation, Telnet::OptComPort, {Telnet::CpSetControl, Telnet::ControlDtrOff}));
  EXPECT_TRUE(has(Kind::Subnegotiation, Telnet::OptComPort, {Telnet::CpPurgeData, Telnet::PurgeBoth}));

  // The server goes away: one hang-up, then transfers fail.
  ::close(s);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard lock(mutex);
    return hangUps == 1;
  }));
  Bytes buffer(4);
  int n = 0;
  EXPECT_EQ(device.Read(buffer, n), SerialStatus::BadCommand);
  EXPECT_EQ(device.Write(buffer, n), SerialStatus::BadCommand);
  // No wait for the server or for a writer (those take seconds).
  const auto start = SteadyClock::now();
  EXPECT_EQ(device.Close(), SerialStatus::Ok);
  EXPECT_LT(SteadyClock::now() - start, Ms(1900));
  std::lock_guard lock(mutex);
  EXPECT_EQ(hangUps, 1);
}

// Bytes the server sent before it read an input purge reach the client
// after the purge has cleared its queue. They are read no more than bytes
// a local purge dropped: the server answers the purge behind them, and
// what came before that answer is dropped. A server that answers no purge
// loses the client nothing: its bytes come after a bounded wait.
TEST(Rfc2217Device, BytesOnTheirWayAtAPurgeAreDropped) {
  struct Case {
    const char* what;
    bool answersCommands;  // the server answers the baud rate request
    int purges;
    std::vector<Bytes> sends;  // each one send() of the server, after the purges
    Bytes expected;            // what the client reads
    bool late;                 // comes only after the wait for the answer
    Ms pause = Ms(20);         // between one send and the next
  };
  auto answer = [](std::uint8_t value) {
    Bytes b;
    const std::uint8_t payload[] = {Telnet::ServerOffset + Telnet::CpPurgeData, value};
    Telnet::AppendSubnegotiation(b, Telnet::OptComPort, payload);
    return b;
  };
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const Bytes stale{0xAA, 0xAA, 0x0D, 0xBA};
  const Bytes fresh{0x8C, 0x01};
  const Bytes both = answer(Telnet::PurgeBoth);
  const Bytes head(both.begin(), both.begin() + 3);
  const Bytes tail(both.begin() + 3, both.end());
  const Case cases[] = {
      {"stale, answer, fresh, one send each", true, 1, {stale, both, fresh}, fresh, false},
      {"all in one send", true, 1, {join({stale, answer(Telnet::PurgeReceive), fresh})}, fresh, false},
      {"answer split across sends", true, 1, {join({stale, head}), join({tail, fresh})}, fresh, false},
      {"two purges", true, 2, {join({stale, both, Bytes{0x55}, both, fresh})}, fresh, false},
      {"a transmit purge's answer ends nothing",
       true,
       1,
       {join({stale, answer(Telnet::PurgeTransmit)}), join({Bytes{0x66}, both, fresh})},
       fresh,
       false},
      {"no answer to the purge", true, 1, {join({stale, fresh})}, join({stale, fresh}), true},
      {"a server that answers nothing", false, 1, {join({stale, fresh})}, join({stale, fresh}), false},
      {"an answer 1.2 s late", true, 1, {stale, join({both, fresh})}, fresh, false, Ms(1200)},
      // One answer fewer: what came before it is dropped, the rest waits.
      {"two purges merged into one answer", true, 2, {join({stale, both, fresh})}, fresh, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Listener listener;
    Rfc2217Device device;
    const int s = OpenOnScriptedServer(listener, device, c.answersCommands);
    ASSERT_GE(s, 0);

    for (int i = 0; i < c.purges; ++i) {
      ASSERT_EQ(device.Purge(SerialPurge::RxClear | SerialPurge::TxClear), SerialStatus::Ok);
    }
    const auto start = SteadyClock::now();
    for (const Bytes& send : c.sends) {
      if (&send != &c.sends.front()) std::this_thread::sleep_for(c.pause);
      ASSERT_EQ(::send(s, send.data(), send.size(), 0), static_cast<ssize_t>(send.size()));
    }
    EXPECT_EQ(ReadExactly(device, static_cast<int>(c.expected.size()), Ms(5000)), c.expected);
    if (c.late) {
      EXPECT_GE(SteadyClock::now() - start, Ms(1500));
    }
    // Nothing more is on its way.
    std::this_thread::sleep_for(Ms(50));
    int left = -1;
    device.InputCount(left);
    EXPECT_EQ(left, 0);
    if (c.late) {
      // Purges of this open wait for no answer any more.
      ASSERT_EQ(device.Purge(SerialPurge::RxClear), SerialStatus::Ok);
      ASSERT_EQ(::send(s, fresh.data(), fresh.size(), 0), static_cast<ssize_t>(fresh.size()));
      EXPECT_EQ(ReadExactly(device, 2, Ms(1000)), fresh);
    }
    device.Close();
    ::close(s);
  }
}

// The line thread is held past the wait for a purge answer while the
// server's answer, with the bytes it sent ahead of it, waits in the socket.
// The answer still counts: the wait is not taken as run out before what
// had arrived is read, so the bytes from before the purge are dropped.
TEST(Rfc2217Device, AnAnswerThatCameWhileTheLineThreadWasHeldStillCounts) {
  Listener listener;
  Rfc2217Device device;
  const int s = OpenOnScriptedServer(listener, device, true);
  ASSERT_GE(s, 0);
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool release = false;
  device.SetEventMask(SerialEvent::Cts);
  const test_support::ScopedEventCallback hold(device, [&](std::uint32_t bits) {
    if (!(bits & SerialEvent::Cts)) return;
    std::unique_lock lock(mutex);
    holding = true;
    changed.notify_all();
    changed.wait_for(lock, Ms(10000), [&] { return release; });
  });

  const auto purged = SteadyClock::now();
  ASSERT_EQ(device.Purge(SerialPurge::RxClear | SerialPurge::TxClear), SerialStatus::Ok);
  // A modem notification holds the line thread in the event callback.
  Bytes modem;
  const std::uint8_t cts[] = {Telnet::ServerOffset + Telnet::CpNotifyModemState,
                              Telnet::ModemDeltaCts | Telnet::ModemCts};
  Telnet::AppendSubnegotiation(modem, Telnet::OptComPort, cts);
  ASSERT_EQ(::send(s, modem.data(), modem.size(), 0), static_cast<ssize_t>(modem.size()));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, Ms(5000), [&] { return holding; }));
  }
  const Bytes stale{0xAA, 0xAA, 0x0D, 0xBA};
  const Bytes fresh{0x8C, 0x01};
  Bytes rest = stale;
  const std::uint8_t answer[] = {Telnet::ServerOffset + Telnet::CpPurgeData, Telnet::PurgeBoth};
  Telnet::AppendSubnegotiation(rest, Telnet::OptComPort, answer);
  rest.insert(rest.end(), fresh.begin(), fresh.end());
  ASSERT_EQ(::send(s, rest.data(), rest.size(), 0), static_cast<ssize_t>(rest.size()));
  // Held until the wait for the answer is over.
  std::this_thread::sleep_until(purged + Ms(2300));
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();

  EXPECT_EQ(ReadExactly(device, static_cast<int>(fresh.size()), Ms(3000)), fresh);
  std::this_thread::sleep_for(Ms(50));  // nothing more is on its way
  int left = -1;
  device.InputCount(left);
  EXPECT_EQ(left, 0);
  device.Close();
  ::close(s);
}

// A server that answers its settings but no purge, and a client that
// makes each exchange as the drivers do: purge, request, read the reply;
// a try without a reply is made again after the pause. The first purge
// answer 2 s overdue ends the holding for the rest of the connection,
// however often the client purges meanwhile, and from then on every reply
// arrives, each one the reply to its own request.
TEST(Rfc2217Device, AServerThatAnswersNoPurgeLosesNoReply) {
  struct Case {
    const char* what;
    Ms tryEvery;  // from one try's purge to the next one's
  };
  const Case cases[] = {{"purges 500 ms apart", Ms(500)}, {"purges 1000 ms apart", Ms(1000)}};
  constexpr int kExchanges = 8;
  constexpr int kTries = 8;  // per exchange: the holding ends within 2 s, after 3 or 5 tries
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Listener listener;
    Rfc2217Device device;
    const int s = OpenOnScriptedServer(listener, device, true);
    ASSERT_GE(s, 0);

    auto line = std::make_unique<ScriptedLine>(s, [](int) { return false; });

    int answered = 0;
    for (int e = 0; e < kExchanges; ++e) {
      const auto n = static_cast<std::uint8_t>(0x30 + e);
      const Bytes expected = ReplyTo(n);
      Bytes reply;
      for (int t = 0; t < kTries && reply != expected; ++t) {
        const auto tryStart = SteadyClock::now();
        ASSERT_EQ(device.Purge(SerialPurge::RxClear | SerialPurge::TxClear), SerialStatus::Ok);
        const Bytes request{0xC0, n};
        int written = 0;
        ASSERT_EQ(device.Write(request, written), SerialStatus::Ok);
        reply = ReadExactly(device, 3, c.tryEvery - Ms(100));
        if (reply != expected) {
          // Nothing but the whole reply to this request, or nothing at all.
          EXPECT_TRUE(reply.empty()) << "exchange " << e << " try " << t << ": " << reply.size() << " bytes";
          std::this_thread::sleep_until(tryStart + c.tryEvery);
        }
      }
      EXPECT_EQ(reply, expected) << "exchange " << e;
      if (reply == expected) ++answered;
    }
    EXPECT_EQ(answered, kExchanges);
    line.reset();
    device.Close();
    ::close(s);
  }
}

// A server that answers purges but leaves some answer out, or merges two
// purges into one answer (one answer fewer, all the same). Answers carry
// no more than the purge's value, so each is taken for the oldest purge
// still due, and after a lost one for a purge before the one it answers:
// its data are held back, then dropped by the next purge. The holding ends
// for the connection once some answer has been due for 2 s, whatever the
// answers after it do. The client makes one exchange after the other as
// the drivers do (purge, request, read), with a pause between them. From 2 s
// after the server left its first answer out, every exchange gets its own
// reply; before that, its own reply or nothing.
TEST(Rfc2217Device, AServerThatLosesSomePurgeAnswersLosesNoReply) {
  struct Case {
    const char* what;
    std::function<bool(int)> answersPurge;  // of the k-th purge, from 1
    Ms pause;                               // between one exchange and the next
  };
  struct Try {
    std::uint8_t n;
    bool mustAnswer;  // starts 2 s after the first answer left out
    Bytes reply;
  };
  struct Outcome {
    bool opened = false;
    std::vector<Try> tries;
  };
  static constexpr int kChecked = 3;           // tries that must be answered
  static constexpr auto kRowLimit = Ms(8000);  // a row that never gets there
  const auto row = [](const Case& c) {
    Outcome o;
    Listener listener;
    Rfc2217Device device;
    const int s = OpenOnScriptedServer(listener, device, true);
    if (s < 0) return o;
    o.opened = true;
    {
      ScriptedLine line(s, c.answersPurge);
      const auto start = SteadyClock::now();
      int checked = 0;
      for (int i = 0; checked < kChecked && SteadyClock::now() - start < kRowLimit; ++i) {
        if (i > 0) std::this_thread::sleep_for(c.pause);
        const auto first = line.FirstUnanswered();
        const bool mustAnswer = first && SteadyClock::now() >= *first + Ms(2000);
        const auto n = static_cast<std::uint8_t>(i);
        device.Purge(SerialPurge::RxClear | SerialPurge::TxClear);
        const Bytes request{0xC0, n};
        int written = 0;
        device.Write(request, written);
        // A reply held back is lost for good at the next purge. The wait
        // for one that must come is bounded by less than the 2 s after
        // which a held reply would be let through late.
        o.tries.push_back({n, mustAnswer, ReadExactly(device, 3, mustAnswer ? Ms(500) : Ms(250))});
        if (mustAnswer) ++checked;
      }
    }
    device.Close();
    ::close(s);
    return o;
  };
  std::vector<Case> cases;
  const std::pair<const char*, std::function<bool(int)>> servers[] = {
      {"only the 2nd answer left out", [](int k) { return k != 2; }},
      {"only the 3rd answer left out", [](int k) { return k != 3; }},
      {"every 2nd answer left out", [](int k) { return k % 2 != 0; }},
      {"every 3rd answer left out", [](int k) { return k % 3 != 0; }},
  };
  for (const auto& [what, answers] : servers) {
    for (const Ms pause : {Ms(0), Ms(500), Ms(1000)}) cases.push_back({what, answers, pause});
  }
  // The rows run side by side: each one waits on its own server most of
  // the time.
  std::vector<std::future<Outcome>> outcomes;
  for (const Case& c : cases) outcomes.push_back(std::async(std::launch::async, row, std::cref(c)));
  for (std::size_t r = 0; r < cases.size(); ++r) {
    const Case& c = cases[r];
    SCOPED_TRACE(::testing::Message() << c.what << ", " << c.pause.count() << " ms between exchanges");
    const Outcome o = outcomes[r].get();
    ASSERT_TRUE(o.opened);
    // Each exchange in order: its number, "!" where it must be answered,
    // "+" answered, "-" not.
    std::string history;
    for (const Try& t : o.tries)
      history += ' ' + std::to_string(t.n) + (t.mustAnswer ? "!" : "") + (t.reply.empty() ? "-" : "+");
    SCOPED_TRACE(history);
    int checked = 0;
    for (const Try& t : o.tries) {
      if (!t.reply.empty()) {
        EXPECT_EQ(t.reply, ReplyTo(t.n)) << "exchange " << int(t.n);
      }
      if (!t.mustAnswer) continue;
      ++checked;
      EXPECT_FALSE(t.reply.empty()) << "exchange " << int(t.n) << " got no reply";
    }
    EXPECT_EQ(checked, kChecked);
  }
}

// Our client against ser2net serving a pseudo-terminal.
class Rfc2217Ser2net : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.IsValid());
    QString why;
    ASSERT_TRUE(ser2net.Serve(QStringLiteral("serialdev,%1,9600n81,local").arg(pty.SlavePath()), &why))
        << why.toStdString();
    ASSERT_EQ(device.Open(ser2net.Url()), SerialStatus::Ok) << ser2net.Output().toStdString();
  }

  void TearDown() override {
    device.Close();
    ser2net.Stop();
  }

  PtyPair pty;
  test_support::Ser2netProxy ser2net;
  Rfc2217Device device;
};

TEST_F(Rfc2217Ser2net, BaudRateChangesReachTheLine) {
  for (int baud : {19200, 115200, 9600}) {
    ASSERT_EQ(device.Configure(Line(baud)), SerialStatus::Ok);
    EXPECT_TRUE(WaitFor([&] { return pty.BaudRate() == baud; })) << baud << " got " << pty.BaudRate();
  }
  EXPECT_TRUE(WaitFor([&] { return device.ConfirmedBaudRate() == 9600; }));
}

TEST_F(Rfc2217Ser2net, AllByteValuesPassBothWays) {
  ASSERT_EQ(device.Configure(Line(38400)), SerialStatus::Ok);
  const Bytes all = AllBytes();
  int written = 0;
  ASSERT_EQ(device.Write(all, written), SerialStatus::Ok);
  EXPECT_EQ(written, 256);
  EXPECT_EQ(pty.Read(256, Ms(3000)), all);
  ASSERT_EQ(pty.Write(all), 256u);
  EXPECT_EQ(ReadExactly(device, 256), all);
}

TEST_F(Rfc2217Ser2net, UnansweredDtrRequestDoesNotHang) {
  SerialLineSettings s = Line(9600);
  s.dtrControl = SerialLineSettings::DtrControl::Enable;
  const auto start = SteadyClock::now();
  EXPECT_EQ(device.Configure(s), SerialStatus::Ok);
  EXPECT_EQ(device.SetDtr(false), SerialStatus::Ok);
  EXPECT_EQ(device.SetDtr(true), SerialStatus::Ok);
  EXPECT_EQ(device.SetRts(true), SerialStatus::Ok);
  // Requests are sent, not waited for: four waits for an answer would take
  // seconds.
  EXPECT_LT(SteadyClock::now() - start, Ms(1900));
  // The line still works afterwards.
  const Bytes ping{'p', 0xFF, 'g'};
  int written = 0;
  ASSERT_EQ(device.Write(ping, written), SerialStatus::Ok);
  EXPECT_EQ(pty.Read(3, Ms(3000)), ping);
}

TEST_F(Rfc2217Ser2net, PurgeDropsQueuedInput) {
  ASSERT_EQ(device.Configure(Line(9600)), SerialStatus::Ok);
  const Bytes before{1, 2, 3, 4, 5};
  pty.Write(before);
  ASSERT_TRUE(WaitFor([&] {
    int count = 0;
    device.InputCount(count);
    return count == 5;
  }));
  const std::uint64_t answered = device.Acknowledgements();
  ASSERT_EQ(device.Purge(SerialPurge::RxClear), SerialStatus::Ok);
  int count = -1;
  device.InputCount(count);
  EXPECT_EQ(count, 0);
  // The server purges its side when it gets there; send more after that.
  ASSERT_TRUE(WaitFor([&] { return device.Acknowledgements() > answered; }));
  const Bytes after{7, 8};
  pty.Write(after);
  // A byte from before the purge would come ahead of these.
  EXPECT_EQ(ReadExactly(device, 2, Ms(30000)), after);
  int left = -1;
  device.InputCount(left);
  EXPECT_EQ(left, 0);
}

TEST_F(Rfc2217Ser2net, SecondClientIsRefusedAsInUse) {
  Rfc2217Device second;
  EXPECT_EQ(second.Open(ser2net.Url()), SerialStatus::AccessDenied);
  EXPECT_FALSE(second.IsOpen());
  // The first connection is unaffected.
  const Bytes ping{0x55};
  int written = 0;
  ASSERT_EQ(device.Write(ping, written), SerialStatus::Ok);
  EXPECT_EQ(pty.Read(1, Ms(3000)), ping);
}

TEST_F(Rfc2217Ser2net, ServerGoneIsAHangUp) {
  std::atomic<int> hangUps{0};
  const test_support::ScopedEventCallback watch(device, [&](std::uint32_t bits) {
    if (bits & SerialEvent::HangUp) ++hangUps;
  });
  ser2net.Stop();
  ASSERT_TRUE(WaitFor([&] { return hangUps.load() == 1; }));
  Bytes buffer(1);
  int n = 0;
  EXPECT_EQ(device.Write(buffer, n), SerialStatus::BadCommand);
  EXPECT_EQ(device.Close(), SerialStatus::Ok);
  EXPECT_EQ(hangUps.load(), 1);
}

}  // namespace
