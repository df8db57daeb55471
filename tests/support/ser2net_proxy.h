#pragma once

// ser2net, an access server nobody here wrote, serving a line as an RFC
// 2217 port of its own on a free loopback port: an RFC 2217 port at
// 127.0.0.1:`targetPort` (the emulator's), passing the line settings, DTR
// and the data on, or any far end ser2net can open. Without ser2net
// (scripts/install-deps.sh installs it) Start fails and says so. Free of
// GoogleTest, so the benchmarks start ser2net through it too.
//
// ser2net stands for an access server of its own, as the emulated device
// behind it stands for hardware: where the device runs at the real-time
// priority named in DEVSIM_REALTIME_PRIORITY (scripts/test-under-stalls.sh),
// ser2net runs at it too, so that only the program under test is kept off
// its cores, not the line between it and the device.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace test_support {

class Ser2netProxy {
 public:
  ~Ser2netProxy() { Stop(); }

  // The ser2net program, empty when it is not installed.
  static QString Program() {
    return QStandardPaths::findExecutable(
        QStringLiteral("ser2net"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/sbin")});
  }

  // Starts ser2net in front of the RFC 2217 port at 127.0.0.1:`targetPort`
  // and waits until it listens; false with a reason.
  bool Start(int targetPort, QString* why) {
    return Serve(QStringLiteral("telnet(rfc2217),tcp,127.0.0.1,%1").arg(targetPort), why);
  }

  // The same with `connector` as ser2net's far end ("serialdev,<path>,
  // 9600n81,local" is a local line) and `tcp` as its accepter's TCP part
  // ("tcp" leaves Nagle's algorithm on, as ser2net does by default;
  // "tcp(nodelay)").
  bool Serve(const QString& connector, QString* why, const QString& tcp = QStringLiteral("tcp")) {
    const QString exe = Program();
    if (exe.isEmpty() || !dir_.isValid()) {
      *why = QStringLiteral("ser2net is not installed");
      return false;
    }
    port_ = FreePort();
    const QString config = dir_.filePath(QStringLiteral("ser2net.yaml"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) {
      *why = QStringLiteral("cannot write ") + config;
      return false;
    }
    f.write(QStringLiteral("%YAML 1.1\n---\nconnection: &proxy\n"
                           "  accepter: telnet(rfc2217),%1,127.0.0.1,%2\n"
                           "  connector: %3\n")
                .arg(tcp)
                .arg(port_)
                .arg(connector)
                .toUtf8());
    f.close();
    process_.setProgram(exe);
    process_.setArguments(
        {QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("-u"), QStringLiteral("-c"), config});
    process_.setProcessChannelMode(QProcess::MergedChannels);
    const int priority = DevicePriority();
    process_.setChildProcessModifier([priority] {
      if (priority == 0) return;
      sched_param param{};
      param.sched_priority = priority;
      // Between fork and exec: a system call and a write only.
      if (::sched_setscheduler(0, SCHED_FIFO, &param) != 0) {
        static const char kNotTaken[] = "ser2net: real-time priority not taken\n";
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, kNotTaken, sizeof kNotTaken - 1);
      }
    });
    process_.start();
    if (!process_.waitForStarted(5000)) {
      *why = QStringLiteral("ser2net did not start");
      return false;
    }
    // Listening is seen in the kernel's table, without a connection (which
    // would make ser2net open its far end).
    QElapsedTimer t;
    t.start();
    while (!Listening(port_)) {
      if (t.elapsed() > 10000 || process_.state() != QProcess::Running) {
        *why = QStringLiteral("ser2net does not listen: ") + QString::fromLocal8Bit(process_.readAll());
        return false;
      }
      QThread::msleep(20);
    }
    return true;
  }

  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(3000);
  }

  QString Url() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port_); }
  QString Output() { return QString::fromLocal8Bit(process_.readAll()); }

 private:
  // The emulated device's real-time priority, 0 for none. Read through Qt,
  // whose environment calls share a lock with the tests' own changes.
  static int DevicePriority() {
    bool ok = false;
    const int priority = qEnvironmentVariableIntValue("DEVSIM_REALTIME_PRIORITY", &ok);
    if (!ok || priority == 0) return 0;
    if (priority < sched_get_priority_min(SCHED_FIFO) || priority > sched_get_priority_max(SCHED_FIFO)) {
      std::fprintf(stderr, "ser2net: DEVSIM_REALTIME_PRIORITY=%d is not a real-time priority\n", priority);
      return 0;
    }
    return priority;
  }

  static int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }

  // Whether a socket listens on 127.0.0.1:`port` (/proc/net/tcp: local
  // address in hex, state 0A).
  static bool Listening(int port) {
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly)) return false;
    const QByteArray local =
        QByteArrayLiteral("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : tcp.readAll().split('\n')) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      if (fields.size() > 3 && fields[1] == local && fields[3] == "0A") return true;
    }
    return false;
  }

  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace test_support
