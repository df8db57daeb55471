/*
 * Turns a table of BrioFactoryRow entries into a two-column text grid and back. Show reads each
 * row's field from its raw image through Value. Take parses column 1 with CellValue, scales short
 * forms, checks InRange and writes through Store. Take works on copies of the images and copies
 * them back only after every row has passed, so one failing cell leaves all images as they were.
 * ParseTable splits a TAB-separated answer into numbers, and FillColumn range-checks all of them
 * before writing any into the grid.
 */
#include "setup_brio/brio_factory_data.h"

#include <algorithm>
#include <limits>

#include "platform/number_text.h"
#include "ui/lng_ini_supp.h"

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Writes value in the layout Value reads: 16-bit fields low byte first, Serial24 high byte first,
// and signed fields as the low bits of their two's complement, so -2 in a Signed16 becomes FE FF.
// A Flag sets its Mask bits only for exactly 1 and clears them for any other value. The field's
// bytes at row.Offset must lie inside image.
void Store(std::span<std::uint8_t> image, const BrioFactoryRow& row, std::int64_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  const auto at = static_cast<std::size_t>(row.Offset);
  switch (row.Type) {
    case BrioFactoryFieldType::Unsigned8:
    case BrioFactoryFieldType::Signed8:
      image[at] = static_cast<std::uint8_t>(bits);
      break;
    case BrioFactoryFieldType::Unsigned16:
    case BrioFactoryFieldType::Signed16:
      image[at] = static_cast<std::uint8_t>(bits);
      image[at + 1] = static_cast<std::uint8_t>(bits >> 8);
      break;
    case BrioFactoryFieldType::Serial24:
      image[at] = static_cast<std::uint8_t>(bits >> 16);
      image[at + 1] = static_cast<std::uint8_t>(bits >> 8);
      image[at + 2] = static_cast<std::uint8_t>(bits);
      break;
    case BrioFactoryFieldType::Flag:
      image[at] = value == 1 ? static_cast<std::uint8_t>(image[at] | row.Mask)
                             : static_cast<std::uint8_t>(image[at] & ~row.Mask);
      break;
    case BrioFactoryFieldType::Heading:
      break;
  }
}

}  // namespace

// Bytes 34 12 as Unsigned16 give 4660, FE FF as Signed16 give -2, FF as Signed8 gives -1, and 01
// 02 03 as Serial24 give 66051. A Flag gives 1 when any of its Mask bits is set.
std::int64_t BrioFactoryData::Value(std::span<const std::uint8_t> image, const BrioFactoryRow& row) {
  const auto at = static_cast<std::size_t>(row.Offset);
  switch (row.Type) {
    case BrioFactoryFieldType::Unsigned8:
      return image[at];
    case BrioFactoryFieldType::Signed8:
      return static_cast<std::int8_t>(image[at]);
    case BrioFactoryFieldType::Unsigned16:
      return image[at] | (image[at + 1] << 8);
    case BrioFactoryFieldType::Signed16:
      return static_cast<std::int16_t>(image[at] | (image[at + 1] << 8));
    case BrioFactoryFieldType::Serial24:
      return (image[at] << 16) | (image[at + 1] << 8) | image[at + 2];
    case BrioFactoryFieldType::Flag:
      return (image[at] & row.Mask) != 0 ? 1 : 0;
    case BrioFactoryFieldType::Heading:
      return 0;
  }
  return 0;
}

// Flag and Heading accept any value, since Store clears a Flag for every value but 1 and writes
// nothing for a Heading.
bool BrioFactoryData::InRange(BrioFactoryFieldType type, std::int64_t value) {
  switch (type) {
    case BrioFactoryFieldType::Unsigned8:
      return value >= 0 && value <= 0xFF;
    case BrioFactoryFieldType::Signed8:
      return value >= -128 && value <= 127;
    case BrioFactoryFieldType::Unsigned16:
      return value >= 0 && value <= 0xFFFF;
    case BrioFactoryFieldType::Signed16:
      return value >= -32768 && value <= 32767;
    case BrioFactoryFieldType::Serial24:
      return value >= 0 && value <= 0xFFFFFF;
    case BrioFactoryFieldType::Flag:
    case BrioFactoryFieldType::Heading:
      return true;
  }
  return false;
}

std::optional<std::int64_t> BrioFactoryData::CellValue(const QString& text) {
  int value = 0;
  // The text is read into an int, so a result always fits 32 bits; text that does not convert
  // gives nothing.
  if (!NumberText::TryStrToInt(text, value)) return std::nullopt;
  return value;
}

QString BrioFactoryData::Text(const BrioFactoryTexts& texts, const char* key, const char* defaultText) {
  // An empty lookup falls back to defaultText, read as UTF-8.
  return texts ? texts(key, defaultText) : QString::fromUtf8(defaultText);
}

QString BrioFactoryData::Caption(const BrioFactoryRow& row, const BrioFactoryTexts& texts) {
  const QString name = row.Key ? Text(texts, row.Key, row.Name) : QString::fromUtf8(row.Name);
  // A Number below 0 leaves the name as it is; otherwise the name is used as a format and filled
  // with Number.
  return row.Number >= 0 ? NumberText::Format(name, {row.Number}) : name;
}

BrioFactoryGrid BrioFactoryData::Show(std::span<const BrioFactoryRow> rows, ConstImages images, int rowCount,
                                      const BrioFactoryTexts& texts) {
  // The grid always has the header plus one row per table row: 10 table rows with rowCount 5 give
  // 11 grid rows, and with rowCount 20 give 20, with rows 11 to 19 left empty.
  BrioFactoryGrid grid(static_cast<std::size_t>(std::max<int>(rowCount, static_cast<int>(rows.size()) + 1)));
  grid[0] = {Text(texts, LNG_OTHER_TEXT("FactoryParameter", "Parameter")),
             Text(texts, LNG_OTHER_TEXT("FactoryValue", "Wert"))};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const BrioFactoryRow& row = rows[i];
    // Grid row i + 1 holds rows[i]. A Heading shows its Shown text (empty when null); any other
    // row shows its value read from images[row.Image].
    grid[i + 1] = {Caption(row, texts),
                   row.Type == BrioFactoryFieldType::Heading
                       ? QString::fromLatin1(row.Shown ? row.Shown : "")
                       : QString::number(Value(images[static_cast<std::size_t>(row.Image)], row))};
  }
  return grid;
}

bool BrioFactoryData::Edited(const BrioFactoryGrid& grid, const BrioFactoryGrid* shown, std::size_t row) {
  // Without a reference, or past its end, every cell counts as edited, so Take then applies
  // TenfoldBelow to each cell.
  if (!shown || row >= shown->size() || row >= grid.size()) return true;
  return grid[row][1] != (*shown)[row][1];
}

bool BrioFactoryData::Take(std::span<const BrioFactoryRow> rows, const BrioFactoryGrid& grid, Images images,
                           const BrioFactoryGrid* shown) {
  if (grid.size() <= rows.size()) return false;
  std::vector<std::vector<std::uint8_t>> work;
  work.reserve(images.size());
  // Conversion writes into copies so that a later failing row leaves the caller's images
  // untouched.
  for (const std::span<std::uint8_t>& image : images) work.emplace_back(image.begin(), image.end());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const BrioFactoryRow& row = rows[i];
    if (row.Type == BrioFactoryFieldType::Heading) continue;
    std::optional<std::int64_t> value = CellValue(grid[i + 1][1]);
    if (!value) return false;
    // Scaling comes before the range check, so InRange sees the value that will be stored. With
    // TenfoldBelow 100, an edited cell holding 25 is stored as 250, while a cell still showing
    // Show's text is taken as it stands.
    if (row.TenfoldBelow != 0 && *value < row.TenfoldBelow && Edited(grid, shown, i + 1)) *value *= 10;
    if (!InRange(row.Type, *value)) return false;
    Store(work[static_cast<std::size_t>(row.Image)], row, *value);
  }
  // Reached only when every row converted; each copy has the size of its image.
  for (std::size_t i = 0; i < images.size(); ++i)
    std::copy(work[i].begin(), work[i].end(), images[i].begin());
  return true;
}

std::optional<BrioFactoryTableInput> BrioFactoryData::ParseTable(const QString& answer, int count,
                                                                 bool readExtra) {
  QString text = answer + QLatin1Char('\t');
  // The next number: from the first digit to the next TAB, cut after its
  // last digit; the text after that TAB stays in `text`.
  const auto next = [&text]() -> std::optional<int> {
    const auto first = std::find_if(text.cbegin(), text.cend(), IsDigit);
    if (first == text.cend()) return std::nullopt;
    // Everything before the first digit is dropped, a minus sign included.
    text.remove(0, first - text.cbegin());
    qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0) tab = text.size();
    QString token = text.left(tab);
    while (!token.isEmpty() && !IsDigit(token.back())) token.chop(1);
    text.remove(0, std::min(tab + 1, text.size()));
    // Read at 64 bits so that a number beyond the integer range is refused
    // rather than wrapped: "0xE0E01000" would otherwise come back as a
    // negative 32-bit pattern.
    std::int64_t value = 0;
    if (!NumberText::TryStrToInt(token, value)) return std::nullopt;
    // Keeps results within 0 to the int maximum so they fit Values.
    if (value < 0 || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
  };

  BrioFactoryTableInput input;
  // Each of the count numbers must be found and convert; count 0 gives empty Values.
  for (int i = 0; i < count; ++i) {
    const std::optional<int> value = next();
    if (!value) return std::nullopt;
    input.Values.push_back(*value);
  }
  // Text left without any digit leaves Extra empty rather than failing.
  if (readExtra && std::any_of(text.cbegin(), text.cend(), IsDigit)) {
    input.Extra = next();
    if (!input.Extra) return std::nullopt;
  }
  return input;
}

bool BrioFactoryData::FillColumn(std::span<const BrioFactoryRow> rows, BrioFactoryGrid& grid, int firstRow,
                                 std::span<const int> values) {
  // Row 0 is the header, so firstRow starts at 1. Three values from firstRow 2 fill grid rows 2 to
  // 4 from rows[1] to rows[3], which needs at least 5 grid rows and 4 table rows.
  if (firstRow < 1 || grid.size() < static_cast<std::size_t>(firstRow) + values.size()) return false;
  if (rows.size() < static_cast<std::size_t>(firstRow - 1) + values.size()) return false;
  // Every value is checked before any is written, so a refused value leaves the grid unchanged.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!InRange(rows[static_cast<std::size_t>(firstRow - 1) + i].Type, values[i])) return false;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    grid[static_cast<std::size_t>(firstRow) + i][1] = QString::number(values[i]);
  }
  return true;
}

QString BrioFactoryData::TableCaption(int count, const QString& what, const BrioFactoryTexts& texts) {
  return NumberText::Format(Text(texts, LNG_OTHER_TEXT("FactoryTableCaption", "%dx %s getrennt durch TAB")),
                            {count, what});
}

QString BrioFactoryData::TakeErrorText(const BrioFactoryTexts& texts) {
  return Text(texts, LNG_OTHER_TEXT("FactoryTakeError", "Fehler beim konvertieren der Daten !"));
}

QString BrioFactoryData::TableErrorText(const BrioFactoryTexts& texts) {
  return Text(texts, LNG_OTHER_TEXT("FactoryTableError", "Conversion error, no data changed"));
}
