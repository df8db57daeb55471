// The 4-20 mA setup dialog's control states without widgets: the change
// timer's tick, the post-processing layout, the alarm rows and group, the
// unit-label pairs and the hints; and the emissivity-switch poller's
// schedule.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdint>
#include <optional>
#include <vector>

#include "setup_brio/dazo4_20_setup_rules.h"
#include "setup_brio/emissivity_switch_poller.h"
#include "tests/support/wait_for.h"

namespace {

using Dazo4_20Rules = TDazo4_20SetupRules;
using test_support::WaitForEvents;

TEST(Dazo4_20SetupRules, ThePostProcessingGroupFollowsTheHoldMode) {
  struct Case {
    int item;
    std::optional<bool> holdTime;
    int height;
  };
  // Each hold-mode item decides whether the hold-time row shows and how tall the group is. Item 0
  // and the out-of-range -1 both give no hold-time setting at all (nullopt, not false) and height
  // 42. Items 1 and 2 show the row at 73, and items 3 and 4 hide it at 137.
  const Case cases[] = {{0, std::nullopt, 42}, {1, true, 73},   {2, true, 73},
                        {3, false, 137},       {4, false, 137}, {-1, std::nullopt, 42}};
  for (const Case& c : cases) {
    const Dazo4_20Rules::TPostProcessing p = Dazo4_20Rules::PostProcessing(c.item);
    EXPECT_EQ(p.HoldTimeVisible, c.holdTime) << c.item;
    EXPECT_EQ(p.Height, c.height) << c.item;
  }
}

TEST(Dazo4_20SetupRules, TheTickClosesTheBurstChainAndSetsTheStates) {
  struct Case {
    std::array<int, 5> burst, expected;
  };
  // Each case walks the chain of five burst selectors. A zero in slot 0 is raised to 1, and a zero
  // in any later slot clears every slot after it, so {1, 2, 0, 4, 5} ends as {1, 2, 0, 0, 0}. A
  // zero only in the last slot changes nothing.
  const Case cases[] = {
      {{0, 2, 3, 4, 5}, {1, 2, 3, 4, 5}}, {{1, 0, 3, 4, 5}, {1, 0, 0, 0, 0}},
      {{1, 2, 0, 4, 5}, {1, 2, 0, 0, 0}}, {{1, 2, 3, 0, 5}, {1, 2, 3, 0, 0}},
      {{1, 2, 3, 4, 0}, {1, 2, 3, 4, 0}},
  };
  for (const Case& c : cases) {
    Dazo4_20Rules::TTickInput in;
    in.Burst = c.burst;
    EXPECT_EQ(Dazo4_20Rules::Tick(in).Burst, c.expected);
  }
  // A burst output with advanced valley hold, emissivity source 0, fixed ambient and fail-safe on
  // turns every dependent control on, including the enlarged 300 x 190 fail-safe group. The second
  // input below flips each of these and gets the collapsed 137 x 19 size.
  Dazo4_20Rules::TTickInput in;
  in.OutMode = Dazo4_20Rules::kOutBurst;
  in.HoldMode = Dazo4_20Rules::kHoldAdvValley;
  in.EmissivitySource = 0;
  in.AmbientSource = Dazo4_20Rules::kAmbFixed;
  in.Failsafe = true;
  Dazo4_20Rules::TTickResult r = Dazo4_20Rules::Tick(in);
  EXPECT_TRUE(r.BurstVisible);
  EXPECT_FALSE(r.HoldTimeEnabled);
  EXPECT_TRUE(r.ThresholdEnabled);
  EXPECT_TRUE(r.EmissivityEnabled);
  EXPECT_TRUE(r.FixedAmbientShown);
  EXPECT_TRUE(r.FailsafeEnabled);
  EXPECT_EQ(r.FailsafeSize, QSize(300, 190));
  in = {};
  // The input was reset to its defaults just before, so Failsafe is false here without being set.
  in.OutMode = Dazo4_20Rules::kOutCommunication;
  in.HoldMode = Dazo4_20Rules::kHoldValley;
  in.EmissivitySource = -1;
  in.AmbientSource = Dazo4_20Rules::kAmbHead;
  r = Dazo4_20Rules::Tick(in);
  EXPECT_FALSE(r.BurstVisible);
  EXPECT_TRUE(r.HoldTimeEnabled);
  EXPECT_FALSE(r.ThresholdEnabled);
  EXPECT_FALSE(r.EmissivityEnabled);
  EXPECT_FALSE(r.FixedAmbientShown);
  EXPECT_FALSE(r.FailsafeEnabled);
  EXPECT_EQ(r.FailsafeSize, QSize(137, 19));
}

// Source 0 shows only the target row and source 1 only the head row; 2, 3 and -1 show neither. The
// group's size depends on its flag alone.
TEST(Dazo4_20SetupRules, AlarmRowsAndGroup) {
  EXPECT_TRUE(Dazo4_20Rules::AlarmRows(0).TargetVisible);
  EXPECT_FALSE(Dazo4_20Rules::AlarmRows(0).HeadVisible);
  EXPECT_TRUE(Dazo4_20Rules::AlarmRows(1).HeadVisible);
  EXPECT_FALSE(Dazo4_20Rules::AlarmRows(1).TargetVisible);
  for (int empty : {2, 3, -1}) {
    EXPECT_FALSE(Dazo4_20Rules::AlarmRows(empty).TargetVisible) << empty;
    EXPECT_FALSE(Dazo4_20Rules::AlarmRows(empty).HeadVisible) << empty;
  }
  EXPECT_EQ(Dazo4_20Rules::AlarmGroupSize(true), QSize(250, 150));
  EXPECT_EQ(Dazo4_20Rules::AlarmGroupSize(false), QSize(73, 19));
}

// Both name lookups return C strings by pair number, with nullptr where a pair has no such
// control: pair 5 has a label but no caption, and pairs 9 and 13 have neither. The range hint
// prints both ends with one decimal and the degree sign.
TEST(Dazo4_20SetupRules, UnitLabelPairsAndHints) {
  EXPECT_STREQ(Dazo4_20Rules::UnitLabelName(1), "TempLbl1");
  EXPECT_STREQ(Dazo4_20Rules::UnitCaptionName(1), "lblFixAmb");
  EXPECT_STREQ(Dazo4_20Rules::UnitCaptionName(12), "lblAl_Head");
  EXPECT_STREQ(Dazo4_20Rules::UnitLabelName(5), "TempLbl5");
  EXPECT_EQ(Dazo4_20Rules::UnitCaptionName(5), nullptr);
  EXPECT_EQ(Dazo4_20Rules::UnitLabelName(9), nullptr);
  EXPECT_EQ(Dazo4_20Rules::UnitLabelName(13), nullptr);
  EXPECT_EQ(Dazo4_20Rules::RangeHint(-20.0f, 1000.0f), QStringLiteral("-20.0..1000.0\u00B0C"));
}

// ---- The emissivity-switch poller -------------------------------------------------------

// A switch read the test completes when it says.
struct FakeSwitchReads {
  // Completions wait here in start order, and Complete hands the oldest one its reading, so the
  // test decides exactly when each read finishes.
  std::vector<EmissivitySwitchPoller::TDone> pending;
  int started = 0;
  // The returned hook captures this object, so the fake must outlive every poller given the hook
  // and every read that poller starts.
  EmissivitySwitchPoller::TStartRead Hook() {
    return [this](EmissivitySwitchPoller::TDone done) {
      ++started;
      pending.push_back(std::move(done));
    };
  }
  // ASSERT in a void helper only returns from it, so completing with nothing pending fails the
  // test without calling anything.
  void Complete(std::optional<std::uint8_t> reading) {
    ASSERT_FALSE(pending.empty());
    auto done = std::move(pending.front());
    pending.erase(pending.begin());
    done(reading);
  }
};

TEST(EmissivitySwitchPoller, ReadsOnTheIntervalOneAtATime) {
  EmissivitySwitchPoller poller(nullptr, 20);
  FakeSwitchReads reads;
  std::vector<std::optional<std::uint8_t>> readings;
  poller.StartRead = reads.Hook();
  poller.OnReading = [&](std::optional<std::uint8_t> r) { readings.push_back(r); };
  // Built without an interval, a poller ticks every 500 ms; the others here use 20 ms to keep the
  // waits short.
  EXPECT_EQ(EmissivitySwitchPoller(nullptr).Interval(), 500);
  poller.Start();
  ASSERT_TRUE(WaitForEvents([&] { return reads.started == 1; }));
  // Ticks while the read is outstanding start none.
  WaitForEvents([] { return false; }, 100);
  EXPECT_EQ(reads.started, 1);
  EXPECT_TRUE(poller.ReadOutstanding());
  // The reading reaches OnReading before Complete returns, and only then may the next tick start
  // another read.
  reads.Complete(std::uint8_t{0x95});
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_EQ(readings[0], std::optional<std::uint8_t>(0x95));
  ASSERT_TRUE(WaitForEvents([&] { return reads.started == 2; }));
  // A failed read arrives as nullopt and is passed on as it is.
  reads.Complete(std::nullopt);
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_EQ(readings[1], std::nullopt);
}

TEST(EmissivitySwitchPoller, AfterStopNothingIsReadAndALateResultIsDropped) {
  EmissivitySwitchPoller poller(nullptr, 20);
  FakeSwitchReads reads;
  int readingsSeen = 0;
  poller.StartRead = reads.Hook();
  poller.OnReading = [&](std::optional<std::uint8_t>) { ++readingsSeen; };
  poller.Start();
  ASSERT_TRUE(WaitForEvents([&] { return reads.started == 1; }));
  // Stopping while a read is out: its later result is dropped, and no further read starts.
  poller.Stop();
  reads.Complete(std::uint8_t{0x12});
  EXPECT_EQ(readingsSeen, 0);
  WaitForEvents([] { return false; }, 100);
  EXPECT_EQ(reads.started, 1);
  EXPECT_FALSE(poller.IsRunning());
}

TEST(EmissivitySwitchPoller, ANewRunWaitsForTheReadOfTheOldOne) {
  EmissivitySwitchPoller poller(nullptr, 20);
  FakeSwitchReads reads;
  std::vector<std::optional<std::uint8_t>> readings;
  poller.StartRead = reads.Hook();
  poller.OnReading = [&](std::optional<std::uint8_t> r) { readings.push_back(r); };
  poller.Start();
  ASSERT_TRUE(WaitForEvents([&] { return reads.started == 1; }));
  poller.Stop();
  // Restarting while the old run's read is still out starts no second read. The new run's first
  // read starts only after that result arrives, and the old result is not delivered.
  poller.Start();
  WaitForEvents([] { return false; }, 100);
  EXPECT_EQ(reads.started, 1);  // never two outstanding
  reads.Complete(std::uint8_t{0x01});
  EXPECT_TRUE(readings.empty());  // the old run's result
  ASSERT_TRUE(WaitForEvents([&] { return reads.started == 2; }));
  reads.Complete(std::uint8_t{0x02});
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_EQ(readings[0], std::optional<std::uint8_t>(0x02));
}

TEST(EmissivitySwitchPoller, WithoutAReadHookNothingHappensAndAGonePollerIgnoresItsResult) {
  FakeSwitchReads reads;
  {
    // A poller with no StartRead hook ticks without ever marking a read outstanding.
    EmissivitySwitchPoller idle(nullptr, 10);
    idle.Start();
    WaitForEvents([] { return false; }, 50);
    EXPECT_FALSE(idle.ReadOutstanding());
    // This poller is destroyed at the end of the block while its read is pending, so the done
    // callback it handed out must stay callable after it is gone.
    auto poller = std::make_unique<EmissivitySwitchPoller>(nullptr, 10);
    poller->StartRead = reads.Hook();
    poller->Start();
    ASSERT_TRUE(WaitForEvents([&] { return reads.started == 1; }));
  }
  reads.Complete(std::uint8_t{0x33});  // after the poller is gone: no crash
}

}  // namespace
