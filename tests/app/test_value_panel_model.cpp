// The value panels' model: which text a panel shows, when it shows
// "-----", when it is hidden, that both sets show the same, that only
// changes reach the widgets, and what the external displays are told.

#include <gtest/gtest.h>

#include <functional>

#include "app/value_panel_model.h"
#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"

namespace {

namespace CV = ChannelValues;
using PanelModel = TValuePanelModel;

// One bit per channel in a 16-bit mask, as TChannelSample defines it.
constexpr std::uint16_t Bit(int c) { return TChannelSample::Bit(c); }

// A sample that carries a value for a single channel.
TChannelSample Reading(int channel, float value) {
  TChannelSample s;
  s.Set(channel, value);
  return s;
}

struct RuleCase {
  const char* name;
  // Each case's steps run on a model already arranged with all channels on both bars and given
  // every channel's start text.
  std::function<void(PanelModel&)> steps;  // after Arrange(all, top, right) and the start texts
  int channel;
  const char* text;
  bool noValue;
  bool visibleTop;
  bool visibleRight;
};

// Each case names the channel to check, its expected text, whether it shows no value, and its
// visibility on the top bar and the right column.
const RuleCase kRules[] = {
    {"a start text", [](PanelModel&) {}, CV::TObj, "0.0°C", false, true, true},
    {"a value", [](PanelModel& m) { m.ShowSample(Reading(CV::TObj, 25.0f), false); }, CV::TObj, "25.0°C",
     false, true, true},
    {"a channel the device does not send shows no value",
     [](PanelModel& m) {
       // TInt is left out of the delivered channels, so its value of 25.0 is replaced by "-----".
       m.SetDelivered(PanelModel::kAllChannels & ~Bit(CV::TInt));
       m.ShowSample(Reading(CV::TInt, 25.0f), false);
     },
     CV::TInt, "-----", true, true, true},
    {"a text for a channel not sent shows no value",
     [](PanelModel& m) {
       m.SetDelivered(0);
       m.ShowText(CV::Tau, {QStringLiteral("1.0%"), false});
     },
     CV::Tau, "-----", true, true, true},
    {"sent again, the value comes back",
     [](PanelModel& m) {
       // A value that arrives while nothing is delivered shows no value; once the channel is
       // delivered again, the next value shows as usual.
       m.SetDelivered(0);
       m.ShowSample(Reading(CV::TAct, 25.0f), false);
       m.SetDelivered(PanelModel::kAllChannels);
       m.ShowSample(Reading(CV::TAct, 26.0f), false);
     },
     CV::TAct, "26.0°C", false, true, true},
    {"no value asked for", [](PanelModel& m) { m.ShowNoValue(CV::MVin); }, CV::MVin, "-----", true, true,
     true},
    {"a temperature beyond the range is no value",
     [](PanelModel& m) { m.ShowSample(Reading(CV::TAmb, CV::kNoValue), false); }, CV::TAmb, "-----", true,
     true, true},
    {"the overflow code has its text", [](PanelModel& m) { m.ShowSample(Reading(CV::TBox, 3176.9f), false); },
     CV::TBox, "O", false, true, true},
    {"a poll hides the panels that show no value",
     [](PanelModel& m) {
       m.ShowNoValue(CV::Vcc);
       // Only the channels in the mask that show no value are hidden; TAmb and Epsilon still show
       // their texts and stay visible.
       m.HideNoValues(Bit(CV::Epsilon) | Bit(CV::Vcc) | Bit(CV::TAmb));
     },
     CV::Vcc, "-----", true, false, false},
    {"... and leaves those with a value",
     [](PanelModel& m) {
       m.ShowSample(Reading(CV::TAmb, 25.0f), false);
       m.HideNoValues(Bit(CV::Epsilon) | Bit(CV::Vcc) | Bit(CV::TAmb));
     },
     CV::TAmb, "25.0°C", false, true, true},
    {"... and every channel it was not asked about",
     [](PanelModel& m) {
       m.ShowNoValue(CV::MVin);
       m.HideNoValues(Bit(CV::Epsilon) | Bit(CV::Vcc) | Bit(CV::TAmb));
     },
     CV::MVin, "-----", true, true, true},
    {"no value because not sent counts for the poll's hiding",
     [](PanelModel& m) {
       m.SetDelivered(PanelModel::kAllChannels & ~Bit(CV::Epsilon));
       m.ShowSample(Reading(CV::Epsilon, 95.0f), false);
       m.HideNoValues(Bit(CV::Epsilon));
     },
     CV::Epsilon, "-----", true, false, false},
    {"a stream that leaves a channel out hides it",
     [](PanelModel& m) {
       TChannelSample s = Reading(CV::TObj, 25.0f);
       // The sample marks Epsilon as left out, so its panels are hidden while keeping the start
       // text "0.000".
       s.Hidden = Bit(CV::Epsilon);
       m.ShowSample(s, false);
     },
     CV::Epsilon, "0.000", false, false, false},
    {"arranging shows what the rules hid",
     [](PanelModel& m) {
       m.ShowNoValue(CV::Vcc);
       m.HideNoValues(Bit(CV::Vcc));
       // Arrange sets visibility from its own arguments, so Vcc, hidden by the rules, is shown
       // again on the top bar; the right column is off.
       m.Arrange(PanelModel::kAllChannels, true, false);
     },
     CV::Vcc, "-----", true, true, false},
    {"a channel switched off is on neither bar",
     [](PanelModel& m) { m.Arrange(PanelModel::kAllChannels & ~Bit(CV::T1C), true, true); }, CV::T1C, "0.0°C",
     false, false, false},
    {"the right column alone", [](PanelModel& m) { m.Arrange(PanelModel::kAllChannels, false, true); },
     CV::T2C, "0.0°C", false, false, true},
};

class ValuePanelModelRules : public ::testing::TestWithParam<RuleCase> {
 protected:
  // The decimal separator and the unit and overflow texts are global, so they are fixed here to
  // make the expected texts hold; only the separator is reset afterwards.
  void SetUp() override {
    NumberText::SetDecimalSeparator(QLatin1Char('.'));
    SentinelUtils::UnitCelsiusText = QStringLiteral("°C");
    SentinelUtils::OverflowText = QStringLiteral("O");
  }
  void TearDown() override { NumberText::SetDecimalSeparator(QChar()); }
};

TEST_P(ValuePanelModelRules, ShowHideNoValue) {
  const RuleCase& c = GetParam();
  PanelModel m;
  m.Arrange(PanelModel::kAllChannels, true, true);
  // Channels 0 to 10 each receive their start text before the case's steps run.
  for (int ch = 0; ch < 11; ++ch) m.ShowText(ch, PanelModel::StartText(ch, false));
  c.steps(m);
  EXPECT_EQ(m.Text(c.channel), QString::fromUtf8(c.text));
  EXPECT_EQ(m.ShowsNoValue(c.channel), c.noValue);
  EXPECT_EQ(m.Visible(PanelModel::Top, c.channel), c.visibleTop);
  EXPECT_EQ(m.Visible(PanelModel::Right, c.channel), c.visibleRight);
}

INSTANTIATE_TEST_SUITE_P(Rules, ValuePanelModelRules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return "rule" + std::to_string(info.index); });

// Only what changed is handed on: the same text twice is one change, a
// hide that hides nothing new is none.
TEST(ValuePanelModel, ReportsOnlyChanges) {
  NumberText::SetDecimalSeparator(QLatin1Char('.'));
  PanelModel m;
  m.Arrange(PanelModel::kAllChannels, true, true);
  // Discards the changes made by Arrange, so the next take reports only what ShowSample changed.
  m.TakeChanges();
  m.ShowSample(Reading(CV::TObj, 25.0f), false);
  PanelModel::TChanges c = m.TakeChanges();
  EXPECT_EQ(c.Texts, Bit(CV::TObj));
  m.ShowSample(Reading(CV::TObj, 25.0f), false);
  // 25.04 formats to "25.0" just as 25.0 does, so neither call counts as a change.
  m.ShowSample(Reading(CV::TObj, 25.04f), false);  // the same text
  c = m.TakeChanges();
  EXPECT_EQ(c.Texts, 0);
  m.ShowNoValue(CV::Vcc);
  m.HideNoValues(Bit(CV::Vcc));
  c = m.TakeChanges();
  EXPECT_EQ(c.Texts, Bit(CV::Vcc));
  EXPECT_EQ(c.Visibility, Bit(CV::Vcc));
  m.HideNoValues(Bit(CV::Vcc));
  // Vcc is already hidden, so neither the second HideNoValues nor leaving it out of Arrange
  // reports a visibility change.
  m.Arrange(PanelModel::kAllChannels & ~Bit(CV::Vcc), true, true);  // hidden either way
  EXPECT_EQ(m.TakeChanges().Visibility, 0);
  NumberText::SetDecimalSeparator(QChar());
}

// What the displays of a kind are told: a value as its number, a channel
// not sent as "-----" once, a value that is no number not at all.
TEST(ValuePanelModel, FeedsTheDisplays) {
  using W = PanelModel::TDisplayFeed::TWhat;
  PanelModel m;
  const TDisplayValueContext context;
  const int kind = CV::DisplayKindOfChannel(CV::TObj);
  // A temperature of 25.0 is sent to the display as a Value with WParam 1250, and the kind is
  // marked as having a value.
  PanelModel::TDisplayFeed f = m.FeedDisplay(kind, 25.0f, context);
  EXPECT_EQ(f.What, W::Value);
  EXPECT_EQ(f.WParam, 1250u);
  EXPECT_TRUE(m.DisplayValue(kind).HasValue);

  m.SetDelivered(PanelModel::kAllChannels & ~Bit(CV::TObj));
  // A kind whose channel is not delivered receives "-----" once; the next value sends nothing, and
  // the kind is marked as having no value.
  EXPECT_EQ(m.FeedDisplay(kind, 25.0f, context).What, W::NoValueText);
  EXPECT_EQ(m.FeedDisplay(kind, 26.0f, context).What, W::Nothing);
  EXPECT_FALSE(m.DisplayValue(kind).HasValue);

  m.SetDelivered(PanelModel::kAllChannels);
  // A value that is no number sends nothing, even while the channel is delivered.
  EXPECT_EQ(m.FeedDisplay(kind, CV::kNoValue, context).What, W::Nothing);
  m.SetDelivered(0);
  EXPECT_EQ(m.FeedDisplay(kind, 25.0f, context).What, W::NoValueText);

  // Kinds 0 and 12 send nothing, whatever value is given.
  EXPECT_EQ(m.FeedDisplay(0, 25.0f, context).What, W::Nothing);
  EXPECT_EQ(m.FeedDisplay(12, 25.0f, context).What, W::Nothing);
}

}  // namespace
