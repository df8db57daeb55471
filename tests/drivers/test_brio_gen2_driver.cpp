// The second-generation Brio driver against its emulator: the power-on
// handshake, the exchange and its tries, value reads with their posted
// values, identification, loop output, image reads and the burst stream.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "drivers/device_session.h"
#include "test_brio_gen2_fixture.h"
#include "tests/drivers/fixtures/brio_request_check.h"
#include "tests/drivers/fixtures/late_answers.h"
#include "tools/devsim/brio_wire.h"
#include "transport/com_port.h"

namespace briotest {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(const char* t) { return Bytes(t, t + std::strlen(t)); }

// Where in everything written to the line `bytes` first appear (at or
// after byte `from`), and when the driver handed their first byte over: the
// line stamps each write on the driver's thread as it is made, so the
// pauses between writes are the driver's own, however late the emulator
// got to them.
struct Written {
  std::size_t at;
  FakeSerialLine::TimePoint time;
};
std::optional<Written> FindWritten(const FakeSerialLine& line, const Bytes& bytes, std::size_t from = 0) {
  Bytes all;
  std::vector<FakeSerialLine::TimePoint> times;
  for (const FakeSerialLine::Call& c : line.CallsOf(FakeSerialLine::Call::Kind::Write)) {
    all.insert(all.end(), c.data.begin(), c.data.end());
    times.insert(times.end(), c.data.size(), c.time);
  }
  if (from > all.size()) return std::nullopt;
  const auto found =
      std::search(all.begin() + static_cast<std::ptrdiff_t>(from), all.end(), bytes.begin(), bytes.end());
  if (found == all.end()) return std::nullopt;
  const auto at = static_cast<std::size_t>(found - all.begin());
  return Written{at, times[at]};
}

// The driver's pauses, on the line: the first "9WAIT" at least 300 ms after
// DTR first rose; 01 at least the second of waiting after the "9WAIT" of the
// pass that succeeded. A pass whose two reply bytes miss their 10 ms window
// (the fault below, or a loaded machine) power-cycles the device, so DTR
// rises once more per such pass.
void ExpectHandshakePauses(const FakeSerialLine& line, int leastRises) {
  const auto dtr = line.CallsOf(FakeSerialLine::Call::Kind::SetDtr);
  EXPECT_GE(std::count_if(dtr.begin(), dtr.end(), [](const FakeSerialLine::Call& c) { return c.on; }),
            leastRises);
  const auto firstRise =
      std::find_if(dtr.begin(), dtr.end(), [](const FakeSerialLine::Call& c) { return c.on; });
  ASSERT_NE(firstRise, dtr.end());
  ASSERT_TRUE(dtr.back().on);
  const auto firstWait = FindWritten(line, Text("9WAIT"));
  ASSERT_TRUE(firstWait.has_value());
  EXPECT_GE(firstWait->time - firstRise->time, std::chrono::milliseconds(300));
  auto lastWait = firstWait;
  while (const auto next = FindWritten(line, Text("9WAIT"), lastWait->at + 1)) lastWait = next;
  const auto pollSent = FindWritten(line, Bytes{0x01}, lastWait->at);
  ASSERT_TRUE(pollSent.has_value());
  EXPECT_GE(pollSent->time - lastWait->time, std::chrono::milliseconds(1000));
}

TEST_F(BrioGen2Test, PowerOnHandshakeSequenceAndTiming) {
  StartDevice();
  driver_->SetLogFile(true);
  ASSERT_TRUE(driver_->OpenPort());
  Deliver();
  EXPECT_EQ(sink_.Numbers(), std::vector<std::uint16_t>{MsgBrioPortOpened});
  EXPECT_FALSE(line_->Dtr());
  std::vector<int> progress;
  driver_->SetProgressHandler([&](int percent) { progress.push_back(percent); });
  ASSERT_TRUE(driver_->PowerOnHandshake(true));
  // From 0 to 100 in steps, the second of waiting in tenths among them;
  // nothing goes back. (A third pass, which a loaded machine can bring,
  // spans a few percent only, so it reports some percents twice.)
  ASSERT_GE(progress.size(), 12u);
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_TRUE(line_->Dtr());
  EXPECT_TRUE(driver_->DtrOn());
  EXPECT_TRUE(driver_->Connected());
  const auto requests = model_->Requests();
  // "9WAIT" answered, then 01 after a second, then the serial number (asked
  // again when a loaded machine let an answer come late).
  std::size_t wait = requests.size();
  for (std::size_t i = 0; i < requests.size(); ++i)
    if (requests[i].bytes == Text("9WAIT")) wait = i;
  ASSERT_LT(wait + 2, requests.size());
  EXPECT_EQ(requests[wait + 1].bytes, Bytes{0x01});
  for (std::size_t i = wait + 2; i < requests.size(); ++i) EXPECT_EQ(requests[i].bytes, Bytes{0x0E});
  ExpectHandshakePauses(*line_, 1);
  Deliver();
  EXPECT_EQ(sink_.Count(MsgBrioDeviceFound), 1);
  EXPECT_TRUE(driver_->ConnectPollActive());
  const QString log = LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("\tCom Port 9 öffnen\n")));
  EXPECT_TRUE(log.contains(QStringLiteral("\tCom Port 9 geöffnet\n")));
  EXPECT_TRUE(
      log.contains(QRegularExpression(QStringLiteral("\tSenden :\tSende : 0E \t\t\t Versuch : [0-9]+\n"))));
  EXPECT_TRUE(log.contains(QStringLiteral("\tSende : 0E \t\t\tEmpfangen : 00 29 05 \n")));
}

// The device's two bytes after the second of waiting are due within 10 ms.
// They count when they came in time, though this program's threads were
// kept waiting then (the I/O thread took nothing off the line): the first
// pass that sends the 01 connects, and the device is not power-cycled.
TEST_F(BrioGen2Test, AReplyInTimeCountsThoughTheProgramWasHeldUp) {
  StartDevice(QStringLiteral("brio-2w"));
  ASSERT_TRUE(driver_->OpenPort());
  // Reports: the start, "9WAIT" answered, the ten tenths of the second.
  // The device's bytes are held on the line from the start to the moment
  // its answer to "9WAIT" is taken, and again from the last tenth (just
  // before the 01 goes out) to the pass's end.
  int reports = 0;
  driver_->SetProgressHandler([&](int) {
    ++reports;
    if (reports == 1 || reports == 12) line_->SetDeliveryHeld(true);
    if (reports == 2 || reports == 13) line_->SetDeliveryHeld(false);
  });
  ASSERT_TRUE(driver_->PowerOnHandshake(true));
  line_->SetDeliveryHeld(false);
  EXPECT_TRUE(driver_->Connected());
  const auto requests = model_->Requests();
  // One pass: one "9WAIT" and one 01.
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const BrioRequestRecord& r) { return r.bytes == Text("9WAIT"); }),
            1);
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const BrioRequestRecord& r) { return r.bytes == Bytes{0x01}; }),
            1);
}

TEST_F(BrioGen2Test, LateReplyPowerCyclesAndTheNextPassConnects) {
  BrioFaults f;
  f.ignoreTargetReads = 1;
  StartDevice(QStringLiteral("brio-2w"));
  model_->SetFaults(f);
  ASSERT_TRUE(driver_->OpenPort());
  ASSERT_TRUE(driver_->PowerOnHandshake(true));
  EXPECT_TRUE(driver_->Connected());
  // The first pass's 01 went unanswered, which cost that pass; the next one
  // connects unless a loaded machine keeps the emulator's reply past its
  // 10 ms as well (each such pass power-cycles the device once more).
  const auto requests = model_->Requests();
  const auto firstRead = std::find_if(requests.begin(), requests.end(),
                                      [](const BrioRequestRecord& r) { return r.bytes == Bytes{0x01}; });
  ASSERT_NE(firstRead, requests.end());
  EXPECT_EQ(firstRead->outcome, BrioRequestOutcome::NotAnswered);
  // An answered "9WAIT" led to that read. A loaded machine may keep the
  // emulator's first answer past its window too, and that pass is rightly
  // given up before any read: then more than one goes ahead of it.
  const auto waitBefore = std::find_if(std::make_reverse_iterator(firstRead), requests.rend(),
                                       [](const BrioRequestRecord& r) { return r.bytes == Text("9WAIT"); });
  ASSERT_NE(waitBefore, requests.rend());
  EXPECT_EQ(waitBefore->outcome, BrioRequestOutcome::Answered);
  EXPECT_GE(std::count_if(firstRead, requests.end(),
                          [](const BrioRequestRecord& r) { return r.bytes == Text("9WAIT"); }),
            1);
  // With dtr rising once at the start and once after the power cycle.
  ExpectHandshakePauses(*line_, 2);
}

TEST_F(BrioGen2Test, UnansweredWaitIsTriedAgainInTheNextPass) {
  BrioFaults f;
  f.ignoreWait = 1;
  StartDevice(QStringLiteral("brio-2w"));
  model_->SetFaults(f);
  ASSERT_TRUE(driver_->OpenPort());
  // The first "9WAIT" goes unanswered; the next pass succeeds.
  std::vector<int> progress;
  driver_->SetProgressHandler([&](int percent) { progress.push_back(percent); });
  ASSERT_TRUE(driver_->PowerOnHandshake(true));
  // The first "9WAIT" went unanswered, which cost that pass; the next one
  // connects unless a loaded machine keeps an emulator's reply past its
  // window as well (each such pass costs one more).
  std::vector<BrioRequestRecord> waits;
  for (const auto& r : model_->Requests())
    if (r.bytes == Text("9WAIT")) waits.push_back(r);
  ASSERT_GE(waits.size(), 2u);
  EXPECT_EQ(waits.front().outcome, BrioRequestOutcome::NotAnswered);
  EXPECT_EQ(waits.back().outcome, BrioRequestOutcome::Answered);
  // The progress goes on rising through the second pass (and never goes back).
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  ASSERT_GE(progress.size(), 3u);
  EXPECT_GT(progress[progress.size() - 2], TpyreonBrio_mA::HandshakePercent(1, 0.0));
  EXPECT_EQ(progress.back(), 100);
}

// The handshake's share per pass: the first pass spans most of the bar,
// each later one a quarter of the one before, so eleven failed passes end
// below 100 % and nothing goes back.
TEST(BrioGen2HandshakeProgress, SharePerPass) {
  struct Row {
    int pass;
    double fraction;
    int percent;
  };
  const Row rows[] = {{0, 0.0, 0},  {0, 0.5, 34}, {0, 1.0, 68},  {1, 0.0, 68},
                      {1, 1.0, 84}, {2, 1.0, 89}, {10, 1.0, 90}, {0, 2.0, 68}};
  for (const Row& r : rows)
    EXPECT_EQ(TpyreonBrio_mA::HandshakePercent(r.pass, r.fraction), r.percent) << r.pass << " " << r.fraction;
}

TEST_F(BrioGen2Test, ValueReadsPostTheirChannelsAndScaledValues) {
  struct Case {
    float (TpyreonBrio_mA::*read)();
    std::uint8_t command;
    int channel;
    float value;
    std::int32_t posted;
  };
  // What a value read's reply is given before the request goes again.
  constexpr std::chrono::milliseconds kValueReplyTime{50};
  StartDevice();
  OpenAndPowerOn();
  const Case cases[] = {
      {&TpyreonBrio_mA::ReadTargetTemperature, 0x01, 1, 250.0f, 2500},
      {&TpyreonBrio_mA::ReadInternalTemperature, 0x02, 2, 31.5f, 315},
      {&TpyreonBrio_mA::ReadActualTemperature, 0x03, 4, 250.4f, 2504},
      {&TpyreonBrio_mA::ReadBoxTemperature, 0x09, 5, 28.2f, 282},
      {&TpyreonBrio_mA::PollEmissivity, 0x04, 6, 0.95f, 950},
      {&TpyreonBrio_mA::ReadChannel7, 0x11, 7, float(0x0321), 0x0321},
      {&TpyreonBrio_mA::ReadAmbientTemperature, 0x12, 8, 23.0f, 230},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    model_->ClearRequests();
    sink_.got.clear();
    EXPECT_NEAR((driver_->*c.read)(), c.value, 1e-3);
    // One request, sent again only when its reply missed the 50 ms it has
    // (the emulator's thread kept off the CPU on a loaded machine); the
    // value is posted once all the same.
    EXPECT_TRUE(briotest::SentAsExpected(model_->Requests(), {Bytes{c.command}}, kValueReplyTime));
    Deliver();
    ASSERT_EQ(sink_.got.size(), 1u);
    EXPECT_EQ(sink_.got[0].msg, MsgBrioNewValues);
    EXPECT_EQ(sink_.got[0].wParam, kWParam + std::uint32_t(c.channel) * 65536u);
    EXPECT_EQ(sink_.got[0].lParam, c.posted);
  }
  EXPECT_EQ(driver_->ReadSerialNumber(), 10501);
  EXPECT_EQ(driver_->ReadEmissivitySwitches(), 3);
}

TEST_F(BrioGen2Test, HighResolutionReadsHundredths) {
  StartDevice(QStringLiteral("briov2-hires"));
  OpenAndPowerOn();
  ASSERT_TRUE(driver_->ReadCalibrationImage());
  EXPECT_TRUE(driver_->IsHighResolution());
  Deliver();
  sink_.got.clear();
  BrioLiveValues v = model_->LiveValues();
  v.target = 23.45;
  model_->SetLiveValues(v);
  EXPECT_NEAR(driver_->ReadTargetTemperature(), 23.45f, 1e-4);
  Deliver();
  ASSERT_EQ(sink_.got.size(), 1u);
  EXPECT_EQ(sink_.got[0].lParam, 2345);
  // The box temperature always comes in tenths.
  EXPECT_NEAR(driver_->ReadBoxTemperature(), 28.2f, 1e-3);
}

TEST_F(BrioGen2Test, SilentDeviceLosesContactOnceAndThePollFindsItAgain) {
  StartDevice();
  driver_->SetLogFile(true);
  OpenAndPowerOn();
  SetFaults([](BrioFaults& f) { f.silent = true; });
  EXPECT_EQ(driver_->ReadTargetTemperature(), -9999.0f);
  // Three exchanges of two tries each.
  EXPECT_EQ(ReceivedRequestBytes(), std::vector<Bytes>(6, Bytes{0x01}));
  Deliver();
  EXPECT_EQ(sink_.Numbers(), (std::vector<std::uint16_t>{MsgBrioError, MsgBrioDisconnected}));
  EXPECT_EQ(sink_.Errors(), std::vector<std::int32_t>{5});
  EXPECT_FALSE(driver_->Connected());
  EXPECT_TRUE(driver_->ConnectPollActive());
  EXPECT_TRUE(LogText().contains(QStringLiteral("\tSende : 01 \t\t\tEmpfangen : TIMEOUT\n")));
  // A failure while not connected posts nothing.
  sink_.got.clear();
  EXPECT_EQ(driver_->ReadInternalTemperature(), -9999.0f);
  Deliver();
  EXPECT_TRUE(sink_.got.empty());

  SetFaults([](BrioFaults& f) { f.silent = false; });
  ASSERT_TRUE(test_support::WaitForEvents([&] { return driver_->Connected(); }, 5000));
  Deliver();
  EXPECT_EQ(sink_.Count(MsgBrioDeviceFound), 1);
  EXPECT_FALSE(driver_->ConnectPollActive());
}

TEST_F(BrioGen2Test, ClosedPortSendsNothingAndReports) {
  StartDevice();
  EXPECT_EQ(driver_->ReadTargetTemperature(), -9999.0f);
  EXPECT_EQ(driver_->ReadSerialNumber(), -1);
  EXPECT_FALSE(driver_->GetLaserState());
  EXPECT_FALSE(driver_->PowerOnHandshake(true));
  EXPECT_FALSE(driver_->ReadConfigurationImage());
  EXPECT_EQ(driver_->WriteMemoryByte(0x025F, 0x90), -1);
  Deliver();
  // The value read posts nothing; the serial read, the laser state and the
  // image read report 4, the handshake 3.
  EXPECT_EQ(sink_.Errors(), (std::vector<std::int32_t>{4, 4, 3, 4}));
  EXPECT_TRUE(model_->Requests().empty());
}

TEST_F(BrioGen2Test, WriteRequestsOnTheWire) {
  struct Case {
    const char* name;
    std::function<void(TpyreonBrio_mA&)> call;
    std::vector<Bytes> expected;
    // The device answers a request the driver expects no reply to: the
    // answer is let in before the next case, whose purge then takes it
    // (otherwise, on a slow machine, it could arrive after that purge and
    // be read as the next case's answer).
    bool unreadAnswer = false;
  };
  StartDevice(QStringLiteral("fenn-2w"));
  OpenAndPowerOn();
  const Case cases[] = {
      {"emissivity below range", [](TpyreonBrio_mA& d) { d.SetEmissivity(0.0999f); }, {}},
      {"emissivity 1.1", [](TpyreonBrio_mA& d) { d.SetEmissivity(1.1f); }, {{0x84, 0x04, 0x4C}}},
      {"laser on", [](TpyreonBrio_mA& d) { d.SetLaser(true); }, {{0x90, 0x01}}},
      {"laser state", [](TpyreonBrio_mA& d) { EXPECT_TRUE(d.GetLaserState()); }, {{0x10}}},
      {"loop 5 V", [](TpyreonBrio_mA& d) { d.SetLoopOutput(5.0f); }, {{0x81, 0x32}}, true},
      {"loop off", [](TpyreonBrio_mA& d) { d.SetLoopOutput(-1.0f); }, {{0x82}}, true},
      // Beyond a byte: clamped to the top, never wrapped (30 V is not 4.4 V).
      {"loop 30 V", [](TpyreonBrio_mA& d) { d.SetLoopOutput(30.0f); }, {{0x81, 0xFF}}, true},
      {"current 12", [](TpyreonBrio_mA& d) { d.SetLoopOutputCurrent(12.0f); }, {{0x81, 0x78}}},
      {"current 0", [](TpyreonBrio_mA& d) { d.SetLoopOutputCurrent(0.0f); }, {{0x82}}},
      // A negative current gives the lowest output, not 0xEC.
      {"current -2", [](TpyreonBrio_mA& d) { d.SetLoopOutputCurrent(-2.0f); }, {{0x81, 0x00}}},
      {"end loop", [](TpyreonBrio_mA& d) { d.EndLoopMaintenance(); }, {{0x82}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model_->ClearRequests();
    c.call(*driver_);
    ASSERT_TRUE(test_support::WaitFor([&] { return model_->Requests().size() >= c.expected.size(); }));
    // A request goes again only after its try's time-out (10 ms at the least).
    EXPECT_TRUE(SentAsExpected(model_->Requests(), c.expected, std::chrono::milliseconds(10)));
    if (c.unreadAnswer) {
      ASSERT_TRUE(test_support::WaitFor([&] { return driver_->Port()->InputCount() > 0; }));
    }
  }
  EXPECT_TRUE(model_->LaserOn());
  // The memory byte is written twice and the two answers compared; a busy
  // line may make it repeat the pair, never send anything else.
  model_->ClearRequests();
  EXPECT_EQ(driver_->WriteMemoryByte(0x0264, 0x02), 2);
  const auto writes = RequestBytes();
  EXPECT_GE(writes.size(), 2u);
  for (const Bytes& w : writes) EXPECT_EQ(w, (Bytes{0x3D, 0x02, 0x64, 0x02}));
}

TEST_F(BrioGen2Test, IdentificationPerModel) {
  struct Case {
    const char* profile;
    std::uint16_t feature;
    float low, high;
    bool extended;
  };
  const Case cases[] = {
      {"brio-2w", 0x0002, -30.0f, 1000.0f, false},
      {"briov2", 0x4081, -30.0f, 1000.0f, true},
      {"briov2-hires", 0x4080, -50.0f, 500.0f, true},
      {"fenn-2w-hires", 0x1010, -50.0f, 500.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    StartDevice(QString::fromLatin1(c.profile));
    OpenAndPowerOn();
    ASSERT_TRUE(driver_->ReadCalibrationImage());
    ASSERT_TRUE(driver_->ReadConfigurationImage());
    EXPECT_EQ(driver_->FeatureWord(), c.feature);
    EXPECT_NEAR(driver_->RangeLow(), c.low, 1e-3);
    EXPECT_NEAR(driver_->RangeHigh(), c.high, 1e-3);
    const auto& p = model_->Profile();
    if (c.extended) {
      EXPECT_NEAR(driver_->Range2Low(), p.range2Low, 1e-3);
      EXPECT_NEAR(driver_->Range2High(), p.range2High, 1e-3);
      EXPECT_EQ(driver_->FlagWord(), p.flagWord);
    }
    EXPECT_EQ(driver_->HasExtendedIdentity(), c.extended);
    TearDown();
    sink_.got.clear();
  }
}

TEST_F(BrioGen2Test, FeatureTestsAndOutputMask) {
  StartDevice(QStringLiteral("briov2"));
  OpenAndPowerOn();
  ASSERT_TRUE(driver_->ReadCalibrationImage());
  ASSERT_TRUE(driver_->ReadConfigurationImage());
  EXPECT_TRUE(driver_->IsBriov2());
  EXPECT_TRUE(driver_->HasLaser());
  EXPECT_TRUE(driver_->SupportsInputOff());
  EXPECT_TRUE(driver_->HasTCKTable());
  EXPECT_FALSE(driver_->IsHighResolution());
  // Calibration word 0 is 1018 on this device.
  EXPECT_EQ(driver_->GetOutputModeMask(), 0x8018);
}

TEST_F(BrioGen2Test, ReadAllImagesWithoutExtendedImage) {
  StartDevice(QStringLiteral("brio-2w"));
  OpenAndPowerOn();
  driver_->ReadAllImages();
  std::vector<Bytes> sent;
  for (const auto& r : RequestBytes())
    if (!r.empty() && r[0] == '9') sent.push_back(r);
  EXPECT_EQ(sent, (std::vector<Bytes>{Text("9CALI"), Text("9CONF"), Text("9INTV")}));
  Deliver();
  EXPECT_EQ(sink_.Numbers(), (std::vector<std::uint16_t>{MsgBrioCaliLoaded, MsgBrioConfigLoaded,
                                                         MsgBrioVectorsLoaded, MsgBrioAllLoaded}));
  const Bytes config = model_->ReadMemory(0x1000, 128);
  const Bytes calibration = model_->ReadMemory(0x1080, 128);
  const Bytes vectors = model_->ReadMemory(0xFFE0, 32);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_TRUE(std::equal(config.begin(), config.end(), driver_->ConfigImage(n).Data.begin())) << n;
    EXPECT_TRUE(std::equal(calibration.begin(), calibration.end(), driver_->CalibrationImage(n).Data.begin()))
        << n;
    EXPECT_TRUE(driver_->CalibrationImage(n).Loaded) << n;
    EXPECT_EQ(driver_->ConfigImage(n).Loaded, n == 1) << n;
  }
  EXPECT_TRUE(std::equal(vectors.begin(), vectors.end(), driver_->VectorImage().Data.begin()));
  EXPECT_TRUE(driver_->ExtendedImage().Loaded);
}

TEST_F(BrioGen2Test, ReadAllImagesOfABriov2ReadsTheExtendedImageLast) {
  StartDevice(QStringLiteral("briov2"));
  OpenAndPowerOn();
  driver_->Identify();
  sink_.got.clear();
  driver_->ReadAllImages();
  Deliver();
  EXPECT_EQ(sink_.Numbers(), (std::vector<std::uint16_t>{MsgBrioCaliLoaded, MsgBrioConfigLoaded,
                                                         MsgBrioVectorsLoaded, MsgBrioAllLoaded}));
  const Bytes extended = model_->ReadMemory(0xC000, 256);
  EXPECT_TRUE(driver_->ExtendedImage().Loaded);
  EXPECT_TRUE(std::equal(extended.begin(), extended.end(), driver_->ExtendedImage().Data.begin()));
}

TEST_F(BrioGen2Test, ShortImageReplyClearsEveryCopyAndSkipsIdentification) {
  StartDevice();
  OpenAndPowerOn();
  ASSERT_TRUE(driver_->ReadConfigurationImage());
  model_->ClearRequests();
  SetFaults([](BrioFaults& f) { f.shortReplyBytes = 1; });
  EXPECT_FALSE(driver_->ReadConfigurationImage());
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(driver_->ConfigImage(n).Loaded) << n;
  for (const auto& r : RequestBytes()) EXPECT_EQ(r, Text("9CONF"));
}

TEST_F(BrioGen2Test, BurstEntriesEqualTheFramesSent) {
  StartDevice(QStringLiteral("briov2"), {}, [](BrioProfile& p) {
    const std::uint16_t channels[] = {0x0200, 0x0202, 0x0204};
    BrioProfiles::SetBurstChannels(p, channels);
  });
  ASSERT_TRUE(driver_->OpenPort());
  ASSERT_TRUE(driver_->PowerOnHandshake(false));
  driver_->BeginBurstReception(3);
  EXPECT_EQ(driver_->BurstFrameLength(), 8);
  std::vector<TBrioV2BurstRecord> got;
  ASSERT_TRUE(test_support::WaitForEvents(
      [&] {
        TBrioV2BurstRecord e;
        while (driver_->BurstCount() > 0) {
          driver_->GetNextBurstEntry(e);
          got.push_back(e);
        }
        return got.size() >= 20;
      },
      10000));
  Deliver();
  EXPECT_EQ(sink_.Count(MsgBrioBurstStart), 1);
  const auto sent = model_->SentFrames();
  // The entries are consecutive frames the device sent, in order.
  auto match = [&](const TBrioV2BurstRecord& e, const BrioSentFrame& f) {
    for (std::size_t k = 0; k < 3; ++k)
      if (e.Values[k] != f.values[k]) return false;
    return e.Values[3] == 0;
  };
  std::size_t start = 0;
  while (start < sent.size() && !match(got[0], sent[start])) ++start;
  ASSERT_LT(start, sent.size());
  for (std::size_t i = 0; i < got.size() && start + i < sent.size(); ++i)
    EXPECT_TRUE(match(got[i], sent[start + i])) << i;
  EXPECT_EQ(got[0].Time, 0.0f);
  for (std::size_t i = 1; i < got.size(); ++i) EXPECT_GE(got[i].Time, got[i - 1].Time);
  TBrioV2BurstRecord empty;
  empty.Time = 5.0f;
  while (driver_->BurstCount() > 0) driver_->GetNextBurstEntry(empty);
  driver_->ClosePort();
  driver_->GetNextBurstEntry(empty);
  EXPECT_EQ(empty, TBrioV2BurstRecord());
}

// The driver's thread held while a whole input queue's worth of stream
// arrives, more than the receive ring holds beside what it still had: every
// frame is taken, in order, and no byte is lost.
TEST_F(BrioGen2Test, BurstFramesArrivingWhileTheThreadIsHeldAreAllTaken) {
  StartDevice();
  OpenAndPowerOn();
  driver_->BeginBurstReception(3);
  // Frame i: three words no byte of which is a sync byte, unique up to
  // 2560 frames.
  const auto frame = [](int i) {
    Bytes b{0xAA, 0xAA};
    for (int k = 0; k < 3; ++k) {
      b.push_back(static_cast<std::uint8_t>(0x10 * (k + 1) + (i / 0xA0) % 0x10));
      b.push_back(static_cast<std::uint8_t>(i % 0xA0));
    }
    return b;
  };
  const auto valuesOf = [](int i) {
    std::array<std::uint16_t, 8> v{};
    for (int k = 0; k < 3; ++k)
      v[static_cast<std::size_t>(k)] =
          static_cast<std::uint16_t>((0x10 * (k + 1) + (i / 0xA0) % 0x10) << 8 | i % 0xA0);
    return v;
  };
  const auto inject = [&](int from, int count) {
    Bytes bytes;
    for (int i = from; i < from + count; ++i) {
      const Bytes f = frame(i);
      bytes.insert(bytes.end(), f.begin(), f.end());
    }
    line_->Inject(std::span<const std::uint8_t>(bytes));
  };
  std::vector<TBrioV2BurstRecord> got;
  const auto drain = [&] {
    TBrioV2BurstRecord e;
    while (driver_->BurstCount() > 0) {
      driver_->GetNextBurstEntry(e);
      got.push_back(e);
    }
  };
  constexpr int kFirst = 50;
  inject(0, kFirst);
  ASSERT_TRUE(test_support::WaitForEvents([&] { return (drain(), got.size() >= kFirst - 4); }, 5000));
  // The thread takes no event while the port's 10000-byte queue fills up.
  constexpr int kHeld = 10000 / 8;
  inject(kFirst, kHeld);
  ASSERT_TRUE(
      test_support::WaitFor([&] { return driver_->InputCount() >= kHeld * 8; }, std::chrono::seconds(5)));
  ASSERT_TRUE(test_support::WaitForEvents([&] { return (drain(), got.size() >= kFirst + kHeld - 4); }, 5000))
      << got.size() << " lost " << driver_->BurstBytesLost();
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i].Values, valuesOf(static_cast<int>(i))) << "entry " << i;
  EXPECT_EQ(driver_->BurstBytesLost(), 0u);
  driver_->FinishBurst();
}

// The watchdog runs from the last chunk received; it reports silence only
// while the device counts as connected, every 300 ms.
TEST_F(BrioGen2Test, BurstWatchdogReportsSilenceWhileConnected) {
  StartDevice();
  OpenAndPowerOn();
  driver_->BeginBurstReception(3);
  const Bytes noise{0x12, 0x34, 0x56};
  line_->Inject(std::span<const std::uint8_t>(noise));
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(test_support::WaitForEvents(
      [&] {
        Deliver();
        return sink_.Errors().size() >= 3;
      },
      5000));
  // Three reports need at least 900 ms of silence.
  EXPECT_GE(t.elapsed(), 850);
  for (std::int32_t code : sink_.Errors()) EXPECT_EQ(code, 5);
  driver_->ClosePort();
}

TEST_F(BrioGen2Test, DeviceVanishingMidReadEndsWithFailure) {
  StartDevice();
  OpenAndPowerOn();
  line_->HangUp();
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(driver_->ReadTargetTemperature(), -9999.0f);
  EXPECT_FALSE(driver_->ReadConfigurationImage());
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_FALSE(driver_->Connected());
  Deliver();
  EXPECT_EQ(sink_.Count(MsgBrioDisconnected), 1);
  driver_->DropRemovedPort();
  EXPECT_FALSE(driver_->PortOpen());
}

// On a device session's thread: the exchanges run there, the messages
// arrive on the receiver's thread in the order posted.
TEST_F(BrioGen2Test, OnASessionThreadMessagesArriveOnTheReceiversThread) {
  StartDevice();
  delete driver_;
  driver_ = nullptr;
  DeviceSession session;
  TpyreonBrio_mA* remote = nullptr;
  ASSERT_TRUE(session.Start([&] {
    remote = new TpyreonBrio_mA();
    remote->SetComPort(kComPort);
    return remote;
  }));
  bool ok = false;
  bool done = false;
  ASSERT_TRUE(session.Post(
      [&] {
        TBrioNotify n;
        n.Enabled = true;
        n.Window = &sink_;
        n.Msg = MsgBrioPortOpened;
        remote->SetPortOpenedNotify(n);
        n.Msg = MsgBrioDeviceFound;
        remote->SetDeviceFoundNotify(n);
        n.Msg = MsgBrioNewValues;
        remote->SetNewValuesNotify(n);
        ok =
            remote->OpenPort() && remote->PowerOnHandshake(true) && remote->ReadTargetTemperature() == 250.0f;
      },
      [&](bool) { done = true; }));
  ASSERT_TRUE(test_support::WaitForEvents([&] { return done && sink_.got.size() >= 3; }, 15000));
  EXPECT_TRUE(ok);
  EXPECT_EQ(sink_.Numbers(),
            (std::vector<std::uint16_t>{MsgBrioPortOpened, MsgBrioDeviceFound, MsgBrioNewValues}));
  EXPECT_FALSE(sink_.onOtherThread);
  EXPECT_TRUE(session.Shutdown(3000));
}

}  // namespace
}  // namespace briotest

namespace briotest {

// Answers that come after their try timed out (an access server on a
// loaded machine): an exchange fails or gives its own answer, never the
// late answer to an earlier request, and once the device answers in time
// again every read is right.
TEST_F(BrioGen2Test, LateAnswersAreNotTakenForLaterOnes) {
  // Each of these gave wrong serials and emissivities (the bytes of one
  // answer read as the next one's) until the port was closed.
  const LateAnswers cases[] = {{120, 2}, {160, 1}, {260, 1}, {400, 4}, {600, 1}};
  StartDevice();
  OpenAndPowerOn();
  const int serial = driver_->ReadSerialNumber();
  const float emissivity = driver_->ReadEmissivity();
  ASSERT_NE(serial, -1);
  ASSERT_GT(emissivity, 0.0f);
  for (const LateAnswers& c : cases) {
    SCOPED_TRACE(c.Describe());
    SetFaults([&](BrioFaults& f) { c.ApplyTo(f); });
    for (int i = 0; i < 4; ++i) {
      const int s = driver_->ReadSerialNumber();
      const float e = driver_->ReadEmissivity();
      if (s != -1) {
        EXPECT_EQ(s, serial) << i;
      }
      if (e != -1.0f) {
        EXPECT_EQ(e, emissivity) << i;
      }
    }
    EXPECT_EQ(driver_->ReadSerialNumber(), serial);
    EXPECT_EQ(driver_->ReadEmissivity(), emissivity);
    ASSERT_TRUE(test_support::WaitFor([&] { return !model_->WantsTicks(); }));
  }
  // The loop commands' answers are not awaited: a late one is not read as
  // the answer to the next request either.
  const std::function<void(TpyreonBrio_mA&)> loopCommands[] = {
      [](TpyreonBrio_mA& d) { d.SetLoopOutput(2.5f); },
      [](TpyreonBrio_mA& d) { d.SetLoopOutput(-1.0f); },
      [](TpyreonBrio_mA& d) { d.EndLoopMaintenance(); },
  };
  for (const auto& command : loopCommands) {
    SetFaults([](BrioFaults& f) { LateAnswers{300, 1}.ApplyTo(f); });
    command(*driver_);
    EXPECT_EQ(driver_->ReadSerialNumber(), serial);
  }
}

// The device's first answer after the handshake comes late, as the serial
// number's did from a device behind a loaded access server: the bytes the
// handshake read show a device that answers, so the retry waits for the
// late answer and then gets its own, and the next image is its own bytes.
TEST_F(BrioGen2Test, ALateAnswerRightAfterTheHandshakeIsWaitedFor) {
  StartDevice();
  // In time: the answer to "9WAIT" and the two bytes of the handshake.
  SetFaults([](BrioFaults& f) { LateAnswers{300, 1, 2}.ApplyTo(f); });
  ASSERT_TRUE(driver_->OpenPort());
  EXPECT_TRUE(driver_->PowerOnHandshake(true));
  EXPECT_TRUE(driver_->Connected());
  ASSERT_TRUE(driver_->ReadCalibrationImage());
  const auto requests = model_->ReceivedRequests();
  const auto cali = std::find_if(requests.begin(), requests.end(),
                                 [](const BrioRequestRecord& r) { return r.bytes == Text("9CALI"); });
  ASSERT_NE(cali, requests.end());
  const std::array<std::uint8_t, 128>& image = driver_->CalibrationImage(1).Data;
  EXPECT_TRUE(std::equal(image.begin(), image.end(), cali->reply.begin(), cali->reply.end()));
  // The serial number was asked for twice: once late, once in time.
  std::vector<bool> serialReads;
  for (const auto& r : requests)
    if (r.bytes == Bytes{0x0E}) serialReads.push_back(r.retry);
  EXPECT_EQ(serialReads, (std::vector<bool>{false, true}));
}

}  // namespace briotest
