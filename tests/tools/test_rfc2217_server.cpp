/*
 * Tests Rfc2217Server from outside, first through pyserial's RFC 2217 client and then through a
 * bare TCP socket for connection rules pyserial cannot show. The pyserial fixture checks that the
 * interpreter can import the client module and skips the test otherwise. It then writes the Python
 * script to a temporary directory, and RunClient passes a URL and a list of steps to it as
 * arguments, returning what it prints. Each test starts a server around a LoopbackModel or a
 * RecordingModel and points a client at Url() or Port(). Results the server handles on its own
 * thread are awaited by polling, either with HasClient and deadlines or with the model's WaitFor.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "recording_model.h"
#include "tools/devsim/loopback_model.h"
#include "tools/devsim/rfc2217_server.h"

namespace {

using namespace std::chrono_literals;

// An absolute path: the probe in SetUp and every client run use this same interpreter, so a skip
// means this binary lacks pyserial.
constexpr char kPython[] = "/usr/bin/python3";

// Drives pyserial's RFC 2217 client through a list of steps given on the
// command line; prints one line per result.
constexpr char kClientScript[] = R"(
import sys, time, serial
url = sys.argv[1]
port = None
for step in sys.argv[2:]:
    name, _, arg = step.partition('=')
    if name == 'open':
        port = serial.serial_for_url(url, baudrate=int(arg), timeout=0.5)
    elif name == 'write':
        port.write(bytes.fromhex(arg))
    elif name == 'read':
        print('read', port.read(int(arg)).hex(), flush=True)
    elif name == 'baud':
        port.baudrate = int(arg)
    elif name == 'dtr':
        port.dtr = arg == '1'
    elif name == 'rts':
        port.rts = arg == '1'
    elif name == 'parity':
        port.parity = arg
    elif name == 'timed':
        n = int(arg)
        data = bytes((i * 7) & 0xFF for i in range(n))
        port.timeout = 5
        start = time.monotonic()
        port.write(data)
        got = port.read(n)
        print('timed', 'ok' if got == data else 'bad', '%.3f' % (time.monotonic() - start), flush=True)
        port.timeout = 0.5
    elif name == 'close':
        port.close()
print('done', flush=True)
)";

class Rfc2217ServerPyserial : public ::testing::Test {
 protected:
  // The probe must finish within 20 s with a normal exit and code 0; a hang, a crash or an import
  // error all skip the test instead of failing it, and GTEST_SKIP here keeps the test body from
  // running.
  void SetUp() override {
    QProcess probe;
    probe.start(QString::fromLatin1(kPython),
                {QStringLiteral("-c"), QStringLiteral("import serial.rfc2217")});
    if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
      GTEST_SKIP() << "/usr/bin/python3 cannot import serial (python3-serial)";
    }
    ASSERT_TRUE(dir_.isValid());
    script_ = dir_.filePath(QStringLiteral("client.py"));
    QFile file(script_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The QFile is closed when it leaves scope at the end of SetUp, so the script is complete on
    // disk before any RunClient starts the interpreter.
    file.write(kClientScript);
  }

  // Runs the client against `url`; returns its output lines.
  QStringList RunClient(const QString& url, const QStringList& steps) {
    QProcess client;
    // Python's stderr goes straight to the test's stderr, so tracebacks show in the log while only
    // stdout is parsed into lines.
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QString::fromLatin1(kPython), QStringList{script_, url} + steps);
    const bool finished = client.waitForFinished(30000);
    // On a timeout the client is killed and the failure recorded with EXPECT, not ASSERT, so
    // whatever it printed so far is still returned to the caller.
    if (!finished) client.kill();
    EXPECT_TRUE(finished);
    EXPECT_EQ(client.exitCode(), 0);
    const QString out = QString::fromUtf8(client.readAllStandardOutput());
    // SkipEmptyParts drops the empty piece after the final newline, so the list holds only printed
    // lines.
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // The directory and the script in it are removed when the fixture is destroyed.
  QTemporaryDir dir_;
  QString script_;
};

// Gives 512 lowercase hex characters, the same form bytes.fromhex accepts and bytes.hex() prints,
// so a read line can be compared to it as plain text.
QString AllBytesHex() {
  QByteArray bytes;
  for (int i = 0; i < 256; ++i) bytes.append(static_cast<char>(i));
  return QString::fromLatin1(bytes.toHex());
}

// The model runs at 19200 and the port opens at 9600: the first 256 bytes give the empty "read "
// line, and after the rate change to 19200 the same bytes come back whole. Two reads and "done"
// make three lines.
TEST_F(Rfc2217ServerPyserial, EchoesAtTheModelRateOnly) {
  Rfc2217Server server(std::make_shared<LoopbackModel>(19200));
  QString error;
  // Port 0 asks for any free port; Port() then reports the one actually bound, which must be
  // nonzero.
  ASSERT_TRUE(server.Start(0, &error)) << error.toStdString();
  ASSERT_NE(server.Port(), 0);
  const QString all = AllBytesHex();
  const QStringList lines = RunClient(
      server.Url(), {QStringLiteral("open=9600"), QStringLiteral("write=") + all, QStringLiteral("read=256"),
                     QStringLiteral("baud=19200"), QStringLiteral("write=") + all, QStringLiteral("read=256"),
                     QStringLiteral("close")});
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("read "));
  EXPECT_EQ(lines[1], QStringLiteral("read ") + all);
}

TEST_F(Rfc2217ServerPyserial, OutputIsPacedAtTheLineRate) {
  Rfc2217Server server(std::make_shared<LoopbackModel>(9600));
  ASSERT_TRUE(server.Start());
  const QStringList lines = RunClient(
      server.Url(), {QStringLiteral("open=9600"), QStringLiteral("timed=1000"), QStringLiteral("close")});
  ASSERT_EQ(lines.size(), 2);
  // The timed line has the form "timed ok 1.040", so it splits into three parts. The lower bound
  // shows the bytes were paced rather than echoed at once, and the upper bound leaves room for
  // scheduling delays.
  const QStringList parts = lines[0].split(QLatin1Char(' '));
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[1], QStringLiteral("ok"));
  // 1000 bytes of 10 bits at 9600 baud take 1.04 s.
  EXPECT_GT(parts[2].toDouble(), 0.9);
  EXPECT_LT(parts[2].toDouble(), 2.0);
}

TEST_F(Rfc2217ServerPyserial, LineChangesReachTheModel) {
  auto model = std::make_shared<RecordingModel>(9600, true);
  Rfc2217Server server(model);
  ASSERT_TRUE(server.Start());
  const QStringList lines = RunClient(
      server.Url(), {QStringLiteral("open=9600"), QStringLiteral("dtr=0"), QStringLiteral("dtr=1"),
                     QStringLiteral("parity=E"), QStringLiteral("rts=0"), QStringLiteral("parity=N"),
                     QStringLiteral("write=4142"), QStringLiteral("read=2"), QStringLiteral("close")});
  // With DTR, RTS and parity steps print nothing, so the lines are the one read and "done".
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("read 4142"));
  // pyserial raises DTR and RTS on open; closing the port drops them.
  ASSERT_TRUE(model->WaitFor([&] { return model->DtrLocked().size() >= 4; }));
  EXPECT_EQ(model->Dtr(), (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(model->Rts(), (std::vector<bool>{true, false}));
  // Only the two parities set after opening are recorded, Even and then None, in the order the
  // steps ran.
  EXPECT_EQ(model->Parities(), (std::vector<SerialLineSettings::Parity>{SerialLineSettings::Parity::Even,
                                                                        SerialLineSettings::Parity::None}));
  EXPECT_EQ(model->Received(), (std::vector<std::uint8_t>{0x41, 0x42}));
  // pyserial purges both buffers after opening.
  EXPECT_FALSE(model->Purges().empty());
}

// A plain TCP client for what pyserial cannot show.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) {
    // SOCK_CLOEXEC keeps the descriptor out of child processes started later. If socket() fails,
    // fd_ stays negative, connect fails and Connected() reports false.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect still leaves the socket open; the destructor closes any descriptor that is
    // not negative.
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Connected() const { return connected_; }
  bool Send(const std::vector<std::uint8_t>& bytes) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE that
    // would kill the test. A partial send also counts as failure.
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Reads until the peer closes or the timeout; true when it closed.
  bool WaitClosed(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::uint8_t buffer[1024];
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return true;
      received_.insert(received_.end(), buffer, buffer + n);
    }
    return false;
  }
  const std::vector<std::uint8_t>& Received() const { return received_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::vector<std::uint8_t> received_;
};

TEST(Rfc2217Server, ServesOneClientAtATime) {
  auto model = std::make_shared<RecordingModel>(9600, false);
  Rfc2217Server server(model);
  ASSERT_TRUE(server.Start());
  RawClient first(server.Port());
  ASSERT_TRUE(first.Connected());
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (!server.HasClient() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  ASSERT_TRUE(server.HasClient());
  RawClient second(server.Port());
  // The second connect succeeds at the TCP level; what shows the refusal is the server closing it.
  EXPECT_TRUE(second.WaitClosed(3000ms));
  // The first client is still served.
  ASSERT_TRUE(first.Send({'x', 'y'}));
  EXPECT_TRUE(model->WaitFor([&] { return model->ReceivedLocked().size() == 2; }));
  EXPECT_FALSE(first.WaitClosed(100ms));
}

// With a busy time the port stays in use after a client left: a client
// arriving meanwhile is refused like a second one, one arriving later is
// served.
TEST(Rfc2217Server, ThePortStaysBusyAfterAClientLeft) {
  auto model = std::make_shared<RecordingModel>(9600, false);
  Rfc2217Server server(model);
  server.SetBusyAfterClose(3000ms);
  ASSERT_TRUE(server.Start());
  // Polls HasClient for up to 3 s until it equals present, and returns whether it got there.
  const auto waitClient = [&](bool present) {
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (server.HasClient() != present && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(2ms);
    return server.HasClient() == present;
  };
  auto first = std::make_unique<RawClient>(server.Port());
  ASSERT_TRUE(first->Connected());
  ASSERT_TRUE(waitClient(true));
  // Taken before the client leaves: the server cannot see it gone any
  // earlier, however late this thread sees that.
  const auto left = std::chrono::steady_clock::now();
  first.reset();  // the client leaves
  ASSERT_TRUE(waitClient(false));
  // This client arrives after the first one left but within the 3 s busy time, so it is refused
  // and counted like a second client.
  RawClient during(server.Port());
  EXPECT_TRUE(during.WaitClosed(3000ms));
  EXPECT_EQ(server.Refused(), 1);
  EXPECT_FALSE(server.HasClient());
  // Once the time is over the next client is served: clients come until
  // the server takes one (one it refused is closed, however late this
  // thread sees that).
  std::unique_ptr<RawClient> later;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Each pass drops the previous attempt, which closes its socket, and connects anew. The inner
  // loop waits in 20 ms slices until the server takes this client, the server closes it as
  // refused, or the 20 s deadline passes.
  while (!server.HasClient() && std::chrono::steady_clock::now() < deadline) {
    later = std::make_unique<RawClient>(server.Port());
    while (!server.HasClient() && !later->WaitClosed(20ms) && std::chrono::steady_clock::now() < deadline) {
    }
  }
  ASSERT_TRUE(waitClient(true));
  // Served no earlier than the busy time after the client left (less a
  // moment for the clocks' granularity).
  EXPECT_GE(std::chrono::steady_clock::now() - left, 2800ms);
  ASSERT_TRUE(later->Send({'o', 'k'}));
  EXPECT_TRUE(model->WaitFor([&] { return model->ReceivedLocked().size() == 2; }));
}

// Taken over by a new client (a line opened again behind an access
// server): the old client is dropped, the new one served.
TEST(Rfc2217Server, ANewClientCanTakeTheLineOver) {
  auto model = std::make_shared<RecordingModel>(9600, false);
  Rfc2217Server server(model);
  // With take-over on, a second connection replaces the first instead of being refused.
  server.SetNewClientTakesOver(true);
  ASSERT_TRUE(server.Start());
  RawClient first(server.Port());
  ASSERT_TRUE(first.Connected());
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (!server.HasClient() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  ASSERT_TRUE(server.HasClient());
  RawClient second(server.Port());
  ASSERT_TRUE(second.Connected());
  EXPECT_TRUE(first.WaitClosed(3000ms));
  ASSERT_TRUE(second.Send({'n', 'e', 'w'}));
  EXPECT_TRUE(model->WaitFor([&] { return model->ReceivedLocked().size() == 3; }));
  EXPECT_FALSE(second.WaitClosed(100ms));
  // A take-over does not count as a refusal.
  EXPECT_EQ(server.Refused(), 0);
}

// Runs once with the server vanishing itself and once with the model vanishing the link from
// inside Access. In both cases the client is dropped, Vanished() turns true, the server stops
// running on its own within 3 s, and nothing accepts a connection on the old port any more.
TEST(Rfc2217Server, VanishDropsTheClientAndRefusesNewOnes) {
  struct Case {
    const char* name;
    bool byModel;
  };
  for (const Case c : {Case{"server", false}, Case{"model", true}}) {
    SCOPED_TRACE(c.name);
    Rfc2217Server server(std::make_shared<LoopbackModel>(9600));
    ASSERT_TRUE(server.Start());
    // The port is saved while the server is running, so the late client can try the same port
    // after the server has stopped.
    const std::uint16_t port = server.Port();
    RawClient client(port);
    ASSERT_TRUE(client.Connected());
    if (c.byModel) {
      server.Access([](DeviceModel&, DeviceLink& link) { link.Vanish(); });
    } else {
      server.Vanish();
    }
    EXPECT_TRUE(client.WaitClosed(3000ms));
    EXPECT_TRUE(server.Vanished());
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (server.IsRunning() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(2ms);
    EXPECT_FALSE(server.IsRunning());
    RawClient late(port);
    EXPECT_FALSE(late.Connected());
  }
}

// The second server asks for the port the first one holds; Start must fail, give a message and
// leave that server not running.
TEST(Rfc2217Server, StartFailsOnAPortInUse) {
  Rfc2217Server first(std::make_shared<LoopbackModel>());
  ASSERT_TRUE(first.Start());
  Rfc2217Server second(std::make_shared<LoopbackModel>());
  QString error;
  EXPECT_FALSE(second.Start(first.Port(), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(second.IsRunning());
}

}  // namespace
