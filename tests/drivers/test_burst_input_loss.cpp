// Received bytes lost for a full input queue, on their way from the line
// through the port into a driver's ring and its frame parser. The frames
// carry no checksum: where the bytes lost are a whole number of frames, the
// head of the frame the loss cut joins the tail of a later one into a frame
// of the right length, followed by a sync pair in its place. That joined
// frame is no frame the device sent and must never become a record.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "drivers/argo/argo_burst_parser.h"
#include "drivers/brio/brio_burst_parser.h"
#include "drivers/brio/brio_ma_burst_parser.h"
#include "drivers/burst_input.h"
#include "drivers/driver_port.h"
#include "platform/fake_serial_device.h"
#include "platform/fake_serial_line.h"
#include "transport/com_port.h"
#include "transport/ring_buffer.h"

namespace {

constexpr int kLossChannels = 4;
constexpr int kLossFrameLength = 2 + 2 * kLossChannels;
constexpr int kLossFrames = 40;
constexpr int kLossQueueSize = 96;

using FrameValues = std::array<std::uint16_t, kLossChannels>;

// Frame f carries 0x0100 + 8f + k on channel k: no 0xAA byte in its data,
// and no two frames share a value.
FrameValues ValuesOfFrame(int f) {
  FrameValues v{};
  for (int k = 0; k < kLossChannels; ++k) v[k] = static_cast<std::uint16_t>(0x0100 + 8 * f + k);
  return v;
}

std::vector<std::uint8_t> LossStream() {
  std::vector<std::uint8_t> s;
  for (int f = 0; f < kLossFrames; ++f) {
    s.push_back(0xAA);
    s.push_back(0xAA);
    for (std::uint16_t v : ValuesOfFrame(f)) {
      s.push_back(static_cast<std::uint8_t>(v >> 8));
      s.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
  }
  return s;
}

// The records one of the stream parsers takes, as the values of their
// channels.
using Taken = std::vector<FrameValues>;

// Takes the records of a parser whose listener hands out `Record`s.
template <typename Parser, typename Record>
class LossListener : public Parser::Listener {
 public:
  explicit LossListener(Taken& taken) : taken_(taken) {}
  void OnFrame(const Record& r) override {
    FrameValues v{};
    for (int k = 0; k < kLossChannels; ++k) v[k] = r.Values[static_cast<std::size_t>(k)];
    taken_.push_back(v);
  }

 private:
  Taken& taken_;
};

// One parser's two ways of taking frames: a pass while the stream runs,
// and the stream's end.
struct LossParser {
  std::function<void(TRingBuffer&, Taken&)> pass;
  std::function<void(TRingBuffer&, Taken&)> finish;
};

template <typename Parser, typename Record>
LossParser MakeLossParser() {
  auto p = std::make_shared<Parser>();
  p->SetChannelCount(kLossChannels);
  return {[p](TRingBuffer& ring, Taken& taken) {
            LossListener<Parser, Record> l(taken);
            p->Pass(ring, l);
          },
          [p](TRingBuffer& ring, Taken& taken) {
            LossListener<Parser, Record> l(taken);
            // The single-colour parser leaves the stop answer's bytes: none here.
            if constexpr (requires { p->Finish(ring, l, 0u); })
              p->Finish(ring, l, 0u);
            else
              p->Finish(ring, l);
          }};
}

struct LossCase {
  const char* name;
  LossParser (*make)();
  // Frames taken by passes while the stream runs, or all at its end.
  bool atTheEnd;
  friend void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }
};

// A port on a line whose input queue holds kLossQueueSize bytes, and the
// ring a driver reads it into.
class LossLine {
 public:
  LossLine() {
    line_->SetImmediateInput(true);
    port_.SetDeviceFactory([this](const QString&) { return std::make_unique<FakeSerialDevice>(line_); });
    port_.SetPort(QStringLiteral("burst-loss-line"));
    port_.Buffer().SetInputSize(kLossQueueSize);
    port_.Open();
    DriverPort::SetReadQueuedAtOnce(port_);
    ring_.SetCount(5000);
  }
  ~LossLine() { port_.Close(); }

  bool Open() const { return port_.Connected(); }
  TRingBuffer& Ring() { return ring_; }
  // Bytes [from, to) of `s` arrive.
  void Arrive(const std::vector<std::uint8_t>& s, int from, int to) {
    line_->Inject(std::span<const std::uint8_t>(s.data() + from, static_cast<std::size_t>(to - from)));
  }
  // What the port queued, into the ring.
  void ReadIntoRing() {
    std::array<std::uint8_t, 64> scratch{};
    BurstInput::Read(port_, ring_, scratch, 115200, first_, last_);
  }

 private:
  std::shared_ptr<FakeSerialLine> line_ = FakeSerialLine::Create();
  TComPort port_;
  TRingBuffer ring_;
  bool first_ = true;
  std::int64_t last_ = 0;
};

class BurstInputLoss : public ::testing::TestWithParam<LossCase> {};

// The stream comes in three parts: the first read at once; the second
// while nothing is read, so the queue keeps what it has room for and loses
// the rest; the third after the queue was read, a queue's worth at a time. Over every place in a frame
// where the loss may start, and a loss of one, two and a part of a frame:
// each record is a frame the device sent, in order, and every frame that
// came whole between two others is taken.
TEST_P(BurstInputLoss, NoRecordJoinsTwoFrames) {
  const std::vector<std::uint8_t> stream = LossStream();
  for (int lost : {kLossFrameLength, 2 * kLossFrameLength, 7}) {
    for (int firstPart = 0; firstPart < kLossFrameLength; ++firstPart) {
      SCOPED_TRACE(::testing::Message() << lost << " bytes lost after " << firstPart + kLossQueueSize);
      LossLine line;
      ASSERT_TRUE(line.Open());
      const LossParser parser = GetParam().make();
      Taken taken;
      const auto pass = [&] {
        if (!GetParam().atTheEnd) parser.pass(line.Ring(), taken);
      };
      const int lossAt = firstPart + kLossQueueSize;
      const int lossEnd = lossAt + lost;
      line.Arrive(stream, 0, firstPart);
      line.ReadIntoRing();
      pass();
      line.Arrive(stream, firstPart, lossEnd);
      line.ReadIntoRing();
      pass();
      for (int from = lossEnd; from < static_cast<int>(stream.size()); from += kLossQueueSize) {
        line.Arrive(stream, from, std::min(from + kLossQueueSize, static_cast<int>(stream.size())));
        line.ReadIntoRing();
        pass();
      }
      parser.finish(line.Ring(), taken);

      // Each record is a frame sent, later than the one before.
      int f = 0;
      std::vector<int> frames;
      for (const FrameValues& v : taken) {
        while (f < kLossFrames && ValuesOfFrame(f) != v) ++f;
        ASSERT_LT(f, kLossFrames) << "record " << frames.size() << " is no frame sent in its place";
        frames.push_back(f);
        ++f;
      }
      // Frames that came whole, apart from the ones at the loss.
      for (int g = 0; g < kLossFrames; ++g) {
        const int start = g * kLossFrameLength;
        const bool whole = start + kLossFrameLength <= lossAt - 2 || start >= lossEnd;
        if (whole) {
          EXPECT_NE(std::find(frames.begin(), frames.end(), g), frames.end()) << "frame " << g;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Parsers, BurstInputLoss,
    ::testing::Values(
        LossCase{"SingleColourWhileStreaming", &MakeLossParser<ArgoBurstParser, TArgoBurstRecord>, false},
        LossCase{"SingleColourAtTheEnd", &MakeLossParser<ArgoBurstParser, TArgoBurstRecord>, true},
        LossCase{"BrioWhileStreaming", &MakeLossParser<TBrioBurstParser, TBrioBurstFrame>, false},
        LossCase{"BrioAtTheEnd", &MakeLossParser<TBrioBurstParser, TBrioBurstFrame>, true},
        LossCase{"BrioMaWhileStreaming", &MakeLossParser<BrioMaBurstParser, TBrioV2BurstRecord>, false},
        LossCase{"BrioMaAtTheEnd", &MakeLossParser<BrioMaBurstParser, TBrioV2BurstRecord>, true}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
