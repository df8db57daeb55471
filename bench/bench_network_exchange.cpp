// The time of one request/reply exchange as the drivers make it (purge both
// directions, write the request, read the whole reply under a total
// time-out), over the line kinds a user has:
//   pty              the port itself: a pseudo-terminal whose far end
//                    answers every request at once;
//   ser2net          the same far end served by ser2net with its default
//                    settings (accepter telnet(rfc2217),tcp: Nagle on);
//   ser2net-nodelay  the same with tcp(nodelay) in ser2net's accepter;
//   ser2net-devsim, ser2net-devsim-nodelay
//                    the same two with ser2net in front of the emulator's
//                    RFC 2217 server (telnet(rfc2217) connector, as the
//                    tests chain them) and an echoing device at 115200 Bd;
//   devsim-nagle     the emulator's own RFC 2217 server with Nagle left on,
//                    an echoing device at 115200 Bd behind it;
//   devsim-nodelay   the same with each answer sent at once.
// Prints one line per scenario: the exchange's median, mean and 90th
// percentile in ms, and how many exchanges got no whole reply.
//
//   bench_network_exchange [SCENARIO] [EXCHANGES]
// Without a scenario every one runs; EXCHANGES defaults to 200
// (TS_BENCH_SMOKE=1: 20). ser2net scenarios are left out, with a note, when
// ser2net is not installed.

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/pty_pair.h"
#include "platform/rfc2217_device.h"
#include "platform/tty_device.h"
#include "tests/support/ser2net_proxy.h"
#include "tools/devsim/loopback_model.h"
#include "tools/devsim/rfc2217_server.h"

namespace {

using Steady = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kRequestSize = 4;
constexpr std::size_t kReplySize = 10;

// The far end of the pseudo-terminal: answers each whole request with a
// reply at once.
class PtyResponder {
 public:
  explicit PtyResponder(PtyPair& pty) : pty_(pty), thread_([this] { Run(); }) {}
  ~PtyResponder() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    std::size_t got = 0;
    const Bytes reply(kReplySize, 0x5A);
    while (!stop_) {
      pollfd p{pty_.MasterFd(), POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      std::uint8_t buffer[256];
      const ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
      if (n <= 0) continue;
      got += static_cast<std::size_t>(n);
      while (got >= kRequestSize) {
        got -= kRequestSize;
        pty_.Write(reply);
      }
    }
  }

  PtyPair& pty_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Figures {
  std::vector<double> ms;
  int failed = 0;
};

// `count` exchanges on the open `device`, after a few that warm the
// connection up (and leave the kernel's start-up acknowledgements behind).
Figures Exchange(SerialDevice& device, int count, std::size_t replySize) {
  SerialLineSettings line;
  line.baudRate = 115200;
  device.Configure(line);
  SerialTimeouts t;
  t.readInterval = 0;
  t.readTotalMultiplier = 0;
  t.readTotalConstant = 500;
  device.SetTimeouts(t);
  const Bytes request(kRequestSize, 0x01);
  Bytes reply(replySize);
  Figures figures;
  for (int i = -20; i < count; ++i) {
    const auto start = Steady::now();
    device.Purge(SerialPurge::RxClear | SerialPurge::TxClear);
    int written = 0;
    device.Write(request, written);
    int got = 0;
    device.Read(reply, got);
    const double ms = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    if (i < 0) continue;
    if (static_cast<std::size_t>(got) != replySize) ++figures.failed;
    figures.ms.push_back(ms);
  }
  return figures;
}

void Print(const char* scenario, Figures f) {
  if (f.ms.empty()) {
    std::printf("%s: no exchange\n", scenario);
    return;
  }
  std::sort(f.ms.begin(), f.ms.end());
  const double mean = std::accumulate(f.ms.begin(), f.ms.end(), 0.0) / static_cast<double>(f.ms.size());
  std::printf("%s: exchange median %.2f ms, mean %.2f ms, p90 %.2f ms, %d of %zu without reply\n", scenario,
              f.ms[f.ms.size() / 2], mean, f.ms[f.ms.size() * 9 / 10], f.failed, f.ms.size());
  std::fflush(stdout);
}

bool RunPty(int count) {
  PtyPair pty;
  if (!pty.IsValid()) return false;
  PtyResponder responder(pty);
  TtyDevice device;
  if (device.Open(pty.SlavePath()) != SerialStatus::Ok) return false;
  Print("pty", Exchange(device, count, kReplySize));
  return true;
}

// ser2net in front of the pseudo-terminal (`behindDevsim` false) or of the
// emulator's RFC 2217 server with an echoing device at 115200 Bd.
bool RunSer2net(const char* scenario, const QString& tcp, bool behindDevsim, int count) {
  if (test_support::Ser2netProxy::Program().isEmpty()) {
    std::printf("%s: ser2net is not installed\n", scenario);
    return true;
  }
  PtyPair pty;
  if (!pty.IsValid()) return false;
  PtyResponder responder(pty);
  Rfc2217Server devsim(std::make_shared<LoopbackModel>(115200));
  QString connector = QStringLiteral("serialdev,%1,115200n81,local").arg(pty.SlavePath());
  if (behindDevsim) {
    devsim.SetNewClientTakesOver(true);
    if (!devsim.Start(0)) return false;
    connector = QStringLiteral("telnet(rfc2217),tcp,127.0.0.1,%1").arg(devsim.Port());
  }
  test_support::Ser2netProxy server;
  QString why;
  if (!server.Serve(connector, &why, tcp)) {
    std::fprintf(stderr, "%s: %s\n", scenario, qPrintable(why));
    return false;
  }
  Rfc2217Device device;
  if (device.Open(server.Url()) != SerialStatus::Ok) return false;
  Print(scenario, Exchange(device, count, behindDevsim ? kRequestSize : kReplySize));
  device.Close();
  return true;
}

bool RunDevsim(const char* scenario, bool nagle, int count) {
  Rfc2217Server server(std::make_shared<LoopbackModel>(115200));
  server.SetNagle(nagle);
  if (!server.Start(0)) return false;
  Rfc2217Device device;
  if (device.Open(server.Url()) != SerialStatus::Ok) return false;
  // The echoing device answers with the request itself.
  Print(scenario, Exchange(device, count, kRequestSize));
  device.Close();
  server.Stop();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const char* only = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
  int count = std::getenv("TS_BENCH_SMOKE") ? 20 : 200;
  if (argc > 2 && argv[2][0] != '-') count = std::max(1, std::atoi(argv[2]));
  struct Scenario {
    const char* name;
    std::function<bool()> run;
  };
  const Scenario scenarios[] = {
      {"pty", [&] { return RunPty(count); }},
      {"ser2net", [&] { return RunSer2net("ser2net", QStringLiteral("tcp"), false, count); }},
      {"ser2net-nodelay",
       [&] { return RunSer2net("ser2net-nodelay", QStringLiteral("tcp(nodelay)"), false, count); }},
      {"ser2net-devsim", [&] { return RunSer2net("ser2net-devsim", QStringLiteral("tcp"), true, count); }},
      {"ser2net-devsim-nodelay",
       [&] { return RunSer2net("ser2net-devsim-nodelay", QStringLiteral("tcp(nodelay)"), true, count); }},
      {"devsim-nagle", [&] { return RunDevsim("devsim-nagle", true, count); }},
      {"devsim-nodelay", [&] { return RunDevsim("devsim-nodelay", false, count); }},
  };
  bool ok = true;
  bool any = false;
  for (const Scenario& s : scenarios) {
    if (only != nullptr && std::strcmp(only, s.name) != 0) continue;
    any = true;
    if (!s.run()) ok = false;
  }
  if (!any) {
    std::fprintf(stderr, "unknown scenario: %s\n", only);
    return 2;
  }
  if (!ok) std::fprintf(stderr, "a scenario could not be set up\n");
  return ok ? 0 : 1;
}
