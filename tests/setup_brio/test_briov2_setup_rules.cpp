// The Briov2 setup dialog's rules without widgets: what a decode shows and
// enables by mode, the IN/OUT coupling, the change timer's tick, alarm rows
// by source, LED groups, the material-table and input-off rules, the
// close-up byte edits.

#include <gtest/gtest.h>

#include "setup_brio/briov2_setup_rules.h"

namespace {

using R = TBriov2SetupRules;

// Builds values holding only the IN, OUT and hold mode lists plus the three alarm-source lists at
// item 0, so each test varies just the modes it passes; the hold item defaults to 0.
SetupValues Modes(int inMode, int outMode, int holdMode = 0) {
  SetupValues v;
  v.SetIndex(QStringLiteral("cbInMode"), inMode);
  v.SetIndex(QStringLiteral("cbOutMode"), outMode);
  v.SetIndex(QStringLiteral("cbHoldMode"), holdMode);
  v.SetIndex(QStringLiteral("cbInAlarmSource"), 0);
  v.SetIndex(QStringLiteral("cbOutAlarmSource"), 0);
  v.SetIndex(QStringLiteral("cbBlueLEDalarmSource"), 0);
  return v;
}

// Each row pairs an IN mode with the IN-page groups DecodeStates shows when the output is
// millivolt, there is no material table and cbIndicationAtAlarm is unset. No listed row shows more
// than one group, and the percent group is never nested in the alarm group.
TEST(Briov2SetupRules, InPageGroupsFollowTheInMode) {
  struct Case {
    int inMode;
    bool alarm, emissivity, ambient, percent;
  };
  const Case cases[] = {
      {R::kInExtEmissivity, false, true, false, false},  {R::kInExtAmbient, false, false, true, false},
      {R::kInCommunication, false, false, false, false}, {R::kInAlarm, true, false, false, false},
      {R::kInPercent, false, false, false, true},        {R::kInNotUsed, false, false, false, false},
  };
  for (const Case& c : cases) {
    const R::TDecodeStates s = R::DecodeStates(Modes(c.inMode, R::kOutMillivolt), false);
    EXPECT_EQ(s.InAlarmGroupVisible, c.alarm) << c.inMode;
    EXPECT_EQ(s.InEmissivityGroupVisible, c.emissivity) << c.inMode;
    EXPECT_EQ(s.InAmbientGroupVisible, c.ambient) << c.inMode;
    EXPECT_EQ(s.InPercentVisible, c.percent) << c.inMode;
    EXPECT_FALSE(s.InPercentInAlarmGroup);
  }
}

// With the IN pin on alarm and the indication mark set, the percent group is both visible and
// placed inside the alarm group.
TEST(Briov2SetupRules, IndicationAtAlarmShowsThePercentGroupInsideTheAlarmGroup) {
  SetupValues v = Modes(R::kInAlarm, R::kOutMillivolt);
  v.SetMark(QStringLiteral("cbIndicationAtAlarm"), true);
  R::TDecodeStates s = R::DecodeStates(v, false);
  EXPECT_TRUE(s.InPercentInAlarmGroup);
  EXPECT_TRUE(s.InPercentVisible);
  // Without the alarm group the indication bit does not matter.
  v.SetIndex(QStringLiteral("cbInMode"), R::kInCommunication);
  s = R::DecodeStates(v, false);
  EXPECT_FALSE(s.InPercentInAlarmGroup);
  EXPECT_FALSE(s.InPercentVisible);
}

// The material table outranks the IN mode. With the table on, the emissivity field is disabled
// with the MaterialTable hint for either mode, the hint memos show and the alarm controls are
// disabled. Without it, external emissivity on the IN pin disables the field with the External
// hint, and communication leaves it editable with the Range hint.
TEST(Briov2SetupRules, EmissivityFieldFollowsTheMaterialTableAndTheInMode) {
  struct Case {
    bool table;
    int inMode;
    bool enabled;
    R::TEmissivityHint hint;
  };
  const Case cases[] = {
      {false, R::kInCommunication, true, R::TEmissivityHint::Range},
      {false, R::kInExtEmissivity, false, R::TEmissivityHint::External},
      {true, R::kInCommunication, false, R::TEmissivityHint::MaterialTable},
      {true, R::kInExtEmissivity, false, R::TEmissivityHint::MaterialTable},
  };
  for (const Case& c : cases) {
    const R::TDecodeStates s = R::DecodeStates(Modes(c.inMode, R::kOutMillivolt), c.table);
    EXPECT_EQ(s.EmissivityEnabled, c.enabled);
    EXPECT_EQ(s.EmissivityHint, c.hint);
    EXPECT_EQ(s.HintMemosVisible, c.table);
    EXPECT_EQ(s.AlarmControlsEnabled, !c.table);
  }
  // The ambient source list is disabled while the IN pin carries external ambient and enabled for
  // an alarm input.
  EXPECT_FALSE(R::DecodeStates(Modes(R::kInExtAmbient, 0), false).AmbientSourceEnabled);
  EXPECT_TRUE(R::DecodeStates(Modes(R::kInAlarm, 0), false).AmbientSourceEnabled);
}

// Only the millivolt, alarm, online-maintenance and burst outputs show a group of their own. The
// alarm target row moves into the alarm group or the online-maintenance group for those two
// outputs and stays Unchanged for the rest, communication and TCK included.
TEST(Briov2SetupRules, OutPageGroupsAndTheAlarmTargetRowFollowTheOutMode) {
  struct Case {
    int outMode;
    bool mv, alarm, online, burst;
    R::TOutAlarmHost host;
  };
  const Case cases[] = {
      {R::kOutMillivolt, true, false, false, false, R::TOutAlarmHost::Unchanged},
      {R::kOutAlarm, false, true, false, false, R::TOutAlarmHost::AlarmGroup},
      {R::kOutOnlineMaintenance, false, false, true, false, R::TOutAlarmHost::OnlineMaintenance},
      {R::kOutCommunication, false, false, false, false, R::TOutAlarmHost::Unchanged},
      {R::kOutBurst, false, false, false, true, R::TOutAlarmHost::Unchanged},
      {R::kOutTCK, false, false, false, false, R::TOutAlarmHost::Unchanged},
  };
  for (const Case& c : cases) {
    const R::TDecodeStates s = R::DecodeStates(Modes(R::kInCommunication, c.outMode), false);
    EXPECT_EQ(s.OutMillivoltVisible, c.mv) << c.outMode;
    EXPECT_EQ(s.OutAlarmVisible, c.alarm) << c.outMode;
    EXPECT_EQ(s.OnlineMaintenanceVisible, c.online) << c.outMode;
    EXPECT_EQ(s.OutBurstVisible, c.burst) << c.outMode;
    EXPECT_EQ(s.OutAlarmHost, c.host) << c.outMode;
  }
}

// Item 0 leaves the hold time row alone (nullopt) at height 42, and items 1 and 2 show it at 73.
// Items 3 and 4 hide it at 137, and no selection (-1) leaves the row alone and collapses the group
// to height 0.
TEST(Briov2SetupRules, HoldModeSetsTheHoldTimeRowAndTheGroupHeight) {
  struct Case {
    int hold;
    std::optional<bool> timeVisible;
    int height;
  };
  const Case cases[] = {{0, std::nullopt, 42}, {1, true, 73},   {2, true, 73},
                        {3, false, 137},       {4, false, 137}, {-1, std::nullopt, 0}};
  for (const Case& c : cases) {
    const R::TDecodeStates s = R::DecodeStates(Modes(6, 0, c.hold), false);
    EXPECT_EQ(s.HoldTimeVisible, c.timeVisible) << c.hold;
    EXPECT_EQ(s.PostProcessingHeight, c.height) << c.hold;
  }
}

// Walks every OUT mode from millivolt through TCK. Only the communication output forces the IN
// mode to communication and disables its list; every other output keeps the given alarm IN mode
// with the list enabled.
TEST(Briov2SetupRules, CommunicationOutputTakesTheInPinAndLocksItsList) {
  for (int out = R::kOutMillivolt; out <= R::kOutTCK; ++out) {
    const R::TInCoupling c = R::InOutCoupling(out, R::kInAlarm);
    if (out == R::kOutCommunication) {
      EXPECT_EQ(c.InMode, R::kInCommunication);
      EXPECT_FALSE(c.InModeEnabled);
    } else {
      EXPECT_EQ(c.InMode, R::kInAlarm) << out;
      EXPECT_TRUE(c.InModeEnabled) << out;
    }
  }
}

// Tick keeps the slots up to the first zero and clears every later slot, so the 9 after a gap in
// the last row becomes 0. A zero in the first slot is instead replaced by 1 and the chain kept, as
// the second row shows. A zero that is already last stays.
TEST(Briov2SetupRules, TickClosesGapsInTheBurstChain) {
  struct Case {
    std::array<int, 8> in, out;
  };
  const Case cases[] = {
      {{1, 2, 0, 3, 4, 5, 6, 7}, {1, 2, 0, 0, 0, 0, 0, 0}},
      {{0, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {{1, 2, 3, 4, 5, 6, 7, 0}, {1, 2, 3, 4, 5, 6, 7, 0}},
      {{1, 0, 3, 0, 5, 0, 7, 9}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {{1, 2, 3, 4, 5, 6, 0, 9}, {1, 2, 3, 4, 5, 6, 0, 0}},
  };
  for (const Case& c : cases) {
    R::TTickInput in;
    in.Burst = c.in;
    EXPECT_EQ(R::Tick(in).Burst, c.out);
  }
}

// Peak hold enables the hold time and disables the threshold, and a fixed ambient source enables
// the fixed ambient field. Fail-safe is visible because the millivolt group is.
TEST(Briov2SetupRules, TickEnablesHoldRowsAmbientAndFailsafe) {
  R::TTickInput in;
  in.HoldMode = R::kHoldPeak;
  in.AmbientSource = R::kAmbFixed;
  in.Failsafe = true;
  in.MillivoltGroupVisible = true;
  in.OutMode = R::kOutMillivolt;
  R::TTickResult r = R::Tick(in);
  EXPECT_TRUE(r.HoldTimeEnabled);
  EXPECT_FALSE(r.ThresholdEnabled);
  EXPECT_TRUE(r.FixedAmbientEnabled);
  EXPECT_TRUE(r.FailsafeEnabled);
  EXPECT_TRUE(r.FailsafeVisible);
  EXPECT_TRUE(r.OutMillivoltVisible);

  // Advanced valley swaps the two rows, so the threshold becomes editable and the hold time does
  // not. With the ambient label disabled, the fixed ambient field is off although the source is
  // still fixed. Fail-safe stays enabled but hidden, and the burst output shows its group in place
  // of millivolt.
  in.HoldMode = R::kHoldAdvValley;
  in.AmbientSourceLabelEnabled = false;  // external ambient on the IN pin
  in.MillivoltGroupVisible = false;      // fail-safe shows only with the mV group
  in.OutMode = R::kOutBurst;
  r = R::Tick(in);
  EXPECT_FALSE(r.HoldTimeEnabled);
  EXPECT_TRUE(r.ThresholdEnabled);
  EXPECT_FALSE(r.FixedAmbientEnabled);
  EXPECT_TRUE(r.FailsafeEnabled);
  EXPECT_FALSE(r.FailsafeVisible);
  EXPECT_TRUE(r.OutBurstVisible);
  EXPECT_FALSE(r.OutMillivoltVisible);
}

// Sources 0 and 1 show the target and difference rows and hide the head row; sources 2 and 3 do
// the opposite.
TEST(Briov2SetupRules, AlarmRowsAndLedGroupsBySelection) {
  for (int source = 0; source < 4; ++source) {
    const R::TAlarmRows rows = R::AlarmRows(source);
    EXPECT_EQ(rows.TargetVisible, source < 2);
    EXPECT_EQ(rows.HeadVisible, source >= 2);
    EXPECT_EQ(rows.DiffVisible, source < 2);
  }
  // The self-diagnostic function shows only its own group, each other function shows its own
  // group, and off shows none.
  const R::TLedGroups self = R::LedGroups(R::kLedSelfDiagnostic);
  EXPECT_TRUE(self.SelfDiagnosticVisible);
  EXPECT_FALSE(self.AlarmVisible || self.AimingVisible || self.PercentVisible);
  EXPECT_TRUE(R::LedGroups(R::kLedPercent).PercentVisible);
  EXPECT_TRUE(R::LedGroups(R::kLedAlarm).AlarmVisible);
  EXPECT_TRUE(R::LedGroups(R::kLedAiming).AimingVisible);
  const R::TLedGroups off = R::LedGroups(R::kLedOff);
  EXPECT_FALSE(off.AlarmVisible || off.AimingVisible || off.SelfDiagnosticVisible || off.PercentVisible);
}

// MaterialTableRule replaces external emissivity with external ambient only while the table is on.
// With the table off, or for another mode such as alarm, the IN mode passes through.
TEST(Briov2SetupRules, MaterialTableAndInputOffRules) {
  EXPECT_EQ(R::MaterialTableRule(true, R::kInExtEmissivity), R::kInExtAmbient);
  EXPECT_EQ(R::MaterialTableRule(false, R::kInExtEmissivity), R::kInExtEmissivity);
  EXPECT_EQ(R::MaterialTableRule(true, R::kInAlarm), R::kInAlarm);

  // InputOffRule turns a communication IN mode into not used only with the millivolt output and
  // the flag set. The burst output, a cleared flag or an alarm IN mode all keep the mode.
  EXPECT_EQ(R::InputOffRule(R::kOutMillivolt, true, R::kInCommunication), R::kInNotUsed);
  EXPECT_EQ(R::InputOffRule(R::kOutMillivolt, false, R::kInCommunication), R::kInCommunication);
  EXPECT_EQ(R::InputOffRule(R::kOutBurst, true, R::kInCommunication), R::kInCommunication);
  EXPECT_EQ(R::InputOffRule(R::kOutMillivolt, true, R::kInAlarm), R::kInAlarm);
}

// As the two pairs show, EmissivitySourceCloseUp clears bits 0x13 of the first byte, and clears
// 0x10 and sets 0x20 of the second: {0xFF, 0xFF} gives {0xEC, 0xEF}, and {0x00, 0x04} gives {0x00,
// 0x24}.
TEST(Briov2SetupRules, CloseUpByteEdits) {
  EXPECT_EQ(R::EmissivitySourceCloseUp({0xFF, 0xFF}), (R::TSourceBytes{0xEC, 0xEF}));
  EXPECT_EQ(R::EmissivitySourceCloseUp({0x00, 0x04}), (R::TSourceBytes{0x00, 0x24}));
  // With bit 4 set, HoldModeCloseUp clears bits 0x11 and sets 0x02, so 0x10 becomes 0x02 and 0xB3
  // becomes 0xA2.
  EXPECT_EQ(R::HoldModeCloseUp(0x10), 0x02);
  EXPECT_EQ(R::HoldModeCloseUp(0xB3), 0xA2);
  EXPECT_EQ(R::HoldModeCloseUp(0xA3), 0xA3);  // bit 4 clear: unchanged
}

// IsCelsiusOnlySlot holds for slots 21 through 31 and for no other slot from 1 to kUnitSlots.
TEST(Briov2SetupRules, MaterialTableAndPrealarmSlotsStayCelsius) {
  for (int slot = 1; slot <= R::kUnitSlots; ++slot)
    EXPECT_EQ(R::IsCelsiusOnlySlot(slot), slot >= 21 && slot <= 31) << slot;
}

}  // namespace
