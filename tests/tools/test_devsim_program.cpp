/*
 * Checks the device emulator from two sides: in-process, the option parser, the model registry and
 * the ports-file editor are fed tables of cases; out-of-process, the built binary is started as a
 * child process. The child must print where it serves (a pty path or an rfc2217 URL) as its first
 * output line, keep the link and ports file consistent with that path, echo bytes through the
 * loopback model, and exit with code 0 on terminate. Bad command lines must exit with code 2 and
 * write to stderr. The --help text is compared against the README's emulator section and the
 * profile tables.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>

#include "host_tty.h"
#include "platform/port_map.h"
#include "tests/support/env_guard.h"
#include "tools/devsim/argo_profiles.h"
#include "tools/devsim/brio_profiles.h"
#include "tools/devsim/devsim_options.h"
#include "tools/devsim/model_registry.h"

namespace {

using namespace std::chrono_literals;
using test_support::EnvGuard;

// Splits on single spaces and drops empty parts, so "" yields an empty list.
QStringList Args(const char* line) {
  return QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Options the program does not consume itself, such as --baud or --firmware, must arrive unchanged
// in modelOptions; program options such as --link, --com and --usb-ids do not.
TEST(DevsimOptions, AcceptsValidCommandLines) {
  struct Case {
    const char* line;
    DevsimOptions::Transport transport;
    int port;
    const char* modelOptions;
    int busyAfterCloseMs = 0;
    bool nagle = false;
  };
  // "--rfc2217 0" keeps port 0, which the program later turns into a free port.
  const Case cases[] = {
      {"--model loopback --pty", DevsimOptions::Transport::Pty, 0, ""},
      {"--model loopback --baud 19200 --pty --link /tmp/x", DevsimOptions::Transport::Pty, 0, "--baud 19200"},
      {"--rfc2217 0 --model argo --firmware 5003", DevsimOptions::Transport::Rfc2217, 0, "--firmware 5003"},
      {"--model loopback --rfc2217 4000 --ports-file p.ini --com 3", DevsimOptions::Transport::Rfc2217, 4000,
       ""},
      {"--model argo --pty --ports-file p.ini --com 3 --usb-ids 10c4:834b", DevsimOptions::Transport::Pty, 0,
       ""},
      {"--model argo --pty --ports-file p.ini --com 3 --usb-ids none", DevsimOptions::Transport::Pty, 0, ""},
      {"--model brio2 --rfc2217 0 --busy-after-close 1500", DevsimOptions::Transport::Rfc2217, 0, "", 1500},
      {"--model brio --rfc2217 0 --nagle", DevsimOptions::Transport::Rfc2217, 0, "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DevsimOptions o;
    QString error;
    ASSERT_TRUE(DevsimOptions::Parse(Args(c.line), o, error)) << error.toStdString();
    EXPECT_EQ(o.transport, c.transport);
    EXPECT_EQ(o.tcpPort, c.port);
    EXPECT_EQ(o.modelOptions, Args(c.modelOptions));
    EXPECT_EQ(o.busyAfterCloseMs, c.busyAfterCloseMs);
    EXPECT_EQ(o.nagle, c.nagle);
  }
}

// The refused lines cover these rules: a model and exactly one transport are required; --rfc2217
// needs a numeric port no larger than 65535; --link only goes with --pty; --ports-file and --com
// only go together, with COM at most 255; --usb-ids needs a ports file and two four-digit hex ids
// or "none"; --busy-after-close (non-negative) and --nagle only go with RFC 2217.
TEST(DevsimOptions, RefusesBrokenCommandLines) {
  const char* cases[] = {
      "",
      "--pty",
      "--bogus",
      "--model loopback",
      "--model loopback --pty --rfc2217 1",
      "--model loopback --rfc2217",
      "--model loopback --rfc2217 70000",
      "--model loopback --rfc2217 x",
      "--model loopback --rfc2217 1 --link /tmp/x",
      "--model loopback --pty --ports-file p.ini",
      "--model loopback --pty --com 3",
      "--model loopback --pty --ports-file p.ini --com 256",
      "--model loopback --pty --usb-ids 10C4:80C4",
      "--model loopback --pty --ports-file p.ini --com 3 --usb-ids 10C4",
      "--model loopback --pty --ports-file p.ini --com 3 --usb-ids 10C4:80C4X",
      "--model loopback --pty --ports-file p.ini --com 3 --usb-ids",
      "--model loopback --pty --busy-after-close 100",
      "--model loopback --rfc2217 0 --busy-after-close -1",
      "--model loopback --rfc2217 0 --busy-after-close",
      "--model loopback --pty --nagle",
      "--model",
  };
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    DevsimOptions o;
    QString error;
    EXPECT_FALSE(DevsimOptions::Parse(Args(line), o, error));
    EXPECT_FALSE(error.isEmpty());
  }
}

// Model names match case-insensitively ("LoopBack" finds "loopback"), and each error text names
// the offending value, option or model.
TEST(ModelRegistry, MakesModelsByNameAndRefusesBadOptions) {
  QString error;
  auto model = ModelRegistry::Create(QStringLiteral("LoopBack"), Args("--baud 57600"), &error);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->BaudRate(), 57600);
  EXPECT_FALSE(ModelRegistry::Create(QStringLiteral("loopback"), Args("--baud fast"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("fast")));
  EXPECT_FALSE(ModelRegistry::Create(QStringLiteral("loopback"), Args("--colour red"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("--colour")));
  EXPECT_FALSE(ModelRegistry::Create(QStringLiteral("no-such-device"), {}, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("no-such-device")));
  // A name is taken once.
  EXPECT_FALSE(ModelRegistry::Register(QStringLiteral("LOOPBACK"), [](const QStringList&, QString*) {
    return std::unique_ptr<DeviceModel>();
  }));
  EXPECT_TRUE(ModelRegistry::Names().contains(QStringLiteral("loopback")));
}

// SetPortsEntry rewrites or adds one COMn key in the [Ports] section, matching the section and key
// in any case, and leaves every other line and comment byte for byte.
TEST(SetPortsEntry, KeepsTheRestOfTheFile) {
  struct Case {
    const char* name;
    QByteArray before;  // null: no file
    QByteArray after;
  };
  const Case cases[] = {
      {"no file", QByteArray(), "[Ports]\nCOM7=/dev/pts/9\n"},
      {"other section", "[Other]\nA=1\n", "[Other]\nA=1\n[Ports]\nCOM7=/dev/pts/9\n"},
      {"entry replaced, any case", "[ports]\ncom7 = old\nCOM8=x\n", "[ports]\nCOM7=/dev/pts/9\nCOM8=x\n"},
      {"added at the end of its section", "[Ports]\nCOM1=a\n\n[Other]\nCOM7=keep\n",
       "[Ports]\nCOM1=a\nCOM7=/dev/pts/9\n\n[Other]\nCOM7=keep\n"},
      {"comments kept", "; ports\n[Ports]\n;COM7=no\n", "; ports\n[Ports]\n;COM7=no\nCOM7=/dev/pts/9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ports.ini"));
    // Only a null array skips creating the file; an empty non-null one would leave an empty file
    // behind.
    if (!c.before.isNull()) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.before);
    }
    QString error;
    ASSERT_TRUE(SetPortsEntry(path, 7, QStringLiteral("/dev/pts/9"), error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.after);
  }
}

// The adapter ids go beside the port's entry; writing the port again
// without ids removes them, and another port's keys stay.
TEST(SetPortsEntry, WritesAndRemovesTheAdapterIds) {
  struct Case {
    const char* name;
    QByteArray before;  // null: no file
    const char* ids;
    QByteArray after;
  };
  // An empty ids string removes an existing COM7.usb key instead of writing an empty one; COM8's
  // keys stay.
  const Case cases[] = {
      {"no file", QByteArray(), "10C4:80C4", "[Ports]\nCOM7=/dev/pts/9\nCOM7.usb=10C4:80C4\n"},
      {"ids replaced, any case", "[Ports]\ncom7=old\ncom7.USB=0403:6001\nCOM8.usb=1:2\n", "10C4:80C4",
       "[Ports]\nCOM7=/dev/pts/9\nCOM7.usb=10C4:80C4\nCOM8.usb=1:2\n"},
      {"ids removed", "[Ports]\nCOM7=old\nCOM7.usb=0403:6001\nCOM8=x\n", "",
       "[Ports]\nCOM7=/dev/pts/9\nCOM8=x\n"},
      {"added in its section", "[Ports]\nCOM1=a\n\n[Other]\nB=1\n", "0403:6001",
       "[Ports]\nCOM1=a\nCOM7=/dev/pts/9\nCOM7.usb=0403:6001\n\n[Other]\nB=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ports.ini"));
    if (!c.before.isNull()) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.before);
    }
    QString error;
    ASSERT_TRUE(SetPortsEntry(path, 7, QStringLiteral("/dev/pts/9"), error, QString::fromLatin1(c.ids)))
        << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.after);
  }
}

class DevsimProgram : public ::testing::Test {
 protected:
  static QString Program() { return QStringLiteral(TS_BINARY_DIR "/tools/devsim/thermasentinel-devsim"); }

  // Tests are skipped, not failed, when the binary was not built.
  void SetUp() override {
    if (!QFileInfo::exists(Program())) GTEST_SKIP() << "thermasentinel-devsim is not built";
    ASSERT_TRUE(dir_.isValid());
  }

  // Starts the program and returns its first line of output.
  QString Start(QProcess& process, const QStringList& args) {
    process.start(Program(), args);
    if (!process.waitForStarted(5000)) return {};
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!process.canReadLine() && std::chrono::steady_clock::now() < deadline)
      process.waitForReadyRead(100);
    return QString::fromLocal8Bit(process.readLine()).trimmed();
  }

  // A plain terminate must end the process normally with code 0, so the program has to handle the
  // signal and clean up instead of dying.
  static void Terminate(QProcess& process) {
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
  }

  QTemporaryDir dir_;
};

TEST_F(DevsimProgram, ServesAPtyWithLinkAndPortsFile) {
  const QString link = dir_.filePath(QStringLiteral("COM7"));
  const QString ports = dir_.filePath(QStringLiteral("ports.ini"));
  QProcess process;
  const QString path =
      Start(process, {QStringLiteral("--model"), QStringLiteral("loopback"), QStringLiteral("--baud"),
                      QStringLiteral("19200"), QStringLiteral("--pty"), QStringLiteral("--link"), link,
                      QStringLiteral("--ports-file"), ports, QStringLiteral("--com"), QStringLiteral("7")});
  // The first output line is the pty path, and the link must point at that same path.
  ASSERT_TRUE(path.startsWith(QStringLiteral("/dev/pts/"))) << path.toStdString();
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), path);
  QFile file(ports);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // A fresh ports file holds exactly the [Ports] header and one COM7 line.
  EXPECT_EQ(file.readAll(), QByteArrayLiteral("[Ports]\nCOM7=") + path.toLocal8Bit() + '\n');

  HostTty host;
  ASSERT_TRUE(host.Open(link, 19200));
  const std::vector<std::uint8_t> sent{0x55, 0xAA, 0xFF, 0x00};
  ASSERT_EQ(host.Write(sent), sent.size());
  // The loopback model echoes the four bytes back through the link at 19200 baud.
  EXPECT_EQ(host.Read(sent.size(), 10000ms), sent);
  host.Close();

  Terminate(process);
  // The program removes its link when terminated.
  EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// A device model names its port in the ports file together with its
// family's adapter, which the program's port map reads back; --usb-ids
// names another adapter or none.
TEST_F(DevsimProgram, PortsFileDeclaresTheFamilysAdapter) {
  // vendor 0 means the ports file must declare no adapter at all.
  struct Case {
    const char* model;
    const char* extra;
    int vendor;  // 0: no ids
    int product;
  };
  const Case cases[] = {{"argo", "", 0x0403, 0x6001},
                        {"brio", "--external-power --ignore-parity", 0x10C4, 0x80C4},
                        {"brio2", "--external-power --ignore-parity", 0x10C4, 0x80C4},
                        {"argo", "--usb-ids 10c4:834b", 0x10C4, 0x834B},
                        {"argo", "--usb-ids none", 0, 0},
                        {"loopback", "", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.extra);
    const QString ports = dir_.filePath(QStringLiteral("ports-%1.ini").arg(QString::fromLatin1(c.model)));
    // The argo cases share one file name, so a file left by an earlier iteration is removed first.
    QFile::remove(ports);
    QProcess process;
    const QString where = Start(process, QStringList{QStringLiteral("--model"), QString::fromLatin1(c.model),
                                                     QStringLiteral("--pty"), QStringLiteral("--ports-file"),
                                                     ports, QStringLiteral("--com"), QStringLiteral("12")} +
                                             Args(c.extra));
    ASSERT_TRUE(where.startsWith(QStringLiteral("/dev/pts/"))) << where.toStdString();
    // Points the port map at this run's file so FromEnvironment reads back what the child wrote.
    EnvGuard env("THERMASENTINEL_PORTS", ports);
    const PortMap map = PortMap::FromEnvironment();
    EXPECT_EQ(map.PathForNumber(12), where);
    const QList<PortMap::DeclaredAdapter> declared = map.DeclaredAdapters();
    if (c.vendor == 0) {
      EXPECT_TRUE(declared.isEmpty());
    } else {
      ASSERT_EQ(declared.size(), 1);
      EXPECT_EQ(declared[0].port, 12);
      EXPECT_EQ(declared[0].vendorId, c.vendor);
      EXPECT_EQ(declared[0].productId, c.product);
    }
    Terminate(process);
  }
}

TEST_F(DevsimProgram, ServesRfc2217OnAFreePort) {
  QProcess process;
  const QString url = Start(process, {QStringLiteral("--model"), QStringLiteral("loopback"),
                                      QStringLiteral("--rfc2217"), QStringLiteral("0")});
  ASSERT_TRUE(url.startsWith(QStringLiteral("rfc2217://127.0.0.1:"))) << url.toStdString();
  // Port 0 asks for a free port; the text after the last colon is the chosen port, which must be
  // positive.
  EXPECT_GT(url.section(QLatin1Char(':'), -1).toInt(), 0);
  Terminate(process);
}

TEST_F(DevsimProgram, UnknownOptionsExitWithCodeTwo) {
  // An unknown option, an unknown model and an option missing its value are all caught before
  // serving, so the process exits by itself.
  const char* cases[] = {"--model loopback --pty --bogus", "--bogus", "--model nothing --pty",
                         "--model loopback --pty --baud"};
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    QProcess process;
    process.start(Program(), Args(line));
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_FALSE(process.readAllStandardError().isEmpty());
  }
}

// What the README tells a new user about the emulator is in its --help:
// every option and every profile (the profile tables are the emulator's).
TEST_F(DevsimProgram, HelpListsWhatTheReadmeNames) {
  QProcess process;
  process.start(Program(), {QStringLiteral("--help")});
  ASSERT_TRUE(process.waitForFinished(5000));
  EXPECT_EQ(process.exitCode(), 0);
  const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());

  QFile file(QStringLiteral(TS_SOURCE_DIR "/README.md"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString readme = QString::fromUtf8(file.readAll());
  // The section runs from its heading to the next "## " heading; if there is none, indexOf gives
  // -1, the length passed to mid is negative and mid takes the rest of the file.
  const qsizetype from = readme.indexOf(QStringLiteral("## Device emulator"));
  ASSERT_GE(from, 0);
  const QString section = readme.mid(from, readme.indexOf(QStringLiteral("\n## "), from + 1) - from);

  QStringList options;
  static const QRegularExpression kOption(QStringLiteral("--[a-z0-9][a-z0-9-]*"));
  for (auto it = kOption.globalMatch(section); it.hasNext();) options << it.next().captured();
  options.removeDuplicates();
  // At least 15 options must be found, so an empty or mis-cut section cannot pass trivially.
  EXPECT_GE(options.size(), 15);
  for (const QString& option : options) {
    // The lookahead stops a short option such as "--usb" from matching inside "--usb-ids".
    const QRegularExpression listed(QRegularExpression::escape(option) + QStringLiteral("(?![a-z0-9-])"));
    EXPECT_TRUE(help.contains(listed)) << option.toStdString() << " is not in --help";
  }

  QStringList profiles = ArgoProfiles::Names();
  profiles << BrioProfiles::Names(1) << BrioProfiles::Names(2);
  for (const QString& profile : profiles) {
    // Profile names need a boundary on both sides because they are plain words that can sit inside
    // longer ones.
    const QRegularExpression named(QStringLiteral("(?<![a-z0-9-])") + QRegularExpression::escape(profile) +
                                   QStringLiteral("(?![a-z0-9-])"));
    EXPECT_TRUE(help.contains(named)) << profile.toStdString() << " is not in --help";
    EXPECT_TRUE(section.contains(named)) << profile.toStdString() << " is not in the README";
  }
  for (const QString& model : ModelRegistry::Names())
    EXPECT_TRUE(help.contains(model)) << model.toStdString();
}

}  // namespace
