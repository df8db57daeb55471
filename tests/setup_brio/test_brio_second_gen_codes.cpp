/*
 * Checks the BrioSecondGenCodes conversions between device bit patterns and list items in both
 * directions. It covers hold mode, LED mode with its sighting item, the two-bit alarm source, the
 * input and output mode lists, the burst tables and the temperature limit functions. Encoding an
 * item and decoding the result gives the item back. Items out of range give nullopt in some cases
 * and zero bits in others, as each case states. Output mode and the limits depend on a
 * TBrioSecondGenCaps, turned into a context by ContextOf where the unit matters.
 */
#include <gtest/gtest.h>

#include <optional>

#include "setup_brio/brio_second_gen_codes.h"

namespace {

using Codes = BrioSecondGenCodes;

TEST(BrioSecondGenCodesTest, HoldModeByTheBitsUnderItsMask) {
  struct Case {
    std::uint8_t byte;
    int item;
  };
  // Other bits are ignored: 0x7C keeps only 0x04 and reads as item 1, 0x1A keeps 0x02 and reads as
  // 4, and 0x78 keeps none and reads as 0. Mixtures of mode bits such as 0x05 or 0x83 read as item
  // 0.
  const Case cases[] = {{0x00, 0}, {0x04, 1}, {0x80, 2}, {0x01, 3}, {0x02, 4}, {0x05, 0},
                        {0x84, 0}, {0x7C, 1}, {0x78, 0}, {0x83, 0}, {0xFF, 0}, {0x1A, 4}};
  for (const Case& c : cases) EXPECT_EQ(Codes::HoldModeItem(c.byte), c.item) << int(c.byte);
  const std::uint8_t bits[] = {0x00, 0x04, 0x80, 0x01, 0x02};
  for (int item = 0; item < 5; ++item) {
    EXPECT_EQ(Codes::HoldModeBits(item), std::optional<std::uint8_t>(bits[item]));
    EXPECT_EQ(Codes::HoldModeItem(bits[item]), item);
  }
  // Item -1 encodes as 0x00, the same as item 0, while item 5 has no encoding.
  EXPECT_EQ(Codes::HoldModeBits(-1), std::optional<std::uint8_t>(0x00));
  EXPECT_EQ(Codes::HoldModeBits(5), std::nullopt);
}

TEST(BrioSecondGenCodesTest, LedModeAndSightingBothWays) {
  for (std::uint8_t code = 0; code < 8; ++code) {
    // The upper bits are all set to show that only the low three bits pick the LED mode.
    const auto items = Codes::LedModeOf(static_cast<std::uint8_t>(0xF8 | code));
    // Codes 6 and 7 have no LED mode.
    if (code >= 6) {
      EXPECT_FALSE(items.has_value()) << int(code);
      continue;
    }
    ASSERT_TRUE(items.has_value()) << int(code);
    // Only codes 2 and 3 carry a sighting item.
    EXPECT_EQ(items->Sighting.has_value(), code == 2 || code == 3) << int(code);
    // A missing sighting is passed as 0 to rebuild the code.
    EXPECT_EQ(Codes::LedModeBits(items->Mode, items->Sighting.value_or(0)),
              std::optional<std::uint8_t>(code));
  }
  EXPECT_EQ(Codes::LedModeBits(2, -1), std::optional<std::uint8_t>(3));
  EXPECT_EQ(Codes::LedModeBits(-1, 0), std::nullopt);
  EXPECT_EQ(Codes::LedModeBits(5, 0), std::nullopt);
}

TEST(BrioSecondGenCodesTest, AlarmSourceTwoBitCode) {
  // 00 -> 0, 11 -> 1, 01 -> 2, 10 -> 3, and back.
  const int items[4] = {0, 2, 3, 1};
  for (std::uint32_t bits = 0; bits < 4; ++bits) {
    EXPECT_EQ(Codes::AlarmSourceItem(bits), items[bits]);
    EXPECT_EQ(Codes::AlarmSourceBits(items[bits]), std::optional<std::uint32_t>(bits));
  }
  EXPECT_EQ(Codes::AlarmSourceBits(-1), std::nullopt);
  EXPECT_EQ(Codes::AlarmSourceBits(4), std::nullopt);
  // Evaluated at compile time. At position 9 each two-bit value is shifted left by 9: item 1 (bits
  // 3) gives 0x0600, item 2 (bits 1) gives 0x0200 and item 3 (bits 2) gives 0x0400.
  constexpr auto at9 = Codes::AlarmSourceCodesAt(9);
  EXPECT_EQ(at9[1].Code, 0x0600u);
  EXPECT_EQ(at9[2].Code, 0x0200u);
  EXPECT_EQ(at9[3].Code, 0x0400u);
}

TEST(BrioSecondGenCodesTest, InputAndOutputListsFollowTheDevice) {
  // Nine entries without the flag; with the flag the list ends in 0x2007.
  EXPECT_EQ(Codes::Briov2InputModeCodes(false).size(), 9u);
  EXPECT_EQ(Codes::Briov2InputModeCodes(true).back().Code, 0x2007u);
  for (const BrioCode& code : Codes::Briov2InputModeCodes(true)) {
    // Every code lies within kInputModeMask.
    EXPECT_EQ(code.Code & ~std::uint32_t{Codes::kInputModeMask}, 0u);
  }

  TBrioSecondGenCaps narrow;  // 0x0018
  narrow.HasTCKTable = true;
  TBrioSecondGenCaps wide = narrow;
  wide.OutputModeMask = 0x8018;
  // TCK output is offered only when the output mask includes 0x8000, as in wide.
  EXPECT_FALSE(Codes::OffersTckOutput(narrow));
  EXPECT_TRUE(Codes::OffersTckOutput(wide));
  // Bits 3 and 4 decode as 0 to item 3, 1 to item 1, 2 to item 0 and 3 to item 4; for example
  // 0x0010 has value 2 and gives item 0.
  const int items[4] = {3, 1, 0, 4};  // by bits 3-4
  for (std::uint16_t bits = 0; bits < 4; ++bits) {
    EXPECT_EQ(Codes::Briov2OutputModeItem(static_cast<std::uint16_t>(bits << 3), wide), items[bits]);
    // With narrow caps the 0x8000 bit does not change the item.
    EXPECT_EQ(Codes::Briov2OutputModeItem(static_cast<std::uint16_t>(0x8000 | (bits << 3)), narrow),
              items[bits]);
  }
  // With wide caps 0x8000 alone is item 5, while 0x8010 decodes to no item.
  EXPECT_EQ(Codes::Briov2OutputModeItem(0x8000, wide), 5);
  EXPECT_EQ(Codes::Briov2OutputModeItem(0x8010, wide), std::nullopt);
  EXPECT_EQ(Codes::Briov2OutputModeBits(5, wide), std::optional<std::uint16_t>(0x8000));
  EXPECT_EQ(Codes::Briov2OutputModeBits(5, narrow), std::nullopt);
  // Item 2, and also item -1 under narrow caps, encode as zero bits.
  EXPECT_EQ(Codes::Briov2OutputModeBits(2, wide), std::optional<std::uint16_t>(0x0000));
  EXPECT_EQ(Codes::Briov2OutputModeBits(-1, narrow), std::optional<std::uint16_t>(0x0000));
}

TEST(BrioSecondGenCodesTest, BurstTablesDifferOnlyFromTheElectronicTemperatureOn) {
  const auto plain = Codes::BurstCodes(false);
  const auto ident = Codes::BurstCodes(true);
  ASSERT_EQ(plain.size(), 10u);
  ASSERT_EQ(ident.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(plain[i].Item, static_cast<int>(i));
    EXPECT_EQ(ident[i].Item, static_cast<int>(i));
    // The two tables share the codes of items 0 to 6 and differ at items 7, 8 and 9.
    EXPECT_EQ(plain[i].Code == ident[i].Code, i < 7) << i;
  }
}

// Head limits stay at -20 to 125 °C whatever the caps. The others follow the caps range of -30 to
// 1000 °C. In Fahrenheit, 1000 °C becomes 1832, 1832 - 100 = 1732, and an offset of -1000 gives
// -1800 + 32 = -1768.
TEST(BrioSecondGenCodesTest, CheckBoundsInTheDisplayUnit) {
  TBrioSecondGenCaps caps;
  caps.RangeLow = -30.0f;
  caps.RangeHigh = 1000.0f;
  struct Case {
    void (*limits)(const BrioCodecContext&, float&, float&);
    bool fahrenheit;
    float min, max;
  };
  const Case cases[] = {
      {Codes::HeadLimits, false, -20.0f, 125.0f},
      {Codes::HeadLimits, true, -4.0f, 257.0f},
      {Codes::TargetLimits, false, -30.0f, 1000.0f},
      {Codes::TargetLimits, true, -22.0f, 1832.0f},
      {Codes::HeadLowToTargetHigh, true, -4.0f, 1832.0f},
      {Codes::ZeroToTargetHigh, false, 0.0f, 1000.0f},
      {Codes::ZeroToTargetHighLess100, true, 0.0f, 1732.0f},
      {Codes::OffsetLimits, false, -1000.0f, 1000.0f},
      {Codes::OffsetLimits, true, -1768.0f, 1832.0f},
  };
  for (const Case& c : cases) {
    float min = 0.0f;
    float max = 0.0f;
    // The limits come back through the two reference arguments in the unit ContextOf selects.
    c.limits(Codes::ContextOf(caps, c.fahrenheit), min, max);
    EXPECT_FLOAT_EQ(min, c.min);
    EXPECT_FLOAT_EQ(max, c.max);
  }
}

}  // namespace
