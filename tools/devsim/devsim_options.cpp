/*
 * Turns the devsim command line into DevsimOptions and edits the ports ini file. Parse makes one
 * pass over the arguments. Options that take a value call TakeValue or TakeNumber, which move the
 * shared index past that value. Anything Parse does not recognise is passed on to the model
 * unchanged. The rules that link options to each other are checked only after the pass, so the
 * order of options on the command line does not matter. SplitOptionValues splits "--name=value"
 * arguments into two. SetPortsEntry reads the whole file, edits its lines in memory and writes
 * them back through QSaveFile.
 */
#include "tools/devsim/devsim_options.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSaveFile>

#include "platform/port_map.h"
#include "tools/devsim/argo_model.h"
#include "tools/devsim/brio_device_model.h"
#include "tools/devsim/model_registry.h"

namespace {

// Moves `i` onto the value that follows the option at `i`. When the option is the last argument,
// `i` stays where it is and the error names the option.
bool TakeValue(const QStringList& args, qsizetype& i, QString& value, QString& error) {
  if (i + 1 >= args.size()) {
    error = QStringLiteral("option %1 needs a value").arg(args.at(i));
    return false;
  }
  value = args.at(++i);
  return true;
}

// Accepts only text that QString::toInt reads whole as a decimal number within [low, high], both
// bounds included; for example "--com 0" fails because low is 1.
bool TakeNumber(const QStringList& args, qsizetype& i, int low, int high, int& number, QString& error) {
  QString value;
  if (!TakeValue(args, i, value, error)) return false;
  bool ok = false;
  number = value.toInt(&ok);
  if (!ok || number < low || number > high) {
    // TakeValue has already moved `i` onto the value, so the option's own name is at i - 1.
    error = QStringLiteral("option %1 needs a number from %2 to %3, not \"%4\"")
                .arg(args.at(i - 1))
                .arg(low)
                .arg(high)
                .arg(value);
    return false;
  }
  return true;
}

}  // namespace

// Only arguments that begin with "--" and contain a '=' are split, and only at the first '='. So
// "--a=b=c" gives "--a" and "b=c", while "-x=1" and "value=1" pass through whole.
QStringList SplitOptionValues(const QStringList& options) {
  QStringList args;
  for (const QString& o : options) {
    const qsizetype eq = o.indexOf(QLatin1Char('='));
    if (o.startsWith(QStringLiteral("--")) && eq > 0) {
      args << o.left(eq) << o.mid(eq + 1);
    } else {
      args << o;
    }
  }
  return args;
}

// The placeholders are filled, in order, with the registry's model names joined by commas and the
// help texts of argo, first-generation Brio and second-generation Brio.
QString DevsimOptions::Usage() {
  return QStringLiteral(
             "Usage: thermasentinel-devsim --model NAME [model options]\n"
             "                             (--pty [--link PATH] | --rfc2217 PORT)\n"
             "                             [--ports-file FILE --com N [--usb-ids IDS]]\n"
             "       thermasentinel-devsim --list-models | --help\n"
             "\n"
             "Emulates a device on a pseudo-terminal or an RFC 2217 port and prints\n"
             "where to reach it (the terminal's path or rfc2217://127.0.0.1:PORT) on\n"
             "one line. Runs until interrupted.\n"
             "\n"
             "  --model NAME       the device model: %1\n"
             "  --pty              serve on a new pseudo-terminal\n"
             "  --link PATH        also make PATH a symbolic link to the terminal\n"
             "  --rfc2217 PORT     serve RFC 2217 on 127.0.0.1:PORT (0: any free port)\n"
             "  --busy-after-close MS\n"
             "                     with --rfc2217: the port stays in use MS milliseconds\n"
             "                     after a client left, refusing clients meanwhile (as an\n"
             "                     access server still closing its serial line)\n"
             "  --nagle            with --rfc2217: leave Nagle's algorithm on for the\n"
             "                     connection, as ser2net does by default (a small\n"
             "                     segment waits while one sent before is unacknowledged)\n"
             "  --ports-file FILE  write COM<N>=<where> into section [Ports] of FILE\n"
             "  --com N            the COM number for --ports-file (1..255)\n"
             "  --usb-ids IDS      with --ports-file, also write COM<N>.usb=IDS, the USB\n"
             "                     adapter the port stands for (VVVV:PPPP in hex), so the\n"
             "                     program's device search probes it; default: the model\n"
             "                     family's adapter (argo 0403:6001, brio and brio2\n"
             "                     10C4:80C4); none: no such key\n"
             "Other options go to the model (\"--name value\" or \"--name=value\").\n"
             "\n"
             "argo is the single-colour family (with the ratio models among its\n"
             "profiles); brio is the first-generation Brio, brio2 the second\n"
             "generation. The Brio models draw their supply from DTR and answer their\n"
             "bootstrap loader at even parity: serve them with --rfc2217, which\n"
             "carries both. A pseudo-terminal carries neither; there give\n"
             "--external-power --ignore-parity.\n"
             "\n"
             "%2\n%3\n%4\n"
             "loopback options:\n"
             "  --baud N                  line speed (default 9600); echoes every byte\n")
      .arg(ModelRegistry::Names().join(QStringLiteral(", ")), ArgoModel::OptionsHelp(),
           BrioDeviceModel::OptionsHelp(1), BrioDeviceModel::OptionsHelp(2));
}

bool DevsimOptions::Parse(const QStringList& args, DevsimOptions& out, QString& error) {
  // Resets `out` to defaults, so nothing from an earlier call survives, not even when this call
  // fails.
  out = DevsimOptions{};
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args.at(i);
    if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
      out.help = true;
    } else if (a == QStringLiteral("--list-models")) {
      out.listModels = true;
    } else if (a == QStringLiteral("--model")) {
      // A repeated option overwrites its earlier value. Only the pairing of --pty with --rfc2217
      // is refused.
      if (!TakeValue(args, i, out.model, error)) return false;
    } else if (a == QStringLiteral("--pty")) {
      // A second --pty is accepted; only the other transport is refused.
      if (out.transport == Transport::Rfc2217) {
        error = QStringLiteral("--pty and --rfc2217 exclude each other");
        return false;
      }
      out.transport = Transport::Pty;
    } else if (a == QStringLiteral("--rfc2217")) {
      if (out.transport == Transport::Pty) {
        error = QStringLiteral("--pty and --rfc2217 exclude each other");
        return false;
      }
      // Port 0 is allowed; the server is given 0, and the usage text says this means any free
      // port.
      if (!TakeNumber(args, i, 0, 65535, out.tcpPort, error)) return false;
      out.transport = Transport::Rfc2217;
    } else if (a == QStringLiteral("--busy-after-close")) {
      if (!TakeNumber(args, i, 0, 600000, out.busyAfterCloseMs, error)) return false;
    } else if (a == QStringLiteral("--nagle")) {
      out.nagle = true;
    } else if (a == QStringLiteral("--link")) {
      if (!TakeValue(args, i, out.link, error)) return false;
    } else if (a == QStringLiteral("--ports-file")) {
      if (!TakeValue(args, i, out.portsFile, error)) return false;
    } else if (a == QStringLiteral("--com")) {
      if (!TakeNumber(args, i, 1, 255, out.com, error)) return false;
    } else if (a == QStringLiteral("--usb-ids")) {
      if (!TakeValue(args, i, out.usbIds, error)) return false;
      std::uint16_t vendor = 0;
      std::uint16_t product = 0;
      // The literal "none" is kept as it is, for main to turn into no key. Any other value must be
      // accepted by PortMap::ParseUsbIds; the numbers it parses are discarded here.
      if (out.usbIds != QStringLiteral("none") && !PortMap::ParseUsbIds(out.usbIds, vendor, product)) {
        error =
            QStringLiteral("invalid --usb-ids value: %1 (VVVV:PPPP in hexadecimal, or none)").arg(out.usbIds);
        return false;
      }
    } else {
      // Unknown arguments, including the values of model options such as the "9600" in "--baud
      // 9600", are kept in their original order.
      out.modelOptions.append(a);
    }
  }
  // With --help or --list-models every later check is skipped, even when no model or transport was
  // given.
  if (out.help || out.listModels) return true;
  if (out.model.isEmpty()) {
    // When some arguments went unclaimed, the error names the first of them rather than the
    // missing --model.
    error = out.modelOptions.isEmpty() ? QStringLiteral("no model given (--model NAME)")
                                       : QStringLiteral("unknown option: %1").arg(out.modelOptions.first());
    return false;
  }
  if (out.transport == Transport::None) {
    error = QStringLiteral("give --pty or --rfc2217 PORT");
    return false;
  }
  // "--busy-after-close 0" passes without --rfc2217, because only a positive value is checked.
  if (out.busyAfterCloseMs > 0 && out.transport != Transport::Rfc2217) {
    error = QStringLiteral("--busy-after-close needs --rfc2217");
    return false;
  }
  if (out.nagle && out.transport != Transport::Rfc2217) {
    error = QStringLiteral("--nagle needs --rfc2217");
    return false;
  }
  if (!out.link.isEmpty() && out.transport != Transport::Pty) {
    error = QStringLiteral("--link needs --pty");
    return false;
  }
  // The two must come together. A ports file without --com leaves com at 0 and fails, as does
  // --com without a file. com can be 0 only when --com is absent, because TakeNumber refuses 0.
  if (out.portsFile.isEmpty() != (out.com == 0)) {
    error = QStringLiteral("--ports-file and --com go together");
    return false;
  }
  // This includes "--usb-ids none": the value is only ever written into a ports file.
  if (!out.usbIds.isEmpty() && out.portsFile.isEmpty()) {
    error = QStringLiteral("--usb-ids needs --ports-file");
    return false;
  }
  return true;
}

bool SetPortsEntry(const QString& path, int com, const QString& value, QString& error,
                   const QString& usbIds) {
  QByteArray content;
  QFile existing(path);
  // A file that does not exist starts as empty content. A file that exists but cannot be opened
  // ends the call before anything is written.
  if (existing.exists()) {
    if (!existing.open(QIODevice::ReadOnly)) {
      error = QStringLiteral("cannot read %1: %2").arg(path, existing.errorString());
      return false;
    }
    content = existing.readAll();
    existing.close();
  }
  // For example, com 3 gives the keys COM3 and COM3.usb.
  const QByteArray name = QByteArrayLiteral("COM") + QByteArray::number(com);
  const QByteArray usbName = name + QByteArrayLiteral(".usb");
  // The keys to set, in the order they stand; an empty value removes its key.
  const QList<QPair<QByteArray, QByteArray>> wanted = {
      {name, name + '=' + value.toLocal8Bit()},
      {usbName, usbIds.isEmpty() ? QByteArray() : usbName + '=' + usbIds.toLatin1()}};

  // Splitting on '\n' leaves an empty last element when the file ends in a newline. Dropping it
  // keeps each rewrite from adding a blank line.
  QList<QByteArray> lines = content.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // Each key gets its own scan, because the first edit may insert or remove a line and shift the
  // indexes the second key needs.
  for (const auto& [key, entry] : wanted) {
    qsizetype section = -1;  // index of the [Ports] header
    qsizetype sectionEnd = -1;
    qsizetype found = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QByteArray line = lines.at(i).trimmed();
      // A header line closes an open [Ports] section. The header name is compared
      // case-insensitively, and only the first [Ports] header counts.
      if (line.startsWith('[')) {
        if (section >= 0 && sectionEnd < 0) sectionEnd = i;
        if (section < 0 && line.toLower() == "[ports]") section = i;
        continue;
      }
      // Only the first matching key inside the first [Ports] section is taken. Keys are compared
      // case-insensitively with surrounding spaces ignored, so "com3 = x" is found for COM3. Lines
      // without a '=' after their first character never match.
      if (section >= 0 && sectionEnd < 0 && found < 0) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed().toLower() == key.toLower()) found = i;
      }
    }
    // An empty entry removes only the first match. A key that is absent stays absent, and no
    // section is created for it.
    if (entry.isEmpty()) {
      if (found >= 0) lines.removeAt(found);
    } else if (found >= 0) {
      // The whole line is replaced by the entry, so the original spacing and key case are not
      // kept.
      lines[found] = entry;
    } else if (section >= 0) {
      // After the section's last non-empty line.
      qsizetype at = sectionEnd < 0 ? lines.size() : sectionEnd;
      while (at > section + 1 && lines.at(at - 1).trimmed().isEmpty()) --at;
      // Blank lines at the end of the section stay after the new entry. For example, with [Ports],
      // COM1=a, an empty line, then [Other], `at` goes from 3 back to 2, so COM2 lands directly
      // after COM1.
      lines.insert(at, entry);
    } else {
      // With no [Ports] section anywhere, one is appended at the end. The second key then finds it
      // in its own scan.
      lines.append(QByteArrayLiteral("[Ports]"));
      lines.append(entry);
    }
  }

  // QSaveFile writes to a temporary file, and only commit() replaces `path`; if anything fails,
  // the old file stays as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  // Every line, the last one included, gets a '\n', so the file always ends in a newline.
  for (const QByteArray& line : lines) {
    file.write(line);
    file.write("\n");
  }
  // The results of write() are not checked here; a failed write makes commit() fail, and that is
  // reported.
  if (!file.commit()) {
    error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}
