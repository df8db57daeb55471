/*
 * Maps COM numbers to device paths and back. FromEnvironment picks the ini file and whether
 * default ranges apply; FromIni reads [Ports] into explicit entries and declared USB adapters.
 * Lookups try explicit entries first and fall back to kDefaultRanges only when the map allows
 * them. NumberForPath also compares canonical paths, so a symlink to a device finds its port.
 * UsbSerialPorts scans a sysfs tty folder for adapters of two drivers and maps their device nodes
 * through NumberForPath.
 */
#include "platform/port_map.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>

#include "platform/folders.h"
#include "platform/ini_file.h"

namespace {

struct DefaultRange {
  int firstPort;
  int count;
  const char* prefix;
};

constexpr DefaultRange kDefaultRanges[] = {
    {1, 32, "/dev/ttyS"},
    {33, 64, "/dev/ttyUSB"},
    {97, 64, "/dev/ttyACM"},
};

// The port number of a path in the default ranges, 0 when none.
int DefaultNumberForPath(const QString& path) {
  for (const DefaultRange& r : kDefaultRanges) {
    const QString prefix = QLatin1String(r.prefix);
    if (!path.startsWith(prefix)) continue;
    const QString rest = path.mid(prefix.size());
    // Only one to three characters may follow the prefix.
    if (rest.isEmpty() || rest.size() > 3) continue;
    bool ok = false;
    const int index = rest.toInt(&ok);
    // Rejects leading zeros and signs, so "/dev/ttyS01" and "/dev/ttyS+1" map to nothing.
    if (!ok || !rest[0].isDigit() || (rest.size() > 1 && rest[0] == QLatin1Char('0'))) continue;
    // Example: "/dev/ttyUSB5" gives index 5, below 64, so port 33 + 5 = 38.
    if (index >= 0 && index < r.count) return r.firstPort + index;
  }
  return 0;
}

QString Canonical(const QString& path) {
  // Only absolute paths are canonicalised; other values such as rfc2217 URLs compare as written,
  // and a path that does not exist (empty canonical form) stays as given.
  if (!path.startsWith(QLatin1Char('/'))) return path;
  const QString c = QFileInfo(path).canonicalFilePath();
  return c.isEmpty() ? path : c;
}

}  // namespace

PortMap PortMap::FromEnvironment() {
  PortMap map;
  QString file = qEnvironmentVariable("THERMASENTINEL_PORTS");
  if (!file.isEmpty()) {
    // With the variable set, the file's entries are the only ports.
    map.defaultRanges_ = false;
  } else {
    file = Folders::UserDataFolder(QStringLiteral("ThermaSentinel"), false) + QStringLiteral("/ports.ini");
  }
  return FromIni(IniFile(file), map.defaultRanges_);
}

PortMap PortMap::FromIni(const IniFile& ini, bool defaultRanges) {
  PortMap map;
  map.defaultRanges_ = defaultRanges;
  const QString section = QStringLiteral("Ports");
  for (const QString& key : ini.ReadSection(section)) {
    // Keys not starting with COM are ignored. Both "COM5" and "com05" give number 5; whichever
    // ReadSection lists first is kept.
    if (!key.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) continue;
    if (key.endsWith(QLatin1String(".usb"), Qt::CaseInsensitive)) {
      // "COM7.usb" chopped by four gives "COM7", number 7; the adapter is stored only when the ids
      // parse and 7 is not declared yet.
      const int number = NumberFromName(key.chopped(4));
      DeclaredAdapter a;
      a.port = number;
      if (number != 0 && !map.declared_.contains(number) &&
          ParseUsbIds(ini.ReadString(section, key, QString()), a.vendorId, a.productId))
        map.declared_.insert(number, a);
      continue;
    }
    const int number = NumberFromName(key);
    if (number == 0 || map.entries_.contains(number)) continue;
    // An empty value is stored too, so PathForNumber returns it empty and the default range for
    // that number is not used.
    map.entries_.insert(number, ini.ReadString(section, key, QString()));
  }
  return map;
}

PortMap PortMap::FromEntries(const QMap<int, QString>& entries) {
  PortMap map;
  map.defaultRanges_ = false;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    // Numbers outside 1..255 are dropped and paths trimmed.
    if (it.key() >= 1 && it.key() <= kMaxPort) map.entries_.insert(it.key(), it.value().trimmed());
  }
  return map;
}

int PortMap::NumberFromName(const QString& portName) {
  QString s = portName.trimmed();
  if (s.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) s = s.mid(3);
  // Only one to three digits pass: "COM256" is 256, out of range, and "COM 5" fails the digit
  // check, both giving 0.
  if (s.isEmpty() || s.size() > 3) return 0;
  for (QChar c : s) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
  }
  const int n = s.toInt();
  return (n >= 1 && n <= kMaxPort) ? n : 0;
}

QString PortMap::PathForNumber(int number) const {
  if (number < 1 || number > kMaxPort) return QString();
  if (auto it = entries_.constFind(number); it != entries_.constEnd()) return it.value();
  if (!defaultRanges_) return QString();
  for (const DefaultRange& r : kDefaultRanges) {
    if (number >= r.firstPort && number < r.firstPort + r.count) {
      // Example: 40 lies in the range from 33, so it gives "/dev/ttyUSB7".
      return QLatin1String(r.prefix) + QString::number(number - r.firstPort);
    }
  }
  return QString();
}

int PortMap::NumberForPath(const QString& path) const {
  const QString wanted = path.trimmed();
  if (wanted.isEmpty()) return 0;
  const QString canonical = Canonical(wanted);
  for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
    if (it.value().isEmpty()) continue;
    if (it.value() == wanted || Canonical(it.value()) == canonical) return it.key();
  }
  if (!defaultRanges_) return 0;
  // The default ranges are tried with the path as written, then with its canonical form.
  for (const QString& candidate : {wanted, canonical}) {
    const int n = DefaultNumberForPath(candidate);
    // A number with an entry of its own no longer names this path.
    if (n != 0 && !entries_.contains(n)) return n;
  }
  return 0;
}

QList<int> PortMap::UsbSerialPorts(const QString& sysfsRoot) const {
  QList<int> ports;
  const QDir root(sysfsRoot);
  const QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
  for (const QString& name : names) {
    const QFileInfo driver(root.filePath(name) + QStringLiteral("/device/driver"));
    if (!driver.isSymLink()) continue;
    const QString driverName = QFileInfo(driver.symLinkTarget()).fileName();
    // The driver is the last component of the device's driver symlink target.
    if (driverName != QLatin1String("cp210x") && driverName != QLatin1String("ftdi_sio")) continue;
    const int number = NumberForPath(QStringLiteral("/dev/") + name);
    // Duplicates are dropped and the list sorted, so each port appears once, ascending.
    if (number != 0 && !ports.contains(number)) ports.append(number);
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}

QList<PortMap::DeclaredAdapter> PortMap::DeclaredAdapters() const {
  QList<DeclaredAdapter> adapters;
  // declared_ is keyed by number, so iteration is ascending; an adapter whose port maps to nothing
  // is left out.
  for (const DeclaredAdapter& a : declared_)
    if (!PathForNumber(a.port).isEmpty()) adapters.append(a);
  return adapters;
}

bool PortMap::ParseUsbIds(const QString& text, std::uint16_t& vendorId, std::uint16_t& productId) {
  const QStringList parts = text.trimmed().split(QLatin1Char(':'));
  if (parts.size() != 2) return false;
  std::uint16_t ids[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const QString part = parts.at(i).trimmed();
    // At most four hex digits each, so every id fits in 16 bits; "10C4:80C4" gives 0x10C4 and
    // 0x80C4.
    if (part.isEmpty() || part.size() > 4) return false;
    for (QChar c : part)
      if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7F) return false;
    ids[i] = static_cast<std::uint16_t>(part.toUInt(nullptr, 16));
  }
  // The outputs are written only on success.
  vendorId = ids[0];
  productId = ids[1];
  return true;
}
