#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/line_thread_watch.h"
#include "platform/pty_pair.h"
#include "platform/serial_device.h"

namespace {

// Every call on a line made on the watched thread is seen, by its name and
// the line's path; the same call on another thread, or on the thread once
// it is no longer watched, is not.
TEST(LineThreadWatch, SeesEveryCallOnALineOnTheWatchedThreadOnly) {
  PtyPair pty;
  ASSERT_TRUE(pty.IsValid());
  const QString path = pty.SlavePath();
  std::unique_ptr<SerialDevice> line = SerialDevice::CreateFor(path);
  ASSERT_EQ(line->Open(path), SerialStatus::Ok);
  // Reads return at once with what is there.
  ASSERT_EQ(line->SetTimeouts(SerialTimeouts{}), SerialStatus::Ok);

  std::uint8_t buffer[4] = {};
  const std::uint8_t byte[1] = {'x'};
  int n = 0;
  std::uint32_t bits = 0;
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"Read", [&] { line->Read(buffer, n); }},
      {"Write", [&] { line->Write(byte, n); }},
      {"InputCount", [&] { line->InputCount(n); }},
      {"OutputCount", [&] { line->OutputCount(n); }},
      {"CommErrors", [&] { line->CommErrors(bits); }},
      {"ModemStatus", [&] { line->ModemStatus(bits); }},
      {"Purge", [&] { line->Purge(SerialPurge::RxClear); }},
      {"SetDtr", [&] { line->SetDtr(true); }},
      {"SetRts", [&] { line->SetRts(true); }},
      {"Configure", [&] { line->Configure(SerialLineSettings{}); }},
      {"SetTimeouts", [&] { line->SetTimeouts(SerialTimeouts{}); }},
      {"SetQueueSizes", [&] { line->SetQueueSizes(4096, 4096); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineThreadWatch::WatchThisThread();
    std::thread(c.call).join();
    EXPECT_EQ(LineThreadWatch::FirstCall().toStdString(), "");
    c.call();
    const std::string seen = QStringLiteral("%1 on %2").arg(QLatin1String(c.name), path).toStdString();
    EXPECT_EQ(LineThreadWatch::FirstCall().toStdString(), seen);
    // The first call stays the one shown.
    line->InputCount(n);
    EXPECT_EQ(LineThreadWatch::FirstCall().toStdString(), seen);
    LineThreadWatch::Unwatch();
  }

  LineThreadWatch::WatchThisThread();
  LineThreadWatch::Unwatch();
  line->Read(buffer, n);
  EXPECT_EQ(LineThreadWatch::FirstCall().toStdString(), "");

  LineThreadWatch::WatchThisThread();
  EXPECT_EQ(line->Close(), SerialStatus::Ok);
  EXPECT_EQ(LineThreadWatch::FirstCall().toStdString(), "Close on " + path.toStdString());
  LineThreadWatch::WatchThisThread();
  EXPECT_EQ(line->Open(path), SerialStatus::Ok);
  EXPECT_EQ(LineThreadWatch::FirstCall().toStdString(), "Open on " + path.toStdString());
  LineThreadWatch::Unwatch();
}

}  // namespace
