// The Kora setup dialog's rules without widgets: what a decode shows,
// enables and moves by mode, the control states, the change timer's tick,
// the IN list's pin tags.

#include <gtest/gtest.h>

#include "setup_brio/brio_in_mode_delegate.h"
#include "setup_brio/kora_setup_rules.h"

namespace {

using KoraRules = TKoraSetupRules;

// The defaults are communication in, mA output and communication out, with every other index 0 and
// indication off. The designated initializers in the cases override single fields.
struct KoraModes {
  int in = KoraRules::kInCommunication;
  int ma = KoraRules::kMaOutput;
  int out = KoraRules::kOutCommunication;
  int hold = 0;
  bool indication = false;
  int inSource = 0, outSource = 0, ledSource = 0;
  int avg = 0;
};

// Stores each mode under the combo or check box name that DecodeStates reads, as an index or a
// mark.
SetupValues Values(const KoraModes& m) {
  SetupValues v;
  v.SetIndex(QStringLiteral("cbInMode"), m.in);
  v.SetIndex(QStringLiteral("cbMAmode"), m.ma);
  v.SetIndex(QStringLiteral("cbOutMode"), m.out);
  v.SetIndex(QStringLiteral("cbHoldMode"), m.hold);
  v.SetMark(QStringLiteral("cbIndicationAtAlarm"), m.indication);
  v.SetIndex(QStringLiteral("cbInAlarmSource"), m.inSource);
  v.SetIndex(QStringLiteral("cbOutAlarmSource"), m.outSource);
  v.SetIndex(QStringLiteral("cbBlueLEDalarmSource"), m.ledSource);
  v.SetIndex(QStringLiteral("cbAvgMode"), m.avg);
  return v;
}

TEST(KoraSetupRules, DecodedModesShowTheirGroups) {
  struct Case {
    const char* what;
    KoraModes modes;
    bool inAlarm, inPercent, percentInAlarm, ambient, burst, milliampere, outAlarm;
  };
  // Ambient source is disabled only for valid low. The percent box shows for percent mode and for
  // alarm with indication, and only the latter moves it into the alarm group. The output alarm
  // shows only for the mA alarm mode, while the mA group hides both for that mode and for no
  // selection (-1).
  const Case cases[] = {
      {"communication in, mA out", {}, false, false, false, true, false, true, false},
      {"valid high", {.in = KoraRules::kInValidHigh}, false, false, false, true, false, true, false},
      {"valid low", {.in = KoraRules::kInValidLow}, false, false, false, false, false, true, false},
      {"hold rising", {.in = KoraRules::kInHoldRising}, false, false, false, true, false, true, false},
      {"alarm output", {.in = KoraRules::kInAlarm}, true, false, false, true, false, true, false},
      {"alarm with indication",
       {.in = KoraRules::kInAlarm, .indication = true},
       true,
       true,
       true,
       true,
       false,
       true,
       false},
      {"percent", {.in = KoraRules::kInPercent}, false, true, false, true, false, true, false},
      {"percent, indication ignored",
       {.in = KoraRules::kInPercent, .indication = true},
       false,
       true,
       false,
       true,
       false,
       true,
       false},
      {"burst out", {.out = KoraRules::kOutBurst}, false, false, false, true, true, true, false},
      {"mA alarm", {.ma = KoraRules::kMaAlarm}, false, false, false, true, false, false, true},
      {"mA none", {.ma = -1}, false, false, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const KoraRules::TDecodeStates s = KoraRules::DecodeStates(Values(c.modes));
    EXPECT_EQ(s.InAlarmGroupVisible, c.inAlarm);
    EXPECT_EQ(s.InPercentVisible, c.inPercent);
    EXPECT_EQ(s.InPercentInAlarmGroup, c.percentInAlarm);
    EXPECT_EQ(s.AmbientSourceEnabled, c.ambient);
    EXPECT_EQ(s.OutBurstVisible, c.burst);
    EXPECT_EQ(s.OutMilliampereVisible, c.milliampere);
    EXPECT_EQ(s.OutAlarmVisible, c.outAlarm);
    // The alarm row moves into the alarm group exactly when the output alarm is visible.
    EXPECT_EQ(s.OutAlarmRowIntoAlarmGroup, c.outAlarm);
  }
}

TEST(KoraSetupRules, HoldAverageAndDifferenceRows) {
  struct Case {
    int hold;
    std::optional<bool> holdTime;
    int height;
  };
  // Hold mode 0 gives height 42 and leaves hold-time visibility unset (nullopt). Modes 1 and 2
  // give 73 with hold time shown, modes 3 and 4 give 137 with it hidden, and no selection (-1)
  // gives height 0.
  const Case cases[] = {{0, std::nullopt, 42}, {1, true, 73},   {2, true, 73},
                        {3, false, 137},       {4, false, 137}, {-1, std::nullopt, 0}};
  for (const Case& c : cases) {
    const KoraRules::TDecodeStates s = KoraRules::DecodeStates(Values({.hold = c.hold}));
    EXPECT_EQ(s.Hold.HoldTimeVisible, c.holdTime) << c.hold;
    EXPECT_EQ(s.Hold.Height, c.height) << c.hold;
  }
  EXPECT_TRUE(KoraRules::DecodeStates(Values({.avg = 1})).AvgSmartEnabled);
  EXPECT_FALSE(KoraRules::DecodeStates(Values({.avg = 0})).AvgSmartEnabled);
  // The difference boxes show for process and actual temperature sources.
  for (int source = 0; source < 4; ++source) {
    const KoraRules::TDecodeStates s =
        KoraRules::DecodeStates(Values({.inSource = source, .outSource = source, .ledSource = source}));
    EXPECT_EQ(s.InAlarmDiffVisible, source < 2) << source;
    EXPECT_EQ(s.OutAlarmDiffVisible, source < 2) << source;
    EXPECT_EQ(s.LedAlarmDiffVisible, source < 2) << source;
  }
}

TEST(KoraSetupRules, ControlStatesShowOneLedGroupAndOneOutputGroup) {
  struct Case {
    int led, ma;
    bool alarm, aiming, selfDiag, percent, milliampere;
  };
  // LED index 0 shows none of the four LED groups, and each of 1..4 shows exactly one. mA index 0
  // shows the mA group, while 1 shows the alarm group in its place.
  const Case cases[] = {{0, 0, false, false, false, false, true},
                        {1, 1, true, false, false, false, false},
                        {2, 0, false, true, false, false, true},
                        {3, 0, false, false, true, false, true},
                        {4, 1, false, false, false, true, false}};
  for (const Case& c : cases) {
    const KoraRules::TControlStates s = KoraRules::ControlStates(c.led, c.ma);
    EXPECT_EQ(s.Led.AlarmVisible, c.alarm) << c.led;
    EXPECT_EQ(s.Led.AimingVisible, c.aiming) << c.led;
    EXPECT_EQ(s.Led.SelfDiagnosticVisible, c.selfDiag) << c.led;
    EXPECT_EQ(s.Led.PercentVisible, c.percent) << c.led;
    EXPECT_EQ(s.MilliampereVisible, c.milliampere) << c.ma;
    EXPECT_EQ(s.AlarmVisible, !c.milliampere) << c.ma;
  }
}

TEST(KoraSetupRules, TickClosesTheBurstChainAndSetsTheFailsafeGroup) {
  KoraRules::TTickInput in;
  // In the returned chain, the leading 0 comes back as 1 and the 0 at index 2 ends the chain, so
  // entries 3..7 are cleared even though they held 4..7.
  in.Burst = {0, 2, 0, 4, 5, 6, 7, 1};
  in.HoldMode = 3;
  in.AmbientSource = 1;
  in.Failsafe = true;
  in.MilliampereGroupVisible = true;
  KoraRules::TTickResult r = KoraRules::Tick(in);
  EXPECT_EQ(r.Burst, (std::array<int, 8>{1, 2, 0, 0, 0, 0, 0, 0}));
  // Hold mode 3 disables the hold time and enables the threshold, and ambient source 1 enables the
  // fixed ambient value.
  EXPECT_FALSE(r.HoldTimeEnabled);
  EXPECT_TRUE(r.ThresholdEnabled);
  EXPECT_TRUE(r.FixedAmbientEnabled);
  EXPECT_TRUE(r.FailsafeEnabled);
  EXPECT_TRUE(r.FailsafeVisible);
  // Behind the alarm output's group, or unchecked, the fail-safe group hides.
  in.MilliampereGroupVisible = false;
  EXPECT_FALSE(KoraRules::Tick(in).FailsafeVisible);
  in.MilliampereGroupVisible = true;
  in.Failsafe = false;
  r = KoraRules::Tick(in);
  EXPECT_FALSE(r.FailsafeVisible);
  EXPECT_FALSE(r.FailsafeEnabled);
  // With the ambient source label disabled, the fixed ambient stays disabled even for source 1.
  in.AmbientSourceLabelEnabled = false;
  EXPECT_FALSE(KoraRules::Tick(in).FixedAmbientEnabled);
}

TEST(KoraSetupRules, InListTags) {
  const TBrioInModeMarks marks = KoraRules::InModeMarks();
  // Items 0..4 are tagged IN and 5..6 OUT. Only the kInAlarm item draws a line below it, and no
  // item draws one above.
  const char* const tags[] = {"<IN>", "<IN>", "<IN>", "<IN>", "<IN>", "<OUT>", "<OUT>"};
  for (int item = 0; item < 7; ++item) {
    EXPECT_EQ(TBrioInModeDelegate::Tag(item, marks), QString::fromLatin1(tags[item])) << item;
    EXPECT_EQ(TBrioInModeDelegate::LineBelow(item, marks), item == KoraRules::kInAlarm) << item;
    EXPECT_FALSE(TBrioInModeDelegate::LineAbove(item, marks)) << item;
  }
}

}  // namespace
