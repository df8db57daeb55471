// The end of a burst stream: once the device stopped streaming, the frames
// left in the ring are taken, the newest too; a frame the device cut short
// when it stopped is dropped as bad, and the stop command's answer after
// them is left alone.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "drivers/burst_stream_end.h"
#include "transport/ring_buffer.h"

namespace {

struct EndCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::uint32_t tail;
  std::vector<std::vector<std::uint16_t>> frames;  // two channels each
  int bad;
  std::uint32_t left;
  friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

void PutAll(TRingBuffer& ring, const std::vector<std::uint8_t>& bytes) {
  ring.SetCount(1000);
  ring.Clear(0);
  std::int64_t counter = 0;
  for (std::uint8_t b : bytes) ring.Put(b, ++counter);
}

class BurstStreamEndTake : public ::testing::TestWithParam<EndCase> {};

TEST_P(BurstStreamEndTake, TakesTheFramesLeft) {
  const EndCase& c = GetParam();
  TRingBuffer ring;
  PutAll(ring, c.bytes);
  std::vector<std::vector<std::uint16_t>> frames;
  std::vector<double> times;
  int bad = 0;
  const int n = BurstStreamEnd::Take(
      ring, 2, c.tail,
      [&](const std::array<std::uint16_t, 8>& v, const TRingBufferEntry& last) {
        frames.push_back({v[0], v[1]});
        times.push_back(last.Time);
        EXPECT_EQ(v[2], 0);
      },
      [&] { ++bad; });
  EXPECT_EQ(n, static_cast<int>(frames.size()));
  EXPECT_EQ(frames, c.frames);
  EXPECT_EQ(bad, c.bad);
  EXPECT_EQ(ring.Available(), c.left);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BurstStreamEndTake,
    ::testing::Values(
        EndCase{"NothingAfterTheNewest",
                {0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 5, 6, 7, 8},
                0,
                {{0x0102, 0x0304}, {0x0506, 0x0708}},
                0,
                0},
        EndCase{"AnswerAfterTheNewest",
                {0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 5, 6, 7, 8, 0x00},
                1,
                {{0x0102, 0x0304}, {0x0506, 0x0708}},
                0,
                1},
        EndCase{"TripleSyncs",
                {0xAA, 0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 0xAA, 5, 6, 7, 8, 0x00},
                1,
                {{0x0102, 0x0304}, {0x0506, 0x0708}},
                0,
                1},
        EndCase{"NewestCutShort", {0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 5, 6, 7}, 0, {{0x0102, 0x0304}}, 1, 0},
        EndCase{"CutAfterTheFirstSyncThenAnswer",
                {0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 5, 6, 7, 8, 0xAA, 0x00},
                1,
                {{0x0102, 0x0304}, {0x0506, 0x0708}},
                1,
                1},
        EndCase{"CutAfterTheSyncPairThenAnswer",
                {0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 0x00},
                1,
                {{0x0102, 0x0304}},
                1,
                1},
        EndCase{"CutAfterAThirdSyncThenAnswer",
                {0xAA, 0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 0xAA, 0x00},
                1,
                {{0x0102, 0x0304}},
                1,
                1},
        EndCase{"CutAfterTheLastButOneDataByteThenAnswer",
                {0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 5, 6, 7, 0x00},
                1,
                {{0x0102, 0x0304}},
                1,
                1},
        EndCase{"TripleSyncCutAfterTheLastButOneDataByte",
                {0xAA, 0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 0xAA, 5, 6, 7},
                0,
                {{0x0102, 0x0304}},
                1,
                0},
        EndCase{"OnlyACutFrameThenAnswer", {0xAA, 0xAA, 5, 6, 0x00}, 1, {}, 1, 1},
        EndCase{"NewestWholeFrameOnly", {0xAA, 0xAA, 5, 6, 7, 8}, 0, {{0x0506, 0x0708}}, 0, 0},
        EndCase{"NoiseAfterTheNewest", {0xAA, 0xAA, 1, 2, 3, 4, 0x12, 0x55}, 0, {}, 1, 6},
        EndCase{"GarbageAhead", {0x12, 0x34, 0xAA, 0xAA, 1, 2, 3, 4, 0x00}, 1, {{0x0102, 0x0304}}, 0, 1},
        EndCase{"OnlyTheAnswer", {0x00}, 1, {}, 0, 1}, EndCase{"Empty", {}, 0, {}, 0, 0}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// More bytes than one look at the ring takes: every whole frame is still
// taken, wherever the looks split the stream, and the cut one is bad.
TEST(BurstStreamEnd, TakesALongStreamInParts) {
  // Also with a run of noise that a look's end falls into: the frames after
  // it are taken too.
  for (int count = 40; count < 90; ++count) {
    for (std::size_t cut : {0u, 1u, 4u}) {
      for (const int noiseAfter : {-1, 34}) {
        SCOPED_TRACE(::testing::Message()
                     << count << " frames, cut " << cut << ", noise after frame " << noiseAfter);
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < count; ++i) {
          if (i % 5 == 2) bytes.push_back(0xAA);
          bytes.insert(bytes.end(),
                       {0xAA, 0xAA, 1, static_cast<std::uint8_t>(i), 2, static_cast<std::uint8_t>(i)});
          // The frame ahead of the noise is spoiled by it.
          if (i == noiseAfter) bytes.insert(bytes.end(), 60, 0x55);
        }
        const std::vector<std::uint8_t> next{0xAA, 0xAA, 7, 7, 7, 7};
        bytes.insert(bytes.end(), next.begin(), next.begin() + static_cast<std::ptrdiff_t>(cut));
        bytes.push_back(0x00);
        TRingBuffer ring;
        PutAll(ring, bytes);
        int taken = 0;
        int bad = 0;
        int expected = 0;
        BurstStreamEnd::Take(
            ring, 2, 1,
            [&](const std::array<std::uint16_t, 8>& v, const TRingBufferEntry&) {
              if (expected == noiseAfter) ++expected;
              EXPECT_EQ(v[1], 0x0200 + expected);
              ++expected;
              ++taken;
            },
            [&] { ++bad; });
        const bool spoiled = noiseAfter >= 0 && noiseAfter < count;
        EXPECT_EQ(taken, count - (spoiled ? 1 : 0));
        EXPECT_EQ(bad, (cut > 0 ? 1 : 0) + (spoiled ? 1 : 0));
        EXPECT_EQ(ring.Available(), 1u);
      }
    }
  }
}

TEST(BurstStreamEnd, FindsTheStopAnswer) {
  using Answer = BurstStreamEnd::StopAnswer;
  struct Row {
    std::vector<std::uint8_t> bytes;
    Answer answer;
  };
  const Row rows[] = {
      {{0xAA, 0xAA, 1, 2, 3, 4, 0x00}, Answer::Last},
      {{0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 5, 6, 7, 8, 0x00}, Answer::Last},
      {{0x00}, Answer::Last},
      // The frame in flight cut short at every byte, then the answer.
      {{0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0x00}, Answer::Last},
      {{0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 0x00}, Answer::Last},
      {{0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 0xAA, 0x00}, Answer::Last},
      {{0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 5, 0x00}, Answer::Last},
      {{0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 5, 6, 0x00}, Answer::Last},
      {{3, 4, 0xAA, 0xAA, 5, 6, 7}, Answer::Last},  // a cut frame after the rest of one
      {{0xAA, 0xAA, 0x00}, Answer::Last},
      // A whole frame last reads as well as a frame cut one byte short and
      // its answer: only what still comes decides.
      {{0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 5, 6, 7, 0x00}, Answer::Undecided},
      {{0xAA, 0xAA, 1, 2, 3, 4}, Answer::Undecided},
      {{0xAA, 0xAA, 0xAA, 1, 2, 3, 4}, Answer::Undecided},
      {{3, 4, 0xAA, 0xAA, 5, 6, 7, 8}, Answer::Undecided},
      {{0xAA, 0xAA, 1, 2, 3, 4, 0xAA}, Answer::None},              // the next frame's sync
      {{0xAA, 0xAA, 1, 2, 3, 4, 0x12, 0x55, 0x00}, Answer::None},  // noise after the frame
      {{3, 4, 0x00}, Answer::None},
      {{}, Answer::None},
  };
  for (const Row& r : rows) {
    TRingBuffer ring;
    PutAll(ring, r.bytes);
    EXPECT_EQ(BurstStreamEnd::FindStopAnswer(ring, 2), r.answer) << ::testing::PrintToString(r.bytes);
  }
}

}  // namespace
