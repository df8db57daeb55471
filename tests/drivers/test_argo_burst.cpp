// Burst mode against the device emulator: the records taken are exactly the
// frames the device sent, in order, and the ways a stream can end.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <ostream>
#include <thread>

#include "fixtures/argo_pty_fixture.h"
#include "transport/com_port.h"

namespace argotest {
namespace {

class ArgoBurstTest : public ArgoPtyTest {
 protected:
  void StartBurst(const std::array<std::uint8_t, 8>& slots) {
    // The emulator shares the test's cores; one kept off them through all
    // the write's tries leaves the channels unconfirmed (and the driver's
    // cached slots empty), so the write is made again until it is echoed.
    TArgoWriteResult written = TArgoWriteResult::Unconfirmed;
    for (int i = 0; i < 5 && written == TArgoWriteResult::Unconfirmed; ++i) written = driver_->SetBurstChannels(slots);
    ASSERT_EQ(written, TArgoWriteResult::Confirmed);
    ASSERT_TRUE(driver_->SetBurstMode(true));
    ASSERT_TRUE(driver_->BurstActive());
  }
  void Drain() {
    TArgoBurstRecord r;
    while (driver_->GetNextBurstEntry(r)) taken_.push_back(r);
  }
  // Drains until every frame the device had sent when this was called
  // (but the last, which waits for the next sync) has been taken.
  bool DrainUntilCaughtUp(std::size_t firstSent, int timeoutMs) {
    const std::uint64_t sent = model_->FramesSent();
    return WaitForEvents(
        [&] {
          Drain();
          return firstSent + taken_.size() + 1 >= sent;
        },
        timeoutMs);
  }
  // Index of the sent frame the first record matches (the stream may have
  // started before the driver cleared its buffers).
  std::size_t Align(const std::vector<ArgoSentFrame>& sent) const {
    for (std::size_t i0 = 0; i0 < 50 && i0 < sent.size(); ++i0) {
      bool match = true;
      for (std::size_t j = 0; j < 5 && j < taken_.size() && i0 + j < sent.size(); ++j)
        match = match && sent[i0 + j].values == taken_[j].Values;
      if (match) return i0;
    }
    return SIZE_MAX;
  }
  // Where the records sit among the frames sent since the stream started:
  // they end with the last frame sent before the device saw the stop.
  std::size_t RecordsStartBeforeStop(std::int64_t sentBeforeStop) const {
    const auto count = static_cast<std::int64_t>(taken_.size());
    return count <= sentBeforeStop ? static_cast<std::size_t>(sentBeforeStop - count) : SIZE_MAX;
  }

  // Stop commands the device received.
  int StopRequests() const {
    int n = 0;
    for (const auto& r : model_->Requests())
      if (r.command == 0x52 && r.bytes.size() > 1 && r.bytes[1] == 0x00) ++n;
    return n;
  }

  std::vector<TArgoBurstRecord> taken_;
};

TEST_F(ArgoBurstTest, RecordsEqualTheFramesSent) {
  StartDevice();
  OpenAndConnect();
  StartBurst({1, 4, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(driver_->BurstFrameLength(), 6);
  EXPECT_EQ(driver_->BurstTimerInterval(), 100);
  ASSERT_TRUE(WaitForEvents([&] { return taken_.size() > 20 || (Drain(), false); }, 3000));
  // Enough frames for the count below, however fast the device's thread
  // gets to send them.
  ASSERT_TRUE(WaitForEvents([&] { return model_->FramesSent() > 600; }, 20000));
  const std::size_t i0 = Align(model_->SentFrames());
  ASSERT_NE(i0, SIZE_MAX);
  ASSERT_TRUE(DrainUntilCaughtUp(i0, 3000));
  driver_->SetBurstMode(false);
  EXPECT_FALSE(driver_->BurstActive());
  EXPECT_FALSE(model_->Streaming());

  const auto sent = model_->SentFrames();
  ASSERT_LE(i0 + taken_.size(), sent.size());
  // Only what the start's purge threw away is missing: the frames sent
  // before it (however many a busy machine let the device send meanwhile)
  // and one it cut.
  EXPECT_LE(i0, model_->FramesSentAtLastInputPurge() + 1);
  for (std::size_t j = 0; j < taken_.size(); ++j) {
    ASSERT_EQ(taken_[j].Values, sent[i0 + j].values) << "record " << j;
    if (j > 0) {
      EXPECT_GE(taken_[j].Time, taken_[j - 1].Time);
    }
  }
  EXPECT_FLOAT_EQ(taken_.front().Time, 0.0f);
  EXPECT_GT(taken_.size(), 500u);
  EXPECT_EQ(events_.burstStarts, 1);
  EXPECT_EQ(driver_->BurstBytesLost(), 0u);
  EXPECT_TRUE(events_.errors.empty());
}

// Noise after some frames spoils them; every other frame is still taken, in
// order, and the stream stays in sync. A third sync byte changes nothing.
TEST_F(ArgoBurstTest, ResynchronisesAfterNoise) {
  ArgoOptions options;
  options.tripleSync = true;
  StartDevice(QStringLiteral("argo-current"), options);
  OpenAndConnect();
  SetFaults([](ArgoFaults& f) {
    f.streamNoiseEveryFrames = 7;
    f.streamNoiseBytes = 3;
  });
  StartBurst({1, 2, 3, 4, 0, 0, 0, 0});
  EXPECT_EQ(driver_->BurstFrameLength(), 10);
  ASSERT_TRUE(WaitForEvents([&] { return (Drain(), taken_.size() > 300); }, 5000));
  driver_->SetBurstMode(false);

  const auto sent = model_->SentFrames();
  std::vector<ArgoSentFrame> good;
  for (const auto& f : sent)
    if (!f.spoiled) good.push_back(f);
  // The records are looked for among all frames sent: a busy machine may
  // let the device send many before the start's purge. The ramp repeats
  // its values every 100 frames, so a few records can match a frame 100
  // earlier too: the place where the most records match in a row is theirs.
  std::size_t i0 = 0, matched = 0;
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::size_t n = 0;
    while (n < taken_.size() && i + n < good.size() && taken_[n].Values == good[i + n].values) ++n;
    if (n > matched) {
      i0 = i;
      matched = n;
    }
  }
  ASSERT_EQ(matched, taken_.size()) << "records from frame " << (good.empty() ? 0 : good[i0].index) << " on";
  // The records span spoiled frames: the stream did lose its sync.
  const std::uint64_t first = good[i0].index;
  const std::uint64_t last = good[i0 + taken_.size() - 1].index;
  EXPECT_GT(
      std::count_if(sent.begin(), sent.end(),
                    [&](const ArgoSentFrame& f) { return f.spoiled && f.index > first && f.index < last; }),
      10);
}

TEST_F(ArgoBurstTest, EmptyQueueLeavesTheEntryAlone) {
  StartDevice();
  OpenAndConnect();
  TArgoBurstRecord r;
  r.Values[0] = 4711;
  r.Time = 3.5f;
  EXPECT_FALSE(driver_->GetNextBurstEntry(r));
  EXPECT_EQ(r.Values[0], 4711);
  EXPECT_FLOAT_EQ(r.Time, 3.5f);
}

TEST_F(ArgoBurstTest, ParserIntervalFollowsTheLineSpeed) {
  ArgoOptions options;
  options.baudRate = 9600;
  StartDevice(QStringLiteral("argo-current"), options);
  OpenAndConnect();
  StartBurst({1, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(driver_->BurstTimerInterval(), 200);
  ASSERT_TRUE(WaitForEvents([&] { return (Drain(), taken_.size() > 20); }, 5000));
  driver_->SetBurstMode(false);
}

// The ways a stream ends, at the slowest and the fastest line speed. At
// 9600 Bd the parser's eleven ticks without data (200 ms apart) outlast the
// watchdog's 1.5 s of silence; at 115200 Bd they end the mode first unless
// the driver's thread is kept off the CPU. Either way the owner hears of the
// end once: error 5, then the disconnect.
class ArgoBurstEndTest : public ArgoBurstTest, public ::testing::WithParamInterface<int> {
 protected:
  void StartDeviceAtSpeed() {
    ArgoOptions options;
    options.baudRate = GetParam();
    StartDevice(QStringLiteral("argo-current"), options);
  }
};

// The device vanishes mid-stream: one clear error and a disconnect, the
// mode ends, nothing hangs and nothing repeats.
TEST_P(ArgoBurstEndTest, DeviceVanishingMidStream) {
  StartDeviceAtSpeed();
  OpenAndConnect();
  // Some 200 frames or more at either speed (6000 bytes take 6 s at 9600 Bd).
  const int streamBytes = GetParam() >= 115200 ? 6000 : 1500;
  SetFaults([streamBytes](ArgoFaults& f) { f.vanishAfterStreamBytes = streamBytes; });
  StartBurst({1, 4, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(WaitForEvents([&] { return (Drain(), events_.disconnects > 0); }, 20000));
  EXPECT_FALSE(driver_->BurstActive());
  EXPECT_FALSE(driver_->Connected());
  EXPECT_EQ(events_.sequence,
            (std::vector<QString>{QStringLiteral("error 5"), QStringLiteral("disconnect")}));
  EXPECT_GT(taken_.size(), 100u);
  Pump(2500);
  EXPECT_EQ(events_.disconnects, 1);
  EXPECT_LE(events_.errors.size(), 1u);
}

// A stream that stops while the device still answers ends the mode once
// and tells the owner (error 5 and the disconnect); the reconnect poll then
// finds the device again.
TEST_P(ArgoBurstEndTest, StreamStoppingEndsTheModeOnce) {
  StartDeviceAtSpeed();
  OpenAndConnect();
  StartBurst({1, 4, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(WaitForEvents([&] { return (Drain(), taken_.size() > 50); }, 20000));
  model_->SetFramePeriodUs(60'000'000);
  ASSERT_TRUE(WaitForEvents([&] { return (Drain(), events_.disconnects > 0); }, 20000));
  EXPECT_FALSE(driver_->BurstActive());
  EXPECT_EQ(events_.sequence,
            (std::vector<QString>{QStringLiteral("error 5"), QStringLiteral("disconnect")}));
  ASSERT_TRUE(WaitForEvents([&] { return events_.connects == 1; }, 20000));
  Pump(1500);
  EXPECT_EQ(events_.disconnects, 1);
}

// The driver's thread is held mid-stream, first alone (the port's own
// thread reads on into its queue, which overflows at 115200 Bd), then
// together with the port's reading, as when the whole program is stopped
// (a suspended laptop, a swap storm, a debugger) for 0.7 s, 1.5 s and 3 s,
// the reading resuming only 1.5 s after the driver's thread: bytes that
// came meanwhile wait in the line, and the watchdog's time and the parser's
// ticks run out before the port hands them on. The measurement goes on:
// no error, no disconnect, and the records are the frames sent, with one
// gap for the bytes the overflowing queue lost (and the log line that
// counts them).
TEST_P(ArgoBurstEndTest, HeldThreadsKeepMeasuring) {
  ArgoOptions options;
  options.baudRate = GetParam();
  // A frame sampled faster than the line carries it: the stream runs at
  // the line rate.
  options.framePeriodUs = 100;
  StartDevice(QStringLiteral("argo-current"), options);
  OpenAndConnect();
  driver_->SetLogFile(true);
  StartBurst({1, 2, 3, 4, 0, 0, 0, 0});
  ASSERT_TRUE(WaitForEvents([&] { return (Drain(), taken_.size() > 50); }, 20000));
  TComPort& port = *driver_->Port();
  // The measurement takes frames the device sends after `since`.
  const auto goesOn = [&](std::size_t since) {
    return WaitForEvents([&] { return (Drain(), !events_.errors.empty() || taken_.size() > since + 50); },
                         20000) &&
           events_.errors.empty();
  };

  // The driver's thread alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  ASSERT_TRUE(goesOn(taken_.size())) << events_.errors.size() << " errors";

  struct Hold {
    int ms;
    int readingLateMs;
  };
  for (const Hold hold : {Hold{700, 1500}, Hold{1500, 1500}, Hold{3000, 1500}}) {
    SCOPED_TRACE(::testing::Message() << "program held " << hold.ms << " ms");
    // The port's thread reads the line once more, then no more until the
    // hold and the lateness are over. The hold starts once that read was
    // handed on, so nothing waits to be handed on meanwhile.
    port.SetInputBatchInterval(hold.ms + hold.readingLateMs);
    const auto readBefore = port.LastArrival();
    ASSERT_TRUE(WaitForEvents(
        [&] { return (Drain(), port.LastArrival() > readBefore && port.InputCount() == 0); }, 5000));
    const auto readingBack =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(hold.ms + hold.readingLateMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(hold.ms));
    // The driver's batch interval while streaming, from the next read on.
    port.SetInputBatchInterval(50);
    ASSERT_TRUE(WaitForEvents(
        [&] { return (Drain(), !events_.errors.empty() || std::chrono::steady_clock::now() > readingBack); },
        hold.readingLateMs + 5000));
    ASSERT_TRUE(goesOn(taken_.size())) << events_.errors.size() << " errors";
    EXPECT_TRUE(driver_->BurstActive());
  }
  EXPECT_EQ(events_.disconnects, 0);

  const std::uint64_t lost = driver_->BurstBytesLost();
  ASSERT_TRUE(driver_->SetBurstMode(false));
  Drain();
  // The records are the frames sent since the first one taken, in order,
  // up to the last before the stop; only the lost bytes' frames are
  // missing: those of the held driver's thread and, on a loaded machine,
  // of a catch-up the thread was kept from meanwhile.
  const auto sent = model_->SentFrames();
  const std::size_t i0 = Align(sent);
  ASSERT_NE(i0, SIZE_MAX);
  const std::int64_t beforeStop = model_->FramesBeforeStop();
  ASSERT_GE(beforeStop, static_cast<std::int64_t>(i0 + taken_.size()));
  const std::size_t end = static_cast<std::size_t>(beforeStop);
  ASSERT_LE(end, sent.size());
  // The frames before the first gap, and those after the last.
  std::size_t head = 0;
  while (head < taken_.size() && taken_[head].Values == sent[i0 + head].values) ++head;
  std::size_t tail = 0;
  while (tail < taken_.size() - head &&
         taken_[taken_.size() - 1 - tail].Values == sent[end - 1 - tail].values)
    ++tail;
  // Those between: frames sent in between, in order.
  std::size_t k = i0 + head;
  // The gap ahead of the tail, and one ahead of each record between that
  // is not the frame after the one before it.
  int gaps = head < taken_.size() ? 1 : 0;
  for (std::size_t j = head; j + tail < taken_.size(); ++j) {
    const std::size_t from = k;
    while (k < end - tail && sent[k].values != taken_[j].Values) ++k;
    ASSERT_LT(k, end - tail) << "record " << j << " is no frame sent in its place";
    if (k > from) ++gaps;
    ++k;
  }
  EXPECT_EQ(taken_.back().Values, model_->LastValuesBeforeStop());
  const std::size_t missing = end - i0 - taken_.size();
  QFile log(driver_->LogFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray logText = log.readAll();
  if (GetParam() >= 115200) {
    // The queue overflowed while the driver's thread was held alone.
    ASSERT_GT(lost, 0u);
    // A frame on either side of a gap may be cut.
    EXPECT_GE(static_cast<double>(missing), static_cast<double>(lost) / 10.0 - 1.0);
    EXPECT_LE(static_cast<double>(missing), static_cast<double>(lost) / 10.0 + 2.0 * gaps);
    EXPECT_TRUE(logText.contains(QStringLiteral("Burst: %1 received bytes lost").arg(lost).toUtf8()))
        << "lost " << lost;
  } else {
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(missing, 0u);
    EXPECT_FALSE(logText.contains("received bytes lost"));
  }
  EXPECT_TRUE(events_.errors.empty());
  EXPECT_EQ(events_.disconnects, 0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ArgoBurstEndTest, ::testing::Values(9600, 115200),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Bd" + std::to_string(info.param);
                         });

// A device that stops answering just as its stream ended on a whole frame:
// the stop goes out once more, no more, and no value the device did not
// send is recorded. The last frame is the price: it reads as well as a frame
// cut a byte short and answered, and a device that answers nothing cannot
// tell the two apart, so it is dropped. The device counts as gone.
TEST_F(ArgoBurstTest, DeviceFallingSilentAfterAWholeFrameIsAskedOnceMore) {
  StartDevice();
  OpenAndConnect();
  StartBurst({1, 2, 3, 4, 0, 0, 0, 0});
  ASSERT_TRUE(WaitForEvents([&] { return (Drain(), taken_.size() > 5); }, 20000));
  model_->ClearRequests();
  // The device sends whole frames only; from here on it sends nothing.
  SetFaults([](ArgoFaults& f) { f.silent = true; });
  ASSERT_TRUE(driver_->SetBurstMode(false));
  Drain();
  EXPECT_EQ(StopRequests(), 2);

  const std::int64_t sentBeforeStop = model_->FramesBeforeStop();
  const auto sent = model_->SentFrames();
  ASSERT_GT(sentBeforeStop, 1);
  const std::size_t i0 = RecordsStartBeforeStop(sentBeforeStop - 1);
  ASSERT_LT(i0, sent.size());
  for (std::size_t j = 0; j < taken_.size(); ++j)
    ASSERT_EQ(taken_[j].Values, sent[i0 + j].values) << "record " << j;
  EXPECT_EQ(taken_.back().Values, sent[static_cast<std::size_t>(sentBeforeStop) - 2].values);
  EXPECT_FALSE(driver_->Connected());
  EXPECT_EQ(events_.sequence,
            (std::vector<QString>{QStringLiteral("error 5"), QStringLiteral("disconnect")}));
}

// A stop the owner cancels 100 ms after it went out ends at once: before a
// device that takes the stop late stops streaming, and without waiting out
// the quiet after a frame cut one byte short and answered. The records
// handed on are frames the device sent, in order (the cut frame, which the
// answer completes, is dropped), and no stop command goes out again.
TEST_F(ArgoBurstTest, CancelledStopEndsAtOnce) {
  StartDevice();
  ArgoDeviceState state = model_->State();
  state.actualTemp = 0x0501;  // the frames' last byte is never the answer
  model_->SetState(state);
  OpenAndConnect();
  struct Case {
    int streamOnMs;
    int cut;
  };
  for (const Case c : {Case{800, 0}, Case{0, 9}}) {
    SCOPED_TRACE(::testing::Message() << "streams on " << c.streamOnMs << " ms, cut after " << c.cut);
    SetFaults([](ArgoFaults& f) { f.streamOnAfterStopMs = 0; });
    taken_.clear();
    model_->ClearSentFrames();
    StartBurst({1, 2, 3, 4, 0, 0, 0, 0});
    ASSERT_TRUE(WaitForEvents([&] { return (Drain(), taken_.size() > 5); }, 20000));
    model_->ClearRequests();
    SetFaults([&c](ArgoFaults& f) {
      f.streamOnAfterStopMs = c.streamOnMs;
      f.cutFrameAtStop = c.cut;
    });
    QElapsedTimer sinceStop;
    sinceStop.start();
    driver_->SetCancelCheck([&sinceStop] { return sinceStop.elapsed() > 100; });
    ASSERT_TRUE(driver_->SetBurstMode(false));
    driver_->SetCancelCheck({});
    if (c.streamOnMs > 0) {
      EXPECT_TRUE(model_->Streaming());
    }
    Drain();
    EXPECT_EQ(StopRequests(), 1);
    ASSERT_TRUE(WaitForEvents([&] { return !model_->Streaming(); }, 5000));
    const auto sent = model_->SentFrames();
    const std::size_t i0 = Align(sent);
    ASSERT_NE(i0, SIZE_MAX);
    ASSERT_LE(i0 + taken_.size(), sent.size());
    for (std::size_t j = 0; j < taken_.size(); ++j)
      ASSERT_EQ(taken_[j].Values, sent[i0 + j].values) << "record " << j;
    if (c.streamOnMs == 0) {
      // The frame ahead of the cut one is kept once the cut frame's start
      // has come; a busy machine may hold the stream's end back past the
      // cancel, and then that frame, the last, may be one the answer would
      // have completed, and is dropped.
      const std::int64_t before = model_->FramesBeforeStop();
      ASSERT_GT(before, 1);
      const bool lastKept = taken_.back().Values == model_->LastValuesBeforeStop();
      EXPECT_TRUE(lastKept || taken_.back().Values == sent[static_cast<std::size_t>(before) - 2].values);
    }
    // The next exchange finds the device.
    EXPECT_NE(driver_->GetFirmwareRevision(), 0xFFFF);
  }
}

// Switching the mode off takes every frame the device sent before it
// answered the stop command: the records end with the last frame sent
// before the device saw the stop, with no gap, whatever the frame layout.
struct StopCase {
  const char* name;
  std::array<std::uint8_t, 8> slots;
  bool tripleSync;
  int baudRate;
  // The driver's thread is held this long mid-stream (no event, no parser
  // pass), with the device streaming at the line's full rate: more than
  // the receive ring holds arrives, but no more than the port's queue does.
  int holdMidStreamMs = 0;
  friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class ArgoBurstStopTest : public ArgoBurstTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ArgoBurstStopTest, TakesEveryFrameSentBeforeTheAnswer) {
  ArgoOptions options;
  options.tripleSync = GetParam().tripleSync;
  options.baudRate = GetParam().baudRate;
  const int holdMs = GetParam().holdMidStreamMs;
  // A frame sampled faster than the line carries it: the stream runs at
  // the line rate.
  if (holdMs > 0) options.framePeriodUs = 100;
  StartDevice(QStringLiteral("argo-current"), options);
  OpenAndConnect();
  StartBurst(GetParam().slots);
  // The stop comes while the stream runs at full speed, with records still
  // in the ring, the parser and the queue.
  ASSERT_TRUE(WaitForEvents([&] { return (Drain(), taken_.size() > 200); }, 10000));
  if (holdMs > 0) {
    // Held at least `holdMs`, and on until well more came meanwhile than
    // the driver's 5000-byte ring holds (some of it may still be on its way
    // through the line when the thread wakes). At the line rate that is
    // within 0.7 s; an emulator kept off its core by a loaded machine sends
    // more slowly, and the hold waits for it (the queue takes 10000 bytes).
    const std::uint64_t bytesBefore = model_->StreamBytesSent();
    const auto holdStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    while (model_->StreamBytesSent() - bytesBefore <= 5600 &&
           std::chrono::steady_clock::now() - holdStart < std::chrono::milliseconds(5000))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(model_->StreamBytesSent() - bytesBefore, 5600u);
    // The frames sent during the hold are taken before the stop.
    ASSERT_TRUE(WaitForEvents([&] { return (Drain(), taken_.size() > 200 + 500); }, 10000));
  }
  // The start's purge, the last one before the stop, reached the device
  // long before the records taken by now.
  const std::uint64_t purgedAt = model_->FramesSentAtLastInputPurge();
  ASSERT_TRUE(driver_->SetBurstMode(false));
  Drain();
  EXPECT_FALSE(model_->Streaming());

  const std::int64_t sentBeforeStop = model_->FramesBeforeStop();
  ASSERT_GT(sentBeforeStop, 200);
  const auto sent = model_->SentFrames();
  // Every record is the frame sent at its place, with no gap, up to the
  // last one before the stop.
  const std::size_t i0 = RecordsStartBeforeStop(sentBeforeStop);
  ASSERT_LT(i0, sent.size());
  // Only the start's purge, which follows its reply, may cost frames: the
  // first record is the first whole frame after it.
  EXPECT_LE(sent[i0].index, purgedAt);
  for (std::size_t j = 0; j < taken_.size() && i0 + j < sent.size(); ++j)
    ASSERT_EQ(taken_[j].Values, sent[i0 + j].values) << "record " << j;
  EXPECT_EQ(taken_.back().Values, model_->LastValuesBeforeStop());
  EXPECT_EQ(driver_->BurstBytesLost(), 0u);
  EXPECT_TRUE(events_.errors.empty());
  EXPECT_EQ(events_.disconnects, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ArgoBurstStopTest,
    ::testing::Values(StopCase{"FourChannels", {1, 2, 3, 4, 0, 0, 0, 0}, false, 115200},
                      StopCase{"TwoChannelsFast", {1, 4, 0, 0, 0, 0, 0, 0}, false, 115200},
                      StopCase{"TripleSync", {1, 2, 3, 4, 0, 0, 0, 0}, true, 115200},
                      StopCase{"Slow", {1, 2, 3, 4, 0, 0, 0, 0}, false, 19200},
                      // Held 0.6 s and 0.7 s at 115200 Bd: the port's
                      // queue holds what came meanwhile, the ring does not.
                      StopCase{"FourChannelsHeld600ms", {1, 2, 3, 4, 0, 0, 0, 0}, false, 115200, 600},
                      StopCase{"TripleSyncHeld700ms", {1, 2, 3, 4, 0, 0, 0, 0}, true, 115200, 700}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// The device stops wherever it is in the frame it is sending: it ends on a
// whole frame or cuts the frame in flight after any of its bytes, then
// answers, at once, late, or its answer is lost on the line. Every whole
// frame sent before the answer is taken, the cut one counts as bad, and no
// value the device did not send is recorded.
enum class StopAnswerTiming {
  Prompt,
  Late,  // lateMs after the stop command
  Lost,
};

struct CutCase {
  const char* name;
  const char* profile;
  int baudRate;
  bool tripleSync;
  StopAnswerTiming answer;
  int lateMs = 0;
  // The device takes the stop this long late and streams on meanwhile.
  int streamOnMs = 0;
  // The driver's thread is held this long right after the stop went out,
  // at the stop's wait's first look, before it reads any input.
  int holdMs = 0;
  // The driver's thread is held this long in the wait for the stream's
  // end, between its look at the newest arrival and its read of the input,
  // each time it gets there while the device still streams.
  int waitHoldMs = 0;
  friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
};

class ArgoBurstCutStopTest : public ArgoBurstTest, public ::testing::WithParamInterface<CutCase> {
 protected:
  int BadFrameLines() const {
    QFile log(driver_->LogFileName());
    if (!log.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(log.readAll().count("fehlerhaften Burst erhalten"));
  }

  bool holdArmed_ = false;
  std::chrono::steady_clock::time_point holdStartAt_{};
  int waitHolds_ = 0;
};

TEST_P(ArgoBurstCutStopTest, TakesEveryWholeFrameBeforeTheCut) {
  const CutCase& c = GetParam();
  ArgoOptions options;
  options.baudRate = c.baudRate;
  options.tripleSync = c.tripleSync;
  StartDevice(QString::fromLatin1(c.profile), options);
  // The frames' last data byte (the low byte of the fourth value, 0x01 to
  // 0x64 here) is never the stop's answer (0x00): where an answer was lost,
  // that byte tells a whole frame from one cut a byte short.
  ArgoDeviceState state = model_->State();
  state.actualTemp = 0x0501;
  model_->SetState(state);
  OpenAndConnect();
  driver_->SetLogFile(true);
  const std::array<std::uint8_t, 8> slots{1, 2, 3, 4, 0, 0, 0, 0};
  // 0: a whole frame last; 1, 2 (3): after the sync bytes; then after each
  // data byte but the last. A late or lost answer is tried after a whole
  // frame, after the sync pair and one byte short of a whole frame.
  const int span = (c.tripleSync ? 3 : 2) + 8;
  // A device stops streaming within 250 ms of the stop: an answer that
  // comes within that quiet is seen as one that comes at once. A later one
  // after a frame cut a byte short comes after the driver took that frame's
  // last byte for the answer, so it is tried after a whole frame and after
  // a sync byte only.
  constexpr int kStreamQuietMs = 250;
  const bool answerInQuiet = c.answer == StopAnswerTiming::Prompt ||
                             (c.answer == StopAnswerTiming::Late && c.lateMs < kStreamQuietMs);
  // A device that streams on, or a driver kept away, is tried after a
  // whole frame and one byte short of one.
  const bool delayed = c.streamOnMs > 0 || c.holdMs > 0;
  std::vector<int> cuts;
  for (int cut = 0; cut < span; ++cut)
    if ((c.answer == StopAnswerTiming::Prompt && !delayed) || cut == 0 || (cut == 2 && !delayed) ||
        (cut == span - 1 && (answerInQuiet || c.answer == StopAnswerTiming::Lost)))
      cuts.push_back(cut);
  driver_->SetStopWaitHoldForTesting([this, &c] {
    // The hold starts as the stop has gone out, at the wait's first look.
    if (holdArmed_) {
      holdArmed_ = false;
      holdStartAt_ = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
      return;
    }
    if (c.waitHoldMs <= 0 || !model_->Streaming()) return;
    ++waitHolds_;
    std::this_thread::sleep_for(std::chrono::milliseconds(c.waitHoldMs));
  });
  for (const int cut : cuts) {
    SCOPED_TRACE(::testing::Message() << "cut after " << cut << " bytes");
    SetFaults([cut](ArgoFaults& f) {
      f.cutFrameAtStop = cut;
      f.lateReplyMs = 0;
      f.shortReplyBytes = 0;
      f.replyFaultLimit = -1;
      f.streamOnAfterStopMs = 0;
    });
    taken_.clear();
    model_->ClearSentFrames();
    model_->ClearRequests();
    const int badBefore = BadFrameLines();
    StartBurst(slots);
    ASSERT_TRUE(WaitForEvents([&] { return (Drain(), taken_.size() > 5); }, 20000));
    // Only the stop's answer is late or lost.
    SetFaults([&c](ArgoFaults& f) {
      f.lateReplyMs = c.answer == StopAnswerTiming::Late ? c.lateMs : 0;
      f.shortReplyBytes = c.answer == StopAnswerTiming::Lost ? 1 : 0;
      f.replyFaultLimit = 1;
      f.streamOnAfterStopMs = c.streamOnMs;
    });
    holdArmed_ = c.holdMs > 0;
    waitHolds_ = 0;
    ASSERT_TRUE(driver_->SetBurstMode(false));
    Drain();
    EXPECT_FALSE(model_->Streaming());
    if (c.holdMs > 0) {
      // The thread was kept away while the stream's end and the answer
      // came.
      ASSERT_FALSE(holdArmed_) << "the stop's wait never looked";
      EXPECT_GT(model_->SentFrames().back().time, holdStartAt_);
    }
    if (c.waitHoldMs > 0) {
      ASSERT_GT(waitHolds_, 0) << "the wait never got to its read while the device streamed";
    }
    // Where no answer came after a whole frame or a sync byte, the driver
    // asks once more, and after an answer that may be a whole frame's last
    // byte; everywhere else the answer is seen as it comes.
    const int syncBytes = c.tripleSync ? 3 : 2;
    const bool askedAgain =
        c.answer == StopAnswerTiming::Lost ? cut <= syncBytes : (answerInQuiet && cut == span - 1);
    if (c.answer == StopAnswerTiming::Late && cut == span - 1) {
      // A late answer that a busy machine delays past the quiet after the
      // frame's last byte leaves that byte to be taken as the answer, as it
      // would after an answer later than the quiet: the frame is dropped
      // either way, with or without the second stop.
      EXPECT_GE(StopRequests(), 1);
      EXPECT_LE(StopRequests(), 2);
    } else {
      EXPECT_EQ(StopRequests(), askedAgain ? 2 : 1);
    }
    EXPECT_EQ(BadFrameLines() - badBefore, cut > 0 ? 1 : 0);

    const std::int64_t sentBeforeStop = model_->FramesBeforeStop();
    const auto sent = model_->SentFrames();
    // Every record is the frame sent at its place, with no gap, up to the
    // last one before the stop.
    const std::size_t i0 = RecordsStartBeforeStop(sentBeforeStop);
    ASSERT_LT(i0, sent.size());
    for (std::size_t j = 0; j < taken_.size() && i0 + j < sent.size(); ++j)
      ASSERT_EQ(taken_[j].Values, sent[i0 + j].values) << "record " << j;
    EXPECT_EQ(taken_.back().Values, model_->LastValuesBeforeStop());
    EXPECT_EQ(sent.back().truncated, cut > 0);
    EXPECT_TRUE(driver_->Connected());
  }
  EXPECT_TRUE(events_.errors.empty());
  EXPECT_EQ(events_.disconnects, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ModelsAndSpeeds, ArgoBurstCutStopTest,
    // Each model streams with and without a third sync byte, one at each
    // speed; each answers late and loses its answer at both speeds.
    ::testing::Values(
        CutCase{"SingleColour9600", "argo-current", 9600, false, StopAnswerTiming::Prompt},
        CutCase{"SingleColourTripleSync115200", "argo-current", 115200, true, StopAnswerTiming::Prompt},
        CutCase{"RatioTripleSync9600", "ratio", 9600, true, StopAnswerTiming::Prompt},
        CutCase{"Ratio115200", "ratio", 115200, false, StopAnswerTiming::Prompt},
        // Twice 80 and 40 ms (four frames' time at 9600 Bd, and 30 ms), and
        // 300 ms, the longest an answer was seen to take.
        CutCase{"SingleColour9600LateAnswer160ms", "argo-current", 9600, false, StopAnswerTiming::Late, 160},
        CutCase{"SingleColour115200LateAnswer300ms", "argo-current", 115200, false, StopAnswerTiming::Late,
                300},
        CutCase{"Ratio9600LateAnswer300ms", "ratio", 9600, false, StopAnswerTiming::Late, 300},
        CutCase{"Ratio115200LateAnswer80ms", "ratio", 115200, false, StopAnswerTiming::Late, 80},
        CutCase{"SingleColour9600LostAnswer", "argo-current", 9600, false, StopAnswerTiming::Lost},
        CutCase{"SingleColourTripleSync115200LostAnswer", "argo-current", 115200, true,
                StopAnswerTiming::Lost},
        CutCase{"Ratio9600LostAnswer", "ratio", 9600, false, StopAnswerTiming::Lost},
        CutCase{"RatioTripleSync115200LostAnswer", "ratio", 115200, true, StopAnswerTiming::Lost},
        // A device that takes the stop late streams on well within the
        // stream limit, then ends a whole frame or one byte short of one.
        CutCase{"SingleColour115200StreamsOn800ms", "argo-current", 115200, false, StopAnswerTiming::Prompt,
                0, 800},
        CutCase{"SingleColour9600StreamsOn800ms", "argo-current", 9600, false, StopAnswerTiming::Prompt, 0,
                800},
        // (Not much later: a busy machine holding the device's thread back
        // would have it stream past the limit; the stop wait's own test
        // has the stream end at 980 ms.)
        CutCase{"Ratio115200StreamsOn800ms", "ratio", 115200, false, StopAnswerTiming::Prompt, 0, 800},
        // The driver's thread kept off the processor right after the stop
        // while the stream's end and the answer come (the device takes the
        // stop 200 ms late, so they come after the hold began, which is as
        // soon as the stop went out).
        CutCase{"SingleColour115200DriverHeld800ms", "argo-current", 115200, false, StopAnswerTiming::Prompt,
                0, 200, 800},
        CutCase{"Ratio9600DriverHeld800ms", "ratio", 9600, false, StopAnswerTiming::Prompt, 0, 200, 800},
        // The driver's thread held in the stop's wait, between its look at
        // the newest arrival and its read, again and again while the device
        // streams on: the quiet it sees must be one the line had.
        CutCase{"SingleColour115200HeldInStopWait300ms", "argo-current", 115200, false,
                StopAnswerTiming::Prompt, 0, 800, 0, 300},
        CutCase{"SingleColour115200HeldInStopWait500ms", "argo-current", 115200, false,
                StopAnswerTiming::Prompt, 0, 800, 0, 500},
        CutCase{"SingleColour9600HeldInStopWait400ms", "argo-current", 9600, false, StopAnswerTiming::Prompt,
                0, 800, 0, 400},
        CutCase{"Ratio115200HeldInStopWait260ms", "ratio", 115200, false, StopAnswerTiming::Prompt, 0, 800, 0,
                260},
        // A device that takes the stop just before the limit at 9600 Bd:
        // the rest of its last frame and its answer reach the host past the
        // limit, in more than one batch, and still end the stream.
        CutCase{"SingleColour9600StreamsOn980ms", "argo-current", 9600, false, StopAnswerTiming::Prompt, 0, 980},
        CutCase{"SingleColour9600StreamsOn985msAnswer150msLate", "argo-current", 9600, false,
                StopAnswerTiming::Late, 150, 985}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace argotest
