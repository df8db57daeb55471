/*
 * Checks PortMap, which maps COM-style port numbers to device paths and back. When the ports
 * environment variable is unset, FromEnvironment fills default ranges and lets a ports.ini under
 * XDG_CONFIG_HOME override single entries. When the variable is set, the file it names is the only
 * source, and a missing file gives an empty map. EnvGuard sets or clears each variable for the
 * test's scope, and every file lives in a temporary directory. Further tests cover reverse lookup
 * through symlinks, finding USB serial adapters in a sysfs-like tree, and adapter ids declared
 * beside entries.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ostream>

#include "platform/port_map.h"
#include "tests/support/env_guard.h"
#include "tests/support/qstring_print_to.h"

namespace {

using test_support::EnvGuard;

// Creates missing parent folders first so nested config paths can be written. Because ASSERT
// inside a void helper only returns from the helper, the calling test carries on even if the open
// fails.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A name is 'COM' in any letter case followed by a number, or a bare number. Surrounding spaces
// are trimmed and leading zeros are allowed, but the number must lie in 1..255. Anything else
// gives 0, including COM0, COM256, an inner space and other prefixes.
TEST(PortMap, NumberFromName) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {{"COM1", 1}, {"com12", 12}, {" Com255 ", 255}, {"12", 12},   {"COM012", 12},
               {"COM0", 0}, {"COM256", 0}, {"COM", 0},        {"COM-1", 0}, {"COMx", 0},
               {"LPT1", 0}, {"", 0},       {"COM1000", 0},    {"COM 1", 0}};
  for (const Case& c : cases) EXPECT_EQ(PortMap::NumberFromName(QLatin1String(c.name)), c.number) << c.name;
  EXPECT_EQ(PortMap::NameFromNumber(7), QStringLiteral("COM7"));
}

// The defaults put COM1-32 on ttyS0-31, COM33-96 on ttyUSB0-63 and COM97-160 on ttyACM0-63.
// Numbers outside these ranges, and numbers of 0 or below, map to an empty path. Reverse lookup
// matches whole paths, so /dev/ttyS01 is not ttyS1 and ttyUSB64 lies past the USB range.
TEST(PortMap, DefaultRanges) {
  QTemporaryDir dir;
  const QString cfg = dir.filePath(QStringLiteral("cfg"));
  EnvGuard ports("THERMASENTINEL_PORTS", std::nullopt);
  EnvGuard xdg("XDG_CONFIG_HOME", cfg);
  const PortMap map = PortMap::FromEnvironment();
  struct Case {
    int number;
    const char* path;
  } cases[] = {{1, "/dev/ttyS0"},
               {32, "/dev/ttyS31"},
               {33, "/dev/ttyUSB0"},
               {96, "/dev/ttyUSB63"},
               {97, "/dev/ttyACM0"},
               {160, "/dev/ttyACM63"},
               {161, ""},
               {0, ""},
               {255, ""},
               {256, ""},
               {-3, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(map.PathForNumber(c.number), QLatin1String(c.path)) << c.number;
    if (*c.path) {
      EXPECT_EQ(map.NumberForPath(QLatin1String(c.path)), c.number) << c.path;
    }
  }
  EXPECT_EQ(map.PathForName(QStringLiteral("com33")), QStringLiteral("/dev/ttyUSB0"));
  EXPECT_EQ(map.NumberForPath(QStringLiteral("/dev/ttyS01")), 0);
  EXPECT_EQ(map.NumberForPath(QStringLiteral("/dev/ttyUSB64")), 0);
  EXPECT_EQ(map.NumberForPath(QStringLiteral("/dev/pts/3")), 0);
  EXPECT_FALSE(QFileInfo::exists(cfg));  // looking for ports.ini creates nothing
}

// User-file entries replace only the ports they name, and keys are matched regardless of letter
// case. An empty value switches a port off, and a number beyond the defaults, such as COM200, adds
// a port. Once COM1 is remapped, /dev/ttyS0 no longer maps back to any number.
TEST(PortMap, UserFileEntriesOverrideDefaults) {
  QTemporaryDir dir;
  const QString cfg = dir.filePath(QStringLiteral("cfg"));
  EnvGuard ports("THERMASENTINEL_PORTS", std::nullopt);
  EnvGuard xdg("XDG_CONFIG_HOME", cfg);
  WriteFile(cfg + QStringLiteral("/ThermaSentinel/ports.ini"),
            "[Ports]\r\nCOM1=/dev/pts/7\r\ncom2=\r\nCOM200=rfc2217://localhost:7001\r\n");
  const PortMap map = PortMap::FromEnvironment();
  EXPECT_EQ(map.PathForNumber(1), QStringLiteral("/dev/pts/7"));
  EXPECT_EQ(map.PathForNumber(2), QString());  // an empty entry switches the port off
  EXPECT_EQ(map.PathForNumber(3), QStringLiteral("/dev/ttyS2"));
  EXPECT_EQ(map.PathForNumber(200), QStringLiteral("rfc2217://localhost:7001"));
  EXPECT_EQ(map.NumberForPath(QStringLiteral("rfc2217://localhost:7001")), 200);
  EXPECT_EQ(map.NumberForPath(QStringLiteral("/dev/ttyS0")), 0);  // COM1 is elsewhere now
}

// The file named by the variable replaces the defaults entirely. The section name matches
// regardless of letter case, spaces around '=' are trimmed, the first COM3 line wins over the
// later one, and keys in other sections, such as COM4 under [Other], are ignored.
TEST(PortMap, EnvironmentFileHoldsTheOnlyEntries) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("ports.ini"));
  WriteFile(file,
            "[ports]\nCOM3 = /dev/pts/5\nCOM7=rfc2217://127.0.0.1:7000\nCOMx=/dev/null\nCOM300=/dev/null\n"
            "COM3=/dev/second\n[Other]\nCOM4=/dev/null\n");
  EnvGuard ports("THERMASENTINEL_PORTS", file);
  const PortMap map = PortMap::FromEnvironment();
  EXPECT_EQ(map.PathForName(QStringLiteral("COM3")), QStringLiteral("/dev/pts/5"));
  EXPECT_EQ(map.PathForName(QStringLiteral("COM7")), QStringLiteral("rfc2217://127.0.0.1:7000"));
  for (int n : {1, 4, 33, 97, 255}) EXPECT_EQ(map.PathForNumber(n), QString()) << n;
  EXPECT_EQ(map.NumberForPath(QStringLiteral("/dev/ttyS0")), 0);

  // A missing file: no ports at all.
  const QString missing = dir.filePath(QStringLiteral("none.ini"));
  // A second guard on the same variable points it at a file that does not exist. Because the
  // override is set, no defaults are filled in.
  EnvGuard none("THERMASENTINEL_PORTS", missing);
  EXPECT_EQ(PortMap::FromEnvironment().PathForNumber(1), QString());
}

// NumberForPath resolves symlinks on both sides, so a link to an entry's device matches, and so
// does an entry that is itself given as a link. Only the listed entries are consulted.
TEST(PortMap, NumberForPathFollowsLinks) {
  QTemporaryDir dir;
  const QString device = dir.filePath(QStringLiteral("device"));
  WriteFile(device, "");
  const QString link = dir.filePath(QStringLiteral("by-id-link"));
  ASSERT_TRUE(QFile::link(device, link));
  const PortMap map = PortMap::FromEntries({{9, device}, {10, QStringLiteral("rfc2217://h:1")}});
  EXPECT_EQ(map.NumberForPath(device), 9);
  EXPECT_EQ(map.NumberForPath(link), 9);
  const PortMap viaLink = PortMap::FromEntries({{11, link}});
  EXPECT_EQ(viaLink.NumberForPath(device), 11);
  EXPECT_EQ(map.NumberForPath(QStringLiteral("/dev/ttyUSB0")), 0);  // entries only
  EXPECT_EQ(map.NumberForPath(QString()), 0);
}

// Of the drivers set up here, only nodes bound to cp210x or ftdi_sio are reported, so ttyUSB2 and
// ttyACM0 drop out. ttyUSB5 counts through its dangling link, which shows that the link's final
// name is what matters. ttyUSB70 drops out because the default map has no number for it. The
// result is 33 for ttyUSB0, 34 for ttyUSB1 and 38 for ttyUSB5, in ascending order.
TEST(PortMap, UsbSerialPortsFromSysfs) {
  QTemporaryDir dir;
  const QString root = dir.filePath(QStringLiteral("class/tty"));
  const QString drivers = dir.filePath(QStringLiteral("drivers"));
  for (const char* d : {"cp210x", "ftdi_sio", "pl2303", "cdc_acm"})
    QDir().mkpath(drivers + QLatin1Char('/') + QLatin1String(d));
  struct Node {
    const char* name;
    const char* driver;  // nullptr: no device folder
  } nodes[] = {{"ttyUSB1", "ftdi_sio"}, {"ttyUSB0", "cp210x"}, {"ttyUSB2", "pl2303"},
               {"ttyACM0", "cdc_acm"},  {"ttyS0", nullptr},    {"ttyUSB70", "cp210x"}};
  for (const Node& n : nodes) {
    const QString deviceDir = root + QLatin1Char('/') + QLatin1String(n.name) + QStringLiteral("/device");
    if (!n.driver) {
      QDir().mkpath(root + QLatin1Char('/') + QLatin1String(n.name));
      continue;
    }
    QDir().mkpath(deviceDir);
    ASSERT_TRUE(QFile::link(drivers + QLatin1Char('/') + QLatin1String(n.driver),
                            deviceDir + QStringLiteral("/driver")));
  }
  // A link whose target is missing still names its driver.
  QDir().mkpath(root + QStringLiteral("/ttyUSB5/device"));
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone/ftdi_sio")),
                          root + QStringLiteral("/ttyUSB5/device/driver")));

  QTemporaryDir cfgDir;
  const QString cfg = cfgDir.path();
  EnvGuard ports("THERMASENTINEL_PORTS", std::nullopt);
  EnvGuard xdg("XDG_CONFIG_HOME", cfg);
  EXPECT_EQ(PortMap::FromEnvironment().UsbSerialPorts(root), (QList<int>{33, 34, 38}));
  // Reported through the map: only mapped adapters count.
  const PortMap entries = PortMap::FromEntries({{5, QStringLiteral("/dev/ttyUSB1")}});
  EXPECT_EQ(entries.UsbSerialPorts(root), QList<int>{5});
  // A root folder that does not exist gives an empty list.
  EXPECT_TRUE(entries.UsbSerialPorts(dir.filePath(QStringLiteral("nothing"))).isEmpty());
}

}  // namespace

namespace {

// A port served by a device server or an emulator declares its adapter by a
// "COMn.usb" key beside its entry; files without such keys read as before,
// and a malformed or orphaned declaration declares nothing.
TEST(PortMap, DeclaredAdaptersBesideTheirEntries) {
  // A declaration counts only when it is a vendor:product pair of hex ids of up to four digits,
  // beside a non-empty entry for a valid port. That rules out COM9 (no product), COM10 (a third
  // field), COM11 (a non-hex digit), COM14 (a five-digit vendor), COM12 (no entry), COM13 (an
  // empty entry) and COM0. The key's letter case is ignored, as com7.USB shows.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("ports.ini"));
  WriteFile(file,
            "[Ports]\r\n"
            "COM7=rfc2217://127.0.0.1:4000\r\n"
            "com7.USB = 10c4:80C4\r\n"
            "COM8=/dev/pts/5\r\n"
            "COM8.usb=403:6001\r\n"
            "COM9=rfc2217://127.0.0.1:4001\r\n"
            "COM9.usb=10C4\r\n"
            "COM10=/dev/pts/6\r\n"
            "COM10.usb=10C4:80C4:1\r\n"
            "COM11=/dev/pts/7\r\n"
            "COM11.usb=1XC4:80C4\r\n"
            "COM12.usb=10C4:80C4\r\n"
            "COM13=\r\n"
            "COM13.usb=10C4:80C4\r\n"
            "COM14=/dev/pts/8\r\n"
            "COM14.usb=10C45:80C4\r\n"
            "COM0.usb=10C4:80C4\r\n");
  EnvGuard ports("THERMASENTINEL_PORTS", file);
  const PortMap map = PortMap::FromEnvironment();
  // The keys do not disturb the entries.
  EXPECT_EQ(map.PathForNumber(7), QStringLiteral("rfc2217://127.0.0.1:4000"));
  EXPECT_EQ(map.PathForNumber(8), QStringLiteral("/dev/pts/5"));
  EXPECT_EQ(map.PathForNumber(12), QString());
  // The ids are read as hexadecimal, so 403 gives 0x0403.
  const QList<PortMap::DeclaredAdapter> declared = map.DeclaredAdapters();
  ASSERT_EQ(declared.size(), 2);
  EXPECT_EQ(declared[0].port, 7);
  EXPECT_EQ(declared[0].vendorId, 0x10C4);
  EXPECT_EQ(declared[0].productId, 0x80C4);
  EXPECT_EQ(declared[1].port, 8);
  EXPECT_EQ(declared[1].vendorId, 0x0403);
  EXPECT_EQ(declared[1].productId, 0x6001);
  // UsbKeyOf spells the key with an upper-case COM and a lower-case suffix.
  EXPECT_EQ(PortMap::UsbKeyOf(7), QStringLiteral("COM7.usb"));

  // An old file without declarations: the same entries, nothing declared.
  WriteFile(file, "[Ports]\r\nCOM7=rfc2217://127.0.0.1:4000\r\n");
  // Rewriting the file and building a new map shows that FromEnvironment reads the file afresh on
  // each call.
  const PortMap old = PortMap::FromEnvironment();
  EXPECT_EQ(old.PathForNumber(7), QStringLiteral("rfc2217://127.0.0.1:4000"));
  EXPECT_TRUE(old.DeclaredAdapters().isEmpty());
}

}  // namespace
