/*
 * Connects the project's Rfc2217Device to an Rfc2217Server serving a RecordingModel set to 9600
 * baud; SetUp starts the server and opens the device at the server's URL before each test. The
 * tests check that echoes return only at the model's rate, that DTR, RTS, parity and purge
 * requests reach the model, that a port closed and reopened at once is served again, and that a
 * vanishing server reaches the client as a HangUp event.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/rfc2217_device.h"
#include "recording_model.h"
#include "tests/support/scoped_event_callback.h"
#include "tools/devsim/rfc2217_server.h"

// The project's own RFC 2217 client against the emulator's server.

namespace {

using namespace std::chrono_literals;
using Parity = SerialLineSettings::Parity;

// Enables both DTR and RTS, so each Configure also asks for those modem lines on the remote port.
SerialLineSettings LineWithDtrAndRts(int baud, Parity parity = Parity::None) {
  SerialLineSettings s;
  s.baudRate = baud;
  s.parity = parity;
  s.dtrControl = SerialLineSettings::DtrControl::Enable;
  s.rtsControl = SerialLineSettings::RtsControl::Enable;
  return s;
}

class Rfc2217OwnClient : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = std::make_shared<RecordingModel>(9600, true);
    server_ = std::make_unique<Rfc2217Server>(model_);
    ASSERT_TRUE(server_->Start());
    // The device opens the running server's own URL, so no port is fixed in the test.
    ASSERT_EQ(device_.Open(server_->Url()), SerialStatus::Ok);
    SerialTimeouts t;
    t.readInterval = 0;
    t.readTotalMultiplier = 0;
    t.readTotalConstant = 400;
    ASSERT_EQ(device_.SetTimeouts(t), SerialStatus::Ok);
  }
  void TearDown() override { device_.Close(); }

  // Sends `sent` and reads as many bytes back within `waitMs`: an echo the
  // model owes gets far more than its line time, so it never depends on how
  // soon the emulator's threads run; one that must not come is listened
  // for briefly.
  std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& sent, std::uint32_t waitMs = 10000) {
    SerialTimeouts t;
    t.readInterval = 0;
    t.readTotalMultiplier = 0;
    t.readTotalConstant = waitMs;
    EXPECT_EQ(device_.SetTimeouts(t), SerialStatus::Ok);
    int written = 0;
    EXPECT_EQ(device_.Write(sent, written), SerialStatus::Ok);
    // A short write fails the test here, before the read is tried.
    EXPECT_EQ(written, static_cast<int>(sent.size()));
    std::vector<std::uint8_t> got(sent.size());
    int read = 0;
    EXPECT_EQ(device_.Read(got, read), SerialStatus::Ok);
    got.resize(static_cast<std::size_t>(read));
    return got;
  }

  std::shared_ptr<RecordingModel> model_;
  std::unique_ptr<Rfc2217Server> server_;
  Rfc2217Device device_;
};

TEST_F(Rfc2217OwnClient, EchoOnlyAtTheModelRate) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  struct Case {
    int baud;
    bool answered;
  };
  // The model is at 9600, so only those two rounds echo; the others wait only 400 to show that
  // nothing arrives.
  for (const Case c : {Case{19200, false}, Case{9600, true}, Case{14400, false}, Case{9600, true}}) {
    SCOPED_TRACE(c.baud);
    ASSERT_EQ(device_.Configure(LineWithDtrAndRts(c.baud)), SerialStatus::Ok);
    EXPECT_EQ(Exchange(all, c.answered ? 10000 : 400), c.answered ? all : std::vector<std::uint8_t>{});
  }
  // Bytes sent at a wrong rate do not reach the model: two answered rounds of 256 make 512
  // received.
  EXPECT_EQ(model_->Received().size(), 2 * all.size());
  const std::vector<int> bauds = model_->Bauds();
  ASSERT_FALSE(bauds.empty());
  // The last rate the model saw is the one configured last.
  EXPECT_EQ(bauds.back(), 9600);
}

TEST_F(Rfc2217OwnClient, DtrRtsParityAndPurgeReachTheModel) {
  ASSERT_EQ(device_.Configure(LineWithDtrAndRts(9600)), SerialStatus::Ok);
  // Control requests reach the server asynchronously, so each change is awaited with WaitFor
  // before the next is made; otherwise a later check could read an older value.
  ASSERT_TRUE(model_->WaitFor([&] { return !model_->DtrLocked().empty() && model_->DtrLocked().back(); }));
  ASSERT_EQ(device_.SetDtr(false), SerialStatus::Ok);
  ASSERT_TRUE(model_->WaitFor([&] { return !model_->DtrLocked().back(); }));
  ASSERT_EQ(device_.SetDtr(true), SerialStatus::Ok);
  ASSERT_TRUE(model_->WaitFor([&] { return model_->DtrLocked().back(); }));
  ASSERT_EQ(device_.SetRts(false), SerialStatus::Ok);
  ASSERT_TRUE(model_->WaitFor([&] { return !model_->RtsLocked().empty() && !model_->RtsLocked().back(); }));

  ASSERT_EQ(device_.Configure(LineWithDtrAndRts(9600, Parity::Even)), SerialStatus::Ok);
  ASSERT_TRUE(model_->WaitFor(
      [&] { return !model_->ParitiesLocked().empty() && model_->ParitiesLocked().back() == Parity::Even; }));
  ASSERT_EQ(device_.Configure(LineWithDtrAndRts(9600, Parity::None)), SerialStatus::Ok);
  ASSERT_TRUE(model_->WaitFor([&] { return model_->ParitiesLocked().back() == Parity::None; }));

  ASSERT_EQ(device_.Purge(SerialPurge::RxClear | SerialPurge::TxClear), SerialStatus::Ok);
  // The purge must reach the model with both flags in a single request, not split across two.
  ASSERT_TRUE(model_->WaitFor([&] {
    for (std::uint32_t f : model_->PurgesLocked())
      if ((f & SerialPurge::RxClear) && (f & SerialPurge::TxClear)) return true;
    return false;
  }));

  // Closing the port drops DTR, as on a real line.
  device_.Close();
  EXPECT_TRUE(model_->WaitFor([&] { return !model_->DtrLocked().back(); }));
}

// A port closed and opened again at once (a reconnect) finds the server
// free: the end of the old connection, right behind the last bytes sent on
// it, is read before the new client is weighed.
TEST_F(Rfc2217OwnClient, ReopenedAtOnceIsServed) {
  // Thirty quick cycles of configure, write, close and immediate reopen; every Open must succeed.
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(device_.Configure(LineWithDtrAndRts(9600)), SerialStatus::Ok);
    int written = 0;
    ASSERT_EQ(device_.Write(std::vector<std::uint8_t>{1, 2, 3}, written), SerialStatus::Ok);
    device_.Close();
    ASSERT_EQ(device_.Open(server_->Url()), SerialStatus::Ok);
  }
}

TEST_F(Rfc2217OwnClient, VanishIsAHangUp) {
  std::atomic<bool> hungUp{false};
  const test_support::ScopedEventCallback watch(device_, [&](std::uint32_t events) {
    if (events & SerialEvent::HangUp) hungUp = true;
  });
  ASSERT_EQ(device_.Configure(LineWithDtrAndRts(9600)), SerialStatus::Ok);
  EXPECT_EQ(Exchange({1, 2, 3}), (std::vector<std::uint8_t>{1, 2, 3}));
  // After a working echo, vanishing the server must reach the client as HangUp within three
  // seconds.
  server_->Vanish();
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (!hungUp && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(hungUp);
}

}  // namespace
