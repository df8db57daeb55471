#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// How a factory value lies in its image.
enum class BrioFactoryFieldType {
  Unsigned8,
  Signed8,
  Unsigned16,  // little-endian word
  Signed16,
  Serial24,  // three bytes, the first the highest
  Flag,      // one bit (Mask) of a byte: "1" set, "0" clear; any other integer taken clears it
  Heading,   // no value: column 1 shows the row's Shown text; never taken
};

// One row of a factory-data grid: its name and where its value lies.
struct BrioFactoryRow {
  const char* Key;   // its name's language key ("Other"); null: the name is the same in every language
  const char* Name;  // exactly as shown without a language, trailing blanks included; a
                     // numbered row's name is a format of its Number ("TempTab %d")
  int Image;         // index into the images handed to Show and Take
  int Offset;        // first data byte
  BrioFactoryFieldType Type;
  std::uint8_t Mask = 0;        // Flag: its bit
  const char* Shown = nullptr;  // Heading: the text of column 1
  // A value typed below this (into a cell whose text differs from what
  // Show put there) is a short form and is stored times 10; 0: none.
  int TenfoldBelow = 0;
  int Number = -1;  // the number of a row of a numbered series; -1: none
};

// The language's text of a key in "Other", `defaultText` when it has none.
// An empty lookup gives every default.
using BrioFactoryTexts = std::function<QString(const char* key, const char* defaultText)>;

// The cells of a factory-data grid, row 0 the header: column 0 the name,
// column 1 the value as decimal text.
using BrioFactoryGrid = std::vector<std::array<QString, 2>>;

// The numbers typed into a table input box.
struct BrioFactoryTableInput {
  std::vector<int> Values;   // the requested count, in order
  std::optional<int> Extra;  // one more number after them, when asked for and present
  friend bool operator==(const BrioFactoryTableInput&, const BrioFactoryTableInput&) = default;
};

// The factory-data page of the Brio setup dialogs without its widgets:
// shows the values of a row table from raw images as a two-column grid and
// takes edited values back, all or nothing, refusing any value outside its
// field's range.
class BrioFactoryData {
 public:
  using Images = std::span<const std::span<std::uint8_t>>;
  using ConstImages = std::span<const std::span<const std::uint8_t>>;

  // The grid of `rows` (row 0 "Parameter" / "Wert"), `rowCount` rows in all
  // (rows past the table stay empty; at least the table's rows), its
  // headings and names in the language of `texts`.
  static BrioFactoryGrid Show(std::span<const BrioFactoryRow> rows, ConstImages images, int rowCount,
                              const BrioFactoryTexts& texts = {});
  // The name of `row` as the grid shows it in the language of `texts`.
  static QString Caption(const BrioFactoryRow& row, const BrioFactoryTexts& texts = {});
  static QString Text(const BrioFactoryTexts& texts, const char* key, const char* defaultText);
  // Converts column 1 of grid rows 1 ... rows.size() (row r holds rows[r - 1])
  // and stores them into `images`. Only when every cell holds a decimal
  // integer inside its field's range are the images changed; otherwise
  // nothing changes and the result is false (show TakeErrorText()).
  // `shown`, when given, is the grid as Show made it: a row's TenfoldBelow
  // then applies only to a cell the user changed (without it, to every cell).
  static bool Take(std::span<const BrioFactoryRow> rows, const BrioFactoryGrid& grid, Images images,
                   const BrioFactoryGrid* shown = nullptr);
  // Whether the cell of grid row `row` differs from the one `shown` holds
  // (true without `shown` or when it lacks the row).
  static bool Edited(const BrioFactoryGrid& grid, const BrioFactoryGrid* shown, std::size_t row);

  static std::int64_t Value(std::span<const std::uint8_t> image, const BrioFactoryRow& row);
  static bool InRange(BrioFactoryFieldType type, std::int64_t value);
  // A cell's text as a number: a decimal or "$"/"0x" hexadecimal integer of
  // 32 bits, blanks around it allowed.
  static std::optional<std::int64_t> CellValue(const QString& text);

  // Reads `count` numbers from a table input box's answer: before each the
  // characters up to the first digit are dropped (a minus sign with them),
  // the number runs to the next TAB, trailing characters after its last
  // digit are dropped. With `readExtra`, text left with a digit in it gives
  // one more number. Nothing when fewer numbers were found or one does not
  // convert or lies beyond the integer range (show TableErrorText()).
  static std::optional<BrioFactoryTableInput> ParseTable(const QString& answer, int count, bool readExtra);
  // Writes `values` as decimal text into column 1 from grid row `firstRow`
  // (grid row r shows rows[r - 1]); false, and nothing written, when the
  // grid has too few rows or a value does not fit the field of its row.
  static bool FillColumn(std::span<const BrioFactoryRow> rows, BrioFactoryGrid& grid, int firstRow,
                         std::span<const int> values);

  // The input box caption for `count` values, e.g. "30x Ener Tab getrennt durch TAB".
  static QString TableCaption(int count, const QString& what, const BrioFactoryTexts& texts = {});
  // "Fehler beim konvertieren der Daten !"
  static QString TakeErrorText(const BrioFactoryTexts& texts = {});
  // "Conversion error, no data changed"
  static QString TableErrorText(const BrioFactoryTexts& texts = {});
};
