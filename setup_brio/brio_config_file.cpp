/*
 * Writes and reads the device configuration text file. Compose builds a header (magic line, dash
 * rule, model line, range limits) and a [BEGIN]…[END] body of name=value lines from the registry's
 * Get functions, and Save writes that text through QSaveFile. Parse splits the bytes into lines
 * and checks the magic and model lines against the profile. It then takes the range limits from
 * the header and turns each body line into an entry, provided it names a registered control of a
 * kind the profile reads. Load applies those entries through the registry and then runs the
 * profile's PostLoad. The Reporting variants wrap Save and Load and pass a language-resolved
 * message to a callback.
 */
#include "setup_brio/brio_config_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/ini_file.h"
#include "platform/number_text.h"
#include "ui/lng_ini_supp.h"

namespace {

// Must equal the file's first line exactly; any other first line makes Parse return NotValid.
const QString kMagic = QStringLiteral("ThermaSentinel-CONFIGURATION-FILE V2");
const QString kBegin = QStringLiteral("[BEGIN]");
const QString kEnd = QStringLiteral("[END]");
// Both header prefixes are six characters long, which RangeValue relies on when it skips them with
// mid(6).
const QString kTmin = QStringLiteral("_Tmin=");
const QString kTmax = QStringLiteral("_Tmax=");
// Written after each range value, and cut off again when the value is read.
constexpr char16_t kDegree = 0x00B0;

// One line as text: UTF-8 when its bytes are valid UTF-8 (a file edited
// elsewhere), Windows-1252 otherwise (the files the program writes).
QString LineText(const QByteArray& bytes) {
  // Pure 7-bit lines read the same in every encoding the reader accepts, so they skip the decoder.
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii) return QString::fromLatin1(bytes);
  // A fresh decoder for each line, so hasError reports invalid UTF-8 in this line only. For
  // example, a lone 0xB0 byte written as Windows-1252 is not valid UTF-8 and sends the line to the
  // fallback.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  return IniFile::FromWindows1252(bytes);
}

// The lines of a file ending in CR LF, LF or CR.
QStringList Lines(const QByteArray& bytes) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    lines.push_back(LineText(bytes.mid(start, i - start)));
    // A CR directly followed by LF counts as one break, so "a\r\nb" gives two lines rather than
    // three with an empty one between.
    if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line without a terminator is still kept; a file ending in a break adds no empty line
  // after it.
  if (start < n) lines.push_back(LineText(bytes.mid(start)));
  return lines;
}

// "_Tmin=" / "_Tmax=" value: up to 255 characters, cut before the degree sign.
std::optional<float> RangeValue(const QString& line) {
  // Skips the prefix and keeps at most kMaxValueLength characters; for example, "_Tmin=-30.00°C"
  // leaves "-30.00°C", which is then cut to "-30.00".
  QString value = line.mid(6).left(BrioConfigFile::kMaxValueLength);
  const qsizetype degree = value.indexOf(QChar(kDegree));
  if (degree >= 0) value.truncate(degree);
  const std::optional<double> v = NumberText::ParseFloatTolerant(value.trimmed());
  // A number beyond float's range gives nullopt instead of reaching the cast, as does text that
  // does not parse; either way Parse ignores that header line.
  if (!v || std::fabs(*v) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(*v);
}

// A list index from a stored number: rounded, after clamping into the int
// range (a huge number must not reach the conversion); below -1 is no selection.
std::optional<int> ListIndexValue(const QString& value) {
  const std::optional<double> v = NumberText::ParseFloatTolerant(value.trimmed());
  if (!v) return std::nullopt;
  // Clamping in double first keeps the value inside what the conversion can take; for example,
  // "-5" becomes -1 and "1e20" becomes INT_MAX. The second clamp holds the rounded result in [-1,
  // INT_MAX].
  const double clamped = std::clamp(*v, -1.0, static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<int>(
      std::clamp<std::int64_t>(NumberText::Round(clamped), -1, std::numeric_limits<int>::max()));
}

// Converts body text to the kind its control holds; nullopt makes Parse skip the line and leave
// the control as it is.
std::optional<SetupValue> ValueFor(SetupValueKind kind, const QString& value) {
  switch (kind) {
    case SetupValueKind::Mark:
      // The mark is set when the text contains a '1' anywhere, so "1", "01" and "x1" all set it,
      // while "0" or an empty value clears it.
      return SetupValue::OfMark(value.toUpper().contains(QLatin1Char('1')));
    case SetupValueKind::ListIndex:
      if (const std::optional<int> index = ListIndexValue(value)) return SetupValue::OfIndex(*index);
      return std::nullopt;
    case SetupValueKind::Spin:
      if (const std::optional<double> v = NumberText::ParseFloatTolerant(value.trimmed())) {
        return SetupValue::OfSpin(*v);
      }
      return std::nullopt;
    case SetupValueKind::Text:
      // Text is taken verbatim, including an empty value and any surrounding spaces.
      return SetupValue::OfText(value);
  }
  return std::nullopt;
}

}  // namespace

// The written model line is appended after alsoAccepted. Parse matches these lines exactly, case
// included.
BrioConfigFileProfile BrioConfigFileProfile::ForModel(const QString& modelLine,
                                                      std::vector<SetupValueKind> kindsRead,
                                                      std::function<void()> postLoad,
                                                      QStringList keysAppliedLast,
                                                      const QStringList& alsoAccepted) {
  BrioConfigFileProfile p;
  p.ModelLine = modelLine;
  p.AcceptedModelLines = alsoAccepted;
  p.AcceptedModelLines.append(modelLine);
  p.KindsRead = std::move(kindsRead);
  p.KeysAppliedLast = std::move(keysAppliedLast);
  p.PostLoad = std::move(postLoad);
  return p;
}

BrioConfigFileProfile BrioConfigFileProfile::SecondGen(const QString& modelLine,
                                                       std::function<void()> postLoad,
                                                       const QStringList& alsoAccepted) {
  // Listing cbInMode as deferred means it is applied after every other value, however the file
  // orders its lines.
  return ForModel(
      modelLine,
      {SetupValueKind::Mark, SetupValueKind::ListIndex, SetupValueKind::Spin, SetupValueKind::Text},
      std::move(postLoad), {QStringLiteral("cbInMode")}, alsoAccepted);
}

QStringList BrioConfigFile::NameFilters(const QString& selected) {
  return {QStringLiteral("All (*.*)"), selected};
}

QString BrioConfigFile::DefaultFileName(const QString& prefix, const BrioCalibrationImage& calibration) {
  // Bytes 2, 3 and 4 form a big-endian 24-bit number; for example, 0x01, 0x02, 0x03 gives 66051
  // and the name prefix + "66051.cfg".
  const std::uint32_t serial = (std::uint32_t{calibration.Data[2]} << 16) |
                               (std::uint32_t{calibration.Data[3]} << 8) | calibration.Data[4];
  return prefix + QString::number(serial) + QStringLiteral(".cfg");
}

bool BrioConfigFileProfile::Reads(SetupValueKind kind) const {
  // A kind missing from KindsRead makes Parse drop every body line for controls of that kind.
  return std::find(KindsRead.begin(), KindsRead.end(), kind) != KindsRead.end();
}

QString BrioConfigFile::ValueText(const SetupValue& value) {
  switch (value.Kind) {
    case SetupValueKind::Mark:
      return value.Mark ? QStringLiteral("1") : QStringLiteral("0");
    case SetupValueKind::ListIndex:
      return QString::number(value.Index);
    case SetupValueKind::Spin:
      // Spin values are written in fixed notation with three decimals requested.
      return NumberText::FloatToStrF(value.Spin, NumberText::FloatFormat::Fixed, 8, 3);
    case SetupValueKind::Text:
      return value.Text;
  }
  return {};
}

QByteArray BrioConfigFile::Compose(const BrioConfigFileProfile& profile, const BrioControlRegistry& registry,
                                   float rangeLow, float rangeHigh) {
  QString text;
  // Every line, the last one included, ends in CR LF.
  const auto line = [&text](const QString& s) { text += s + QStringLiteral("\r\n"); };
  line(kMagic);
  // A rule of 36 dashes, as long as the magic line; Parse never checks this line.
  line(QString(36, QLatin1Char('-')));
  line(profile.ModelLine);
  // Range limits are always written as Celsius with two decimals; for example, -30 gives
  // "_Tmin=-30.00°C".
  line(kTmin + NumberText::FormatFixed(rangeLow, 2) + QChar(kDegree) + QLatin1Char('C'));
  line(kTmax + NumberText::FormatFixed(rangeHigh, 2) + QChar(kDegree) + QLatin1Char('C'));
  line(kBegin);
  for (const BrioControlRegistry::Control& c : registry.Controls()) {
    // Controls without a Get are left out, and so is any value whose text is empty, such as an
    // empty Text control.
    if (!c.Get) continue;
    const QString value = ValueText(c.Get());
    if (!value.isEmpty()) line(c.Name + QLatin1Char('=') + value);
  }
  line(kEnd);
  // Encoded through IniFile::ToWindows1252, which is the encoding LineText falls back to when
  // reading.
  return IniFile::ToWindows1252(text);
}

BrioConfigFile::Content BrioConfigFile::Parse(const QByteArray& bytes, const BrioConfigFileProfile& profile,
                                              const BrioControlRegistry& registry) {
  Content out;
  const QStringList lines = Lines(bytes);
  // An index past the end reads as an empty line, so a short or empty file fails the checks below
  // as NotValid.
  const auto lineAt = [&lines](qsizetype i) { return i < lines.size() ? lines[i] : QString(); };
  if (lineAt(0) != kMagic || !profile.AcceptedModelLines.contains(lineAt(2))) {
    out.status = Status::NotValid;
    return out;
  }

  // Header: the range limits count only when a body follows.
  qsizetype i = 3;
  std::optional<float> low;
  std::optional<float> high;
  // Scans the header up to [BEGIN] and ignores other lines. A later Tmin or Tmax line that parses
  // replaces an earlier one, and one that fails to parse keeps the earlier value.
  for (; i < lines.size() && lines[i] != kBegin; ++i) {
    const QString& l = lines[i];
    if (l.startsWith(kTmin)) {
      if (const auto v = RangeValue(l)) low = v;
    } else if (l.startsWith(kTmax)) {
      if (const auto v = RangeValue(l)) high = v;
    }
  }
  // Without a [BEGIN] line the result is NoBody, and the limits found are dropped so the caller
  // changes nothing.
  if (i >= lines.size()) {
    out.status = Status::NoBody;
    return out;
  }
  out.RangeLow = low;
  out.RangeHigh = high;

  std::vector<BrioConfigFileEntry> last;
  // The body runs until [END] or the end of the file; a missing [END] still gives Loaded with
  // every line read.
  for (++i; i < lines.size() && lines[i] != kEnd; ++i) {
    const QString& l = lines[i];
    const qsizetype eq = l.indexOf(QLatin1Char('='));
    // eq <= 0 skips lines with no '=' and lines that start with '=' (an empty name).
    if (eq <= 0) continue;
    // Names match case-insensitively; the entry stores the registry's spelling, not the file's.
    const BrioControlRegistry::Control* control = registry.Find(l.left(eq));
    if (!control || !profile.Reads(control->Kind)) continue;
    // The value text is cut to kMaxValueLength characters before conversion.
    const std::optional<SetupValue> value = ValueFor(control->Kind, l.mid(eq + 1).left(kMaxValueLength));
    if (!value) continue;
    BrioConfigFileEntry entry{control->Name, *value};
    // A deferred key keeps only its last occurrence: "cbInMode=1" followed by "cbInMode=2" applies
    // just 2. Other names keep every occurrence, applied in file order, so the last one wins.
    if (profile.KeysAppliedLast.contains(control->Name, Qt::CaseInsensitive)) {
      std::erase_if(last, [&](const BrioConfigFileEntry& e) { return e.Name == entry.Name; });
      last.push_back(std::move(entry));
    } else {
      out.Entries.push_back(std::move(entry));
    }
  }
  // Deferred entries go after all others, in the order their last occurrences were read.
  out.Entries.insert(out.Entries.end(), last.begin(), last.end());
  out.status = Status::Loaded;
  return out;
}

BrioConfigFile::Content BrioConfigFile::Read(const QString& fileName, const BrioConfigFileProfile& profile,
                                             const BrioControlRegistry& registry) {
  QFile file(fileName);
  // An open failure or a read error returns default Content: status ReadError and no entries.
  if (!file.open(QIODevice::ReadOnly)) return Content{};
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return Content{};
  return Parse(bytes, profile, registry);
}

BrioConfigFile::SaveResult BrioConfigFile::Save(const QString& fileName, const BrioConfigFileProfile& profile,
                                                const BrioControlRegistry& registry, float rangeLow,
                                                float rangeHigh) {
  const QByteArray bytes = Compose(profile, registry, rangeLow, rangeHigh);
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return {false, file.errorString()};
  // The error text is taken before cancelWriting. Cancelling discards the temporary file, so an
  // existing file at fileName stays as it was.
  if (file.write(bytes) != bytes.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return {false, error};
  }
  // commit puts the temporary file in place of the target; only a successful commit reports
  // success.
  if (!file.commit()) return {false, file.errorString()};
  return {true, {}};
}

BrioConfigFile::LoadResult BrioConfigFile::Load(const QString& fileName, const BrioConfigFileProfile& profile,
                                                const BrioControlRegistry& registry) {
  const Content content = Read(fileName, profile, registry);
  LoadResult result;
  result.status = content.status;
  // For NoBody, NotValid and ReadError nothing is applied, no range limits are returned and
  // PostLoad does not run.
  if (content.status != Status::Loaded) return result;
  result.RangeLow = content.RangeLow;
  result.RangeHigh = content.RangeHigh;
  // Entries go through Apply one at a time in order, so a check box's click action runs before
  // later entries are set.
  for (const BrioConfigFileEntry& e : content.Entries) registry.Apply(e.Name, e.Value);
  // PostLoad runs once, after all entries have been applied.
  if (profile.PostLoad) profile.PostLoad();
  return result;
}

bool BrioConfigFile::SaveReporting(const QString& fileName, const BrioConfigFileProfile& profile,
                                   const BrioControlRegistry& registry, float rangeLow, float rangeHigh,
                                   const TLngINISupp* language,
                                   const std::function<void(const QString&)>& report) {
  const SaveResult result = Save(fileName, profile, registry, rangeLow, rangeHigh);
  // Only a failure is reported, and it is reported through the language message rather than
  // SaveResult's error text.
  if (!result.ok && report) report(SaveFailedMessage(language));
  return result.ok;
}

bool BrioConfigFile::LoadReporting(const QString& fileName, const BrioConfigFileProfile& profile,
                                   const BrioControlRegistry& registry, float& rangeLow, float& rangeHigh,
                                   const TLngINISupp* language,
                                   const std::function<void(const QString&)>& report) {
  const LoadResult result = Load(fileName, profile, registry);
  // Only limits present in the result overwrite the caller's. Unless the status is Loaded both are
  // empty, so the inputs keep their values.
  if (result.RangeLow) rangeLow = *result.RangeLow;
  if (result.RangeHigh) rangeHigh = *result.RangeHigh;
  // Loaded and NoBody give an empty message, so nothing is reported for them.
  const QString message = StatusMessage(result.status, language);
  if (!message.isEmpty() && report) report(message);
  return result.status == Status::Loaded;
}

// Each failing status maps to a message key and its English text; with no language the English
// text is returned directly.
QString BrioConfigFile::StatusMessage(Status status, const TLngINISupp* language) {
  switch (status) {
    case Status::NotValid: {
      const QString text = QStringLiteral("CONFIGURATION FILE NOT VALID !");
      return language ? language->MessageText(QStringLiteral("ConfigFileNotValid"),
                                              QStringLiteral("CONFIGURATION FILE NOT VALID !"))
                      : text;
    }
    case Status::ReadError: {
      const QString text = QStringLiteral("ERROR WHILE READING CONFIGURATION FILE !");
      return language ? language->MessageText(QStringLiteral("ConfigFileReadError"),
                                              QStringLiteral("ERROR WHILE READING CONFIGURATION FILE !"))
                      : text;
    }
    default:
      return {};
  }
}

// The same lookup as StatusMessage, for a file that could not be written.
QString BrioConfigFile::SaveFailedMessage(const TLngINISupp* language) {
  const QString text = QStringLiteral("ERROR WHILE WRITING CONFIGURATION FILE !");
  return language ? language->MessageText(QStringLiteral("ConfigFileWriteError"),
                                          QStringLiteral("ERROR WHILE WRITING CONFIGURATION FILE !"))
                  : text;
}
