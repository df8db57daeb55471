// The end of a burst stream: once the device stopped streaming, the frames
// left in the ring are taken, the newest too, and the stop command's answer
// after them is left alone.

#include <gtest/gtest.h>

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
        EndCase{"NewestCutShort", {0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 5, 6, 7}, 0, {{0x0102, 0x0304}}, 0, 5},
        EndCase{"NoiseAfterTheNewest", {0xAA, 0xAA, 1, 2, 3, 4, 0x12, 0x55}, 0, {}, 1, 5},
        EndCase{"GarbageAhead", {0x12, 0x34, 0xAA, 0xAA, 1, 2, 3, 4, 0x00}, 1, {{0x0102, 0x0304}}, 0, 1},
        EndCase{"OnlyTheAnswer", {0x00}, 1, {}, 0, 1}, EndCase{"Empty", {}, 0, {}, 0, 0}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(BurstStreamEnd, EndsWithAnswer) {
  struct Row {
    std::vector<std::uint8_t> bytes;
    bool answered;
  };
  const Row rows[] = {
      {{0xAA, 0xAA, 1, 2, 3, 4, 0x00}, true},
      {{0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 5, 6, 7, 8, 0x00}, true},
      {{0x00}, true},
      {{0xAA, 0xAA, 1, 2, 3, 4}, false},        // the newest frame, no answer yet
      {{0xAA, 0xAA, 1, 2, 3, 4, 0xAA}, false},  // the next frame's sync
      {{3, 4, 0xAA, 0xAA, 5, 6, 7}, false},     // a frame on its way
      {{}, false},
  };
  for (const Row& r : rows) {
    TRingBuffer ring;
    PutAll(ring, r.bytes);
    EXPECT_EQ(BurstStreamEnd::EndsWithAnswer(ring, 2), r.answered) << r.bytes.size();
  }
}

}  // namespace
