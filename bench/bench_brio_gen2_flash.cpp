// The second-generation configuration writes through the bootstrap loader,
// each on an emulated device of its model line, from OK (the writer called)
// to the device measuring again (the first target temperature the driver
// posts after the restart):
//   Briov2          WriteBriov2Images: configuration (0x1000), extended
//                   (0xC000, with the read-back of the segment's other half)
//                   and calibration (0x1080)
//   Kora, new       WriteKoraConfiguration, then WriteCalibrationImage: two
//                   loader sessions, each with its restart
//   Kora, old       WriteKoraImages
//   4-20 mA, old    WriteConfigurationAndCalibration
//   4-20 mA, new    WriteConfigurationAndNewCalibration
// Printed per routine, from the emulator's request log:
// - the prescribed sleeps (per loader session: entering the loader 3 x
//   100 ms, the restart 2 x 500 ms) and the line time of every byte that
//   crossed the wire up to the first value (10 bits a byte at 8N1, 11 at the
//   loader's 8E1);
// - the write and OK-to-measuring on a 9600 Bd line, and the ratio of the
//   latter to sleeps + line time (the goal: within 1.1);
// - the flash itself (per segment, its first erase to its last block's
//   acknowledgement, summed) with the bytes programmed a second.
// The emulated line hands the host's bytes over at once and paces only the
// device's answers: a real line adds the requests' line time, which is
// added to the measured times.
//
// Usage: bench_brio_gen2_flash [writes]   (writes per routine: default 5;
//        TS_BENCH_SMOKE=1: 1)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "drivers/brio/brio_notify.h"
#include "drivers/brio/pyreon_brio_ma.h"
#include "platform/fake_serial_device.h"
#include "platform/fake_serial_line.h"
#include "tools/devsim/brio_gen2_model.h"
#include "tools/devsim/brio_profiles.h"
#include "tools/devsim/fake_line_server.h"

namespace {

constexpr double kBaud = 9600.0;
// What one loader session must sleep: 100 ms after raising DTR, after the
// parity switch and after clearing the queues; DTR low 500 ms and high
// 500 ms to restart the device.
constexpr double kSessionSleepMs = 3 * 100.0 + 2 * 500.0;

struct Segment {
  const char* name;
  std::uint16_t first;
  std::uint16_t last;
};
constexpr Segment kSegments[] = {
    {"configuration 0x1000", 0x1000, 0x107F},
    {"extended 0xC000", 0xC000, 0xC1FF},
    {"calibration 0x1080", 0x1080, 0x10FF},
};

using TimePoint = DeviceModel::Clock::time_point;

double Ms(TimePoint from, TimePoint to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double LineMs(std::size_t bytes, bool loader) {
  return 1000.0 * static_cast<double>(bytes) * (loader ? 11 : 10) / kBaud;
}

std::uint16_t FrameAddress(const BrioRequestRecord& r) {
  return r.bytes.size() >= 6 ? static_cast<std::uint16_t>(r.bytes[4] | r.bytes[5] << 8) : 0;
}
bool IsLoaderCommand(const BrioRequestRecord& r, std::uint8_t command) {
  return r.loader && r.bytes.size() >= 8 && r.bytes[0] == 0x80 && r.bytes[1] == command;
}

struct Span {
  std::optional<TimePoint> begin, end;
  void Widen(TimePoint b, TimePoint e) {
    if (!begin || b < *begin) begin = b;
    if (!end || e > *end) end = e;
  }
  double Milliseconds() const { return begin && end ? Ms(*begin, *end) : 0.0; }
};

struct WriteFigures {
  double wallMs = 0.0;       // OK to the writer's return
  double measuringMs = 0.0;  // OK to the first value posted after the restart
  double requestLineMs = 0.0;
  double replyLineMs = 0.0;
  std::size_t requestBytes = 0;
  std::size_t replyBytes = 0;
  std::uint64_t programmed = 0;
  double flashMs = 0.0;
  double flashRequestLineMs = 0.0;
  double segmentMs[3] = {};
  double segmentRequestLineMs[3] = {};
  double LineMs() const { return requestLineMs + replyLineMs; }
  // The emulated line hands the host's bytes over at once and paces only
  // the device's answers: a real line adds the requests' line time.
  double RealWallMs() const { return wallMs + writeRequestLineMs; }
  double RealMeasuringMs() const { return measuringMs + requestLineMs; }
  double writeRequestLineMs = 0.0;  // the requests' line time up to the writer's return
  double RealFlashMs() const { return flashMs + flashRequestLineMs; }
};

// Reads the log of one write and the value reads after it: the line time of
// everything sent and answered, and the span of the erase and program frames
// per segment (from its first erase to the answer of its last program frame).
WriteFigures Analyse(const std::vector<BrioRequestRecord>& log, TimePoint writeEnd) {
  WriteFigures w;
  Span segments[3];
  for (const BrioRequestRecord& r : log) {
    w.requestBytes += r.bytes.size();
    w.replyBytes += r.reply.size();
    w.requestLineMs += LineMs(r.bytes.size(), r.loader);
    if (r.time <= writeEnd) w.writeRequestLineMs += LineMs(r.bytes.size(), r.loader);
    w.replyLineMs += LineMs(r.reply.size(), r.loader);
    if (!IsLoaderCommand(r, 0x16) && !IsLoaderCommand(r, 0x12)) continue;
    const auto end =
        r.time + std::chrono::microseconds(static_cast<long long>(1000 * LineMs(r.reply.size(), true)));
    const std::uint16_t address = FrameAddress(r);
    for (int s = 0; s < 3; ++s)
      if (address >= kSegments[s].first && address <= kSegments[s].last) segments[s].Widen(r.time, end);
  }
  // Per segment: a write of two loader sessions restarts the device between
  // its segments, which is no flash time.
  for (int s = 0; s < 3; ++s) {
    w.segmentMs[s] = segments[s].Milliseconds();
    w.flashMs += w.segmentMs[s];
  }
  // Every request inside a span (syncs and reads too) takes its line time there.
  for (const BrioRequestRecord& r : log) {
    const double line = LineMs(r.bytes.size(), r.loader);
    for (int s = 0; s < 3; ++s)
      if (segments[s].begin && r.time >= *segments[s].begin && r.time <= *segments[s].end) {
        w.segmentRequestLineMs[s] += line;
        w.flashRequestLineMs += line;
      }
  }
  return w;
}

// Takes the driver's value messages as the main window would.
class ValueSink : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != TBrioNotifyEvent::Type()) return QObject::event(e);
    const auto* m = static_cast<TBrioNotifyEvent*>(e);
    // The target temperature is channel 1 of the value message.
    if (m->Msg == MsgBrioNewValues && (m->WParam >> 16) == 1) ++targetValues;
    return true;
  }
  int targetValues = 0;
};

bool ReadEverything(TpyreonBrio_mA& driver) {
  if (!driver.PowerOnHandshake(true)) {
    std::fprintf(stderr, "no power-on handshake\n");
    return false;
  }
  driver.Identify();
  driver.ReadAllImages();
  return driver.ConfigImage(1).Loaded && driver.VectorImage().Loaded && driver.ExtendedImage().Loaded &&
         driver.CalibrationImage(1).Loaded;
}

// One writer of the table: its model line and what it programs.
struct Routine {
  const char* name;
  const char* profile;
  int sessions;  // loader sessions, each with its restart
  // Makes write `i` (every image changed, so each write programs new
  // contents) and runs it; false when it failed.
  bool (*write)(TpyreonBrio_mA& driver, int i);
};

BrioConfigImage ChangedConfig(const TpyreonBrio_mA& driver, int i) {
  BrioConfigImage config = driver.ConfigImage(2);
  config.Data[100] = static_cast<std::uint8_t>(i);
  return config;
}

template <class Image>
Image Changed(Image image, int i) {
  image.Data[120] = static_cast<std::uint8_t>(i);
  return image;
}

const Routine kRoutines[] = {
    {"Briov2 WriteBriov2Images", "briov2", 1,
     [](TpyreonBrio_mA& d, int i) {
       BrioExtendedImage extended = d.ExtendedImage();
       extended.Data[200] = static_cast<std::uint8_t>(i);
       return d.WriteBriov2Images(ChangedConfig(d, i), extended, Changed(d.CalibrationImage(1), i));
     }},
    {"Kora new layout WriteKoraConfiguration + WriteCalibrationImage", "duna-2w2m-v2-hires", 2,
     [](TpyreonBrio_mA& d, int i) {
       const BrioCalibrationImage calibration = Changed(d.NewCalibrationImage(), i);
       return d.WriteKoraConfiguration(ChangedConfig(d, i)) && d.WriteCalibrationImage(calibration);
     }},
    {"Kora old layout WriteKoraImages", "duna-2w-v2-hires", 1,
     [](TpyreonBrio_mA& d, int i) {
       return d.WriteKoraImages(ChangedConfig(d, i), Changed(d.CalibrationImage(1), i));
     }},
    {"4-20 mA old layout WriteConfigurationAndCalibration", "brio-2w", 1,
     [](TpyreonBrio_mA& d, int i) {
       return d.WriteConfigurationAndCalibration(ChangedConfig(d, i), Changed(d.CalibrationImage(1), i));
     }},
    {"4-20 mA new layout WriteConfigurationAndNewCalibration", "brio-2w-new-layout", 1,
     [](TpyreonBrio_mA& d, int i) {
       return d.WriteConfigurationAndNewCalibration(ChangedConfig(d, i), Changed(d.NewCalibrationImage(), i));
     }},
};

struct RoutineFigures {
  const Routine* routine = nullptr;
  std::vector<WriteFigures> runs;
  WriteFigures mean;
  double SleepMs() const { return kSessionSleepMs * routine->sessions; }
};

// Runs `writes` writes of `routine` on a fresh emulated device; false when a
// step failed.
bool RunRoutine(const Routine& routine, int writes, RoutineFigures& out, const QString& portsFile) {
  const QString lineName = QStringLiteral("bench-brio2-flash");
  auto model = std::make_shared<BrioGen2Model>(
      *BrioProfiles::Find(2, QString::fromLatin1(routine.profile), BrioProfiles::Images::TestPattern));
  auto line = FakeSerialLine::Create();
  FakeLineServer server(model, line);
  server.Start();
  FakeSerialDevice::Register(lineName, line);
  QFile f(portsFile);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write("[Ports]\r\nCOM9=" + lineName.toUtf8() + "\r\n");
  f.close();
  qputenv("THERMASENTINEL_PORTS", portsFile.toUtf8());

  bool ok = true;
  {
    ValueSink sink;
    TpyreonBrio_mA driver;
    driver.SetComPort(9);
    driver.SetNewValuesNotify(TBrioNotify{true, &sink, MsgBrioNewValues, 0});
    ok = driver.OpenPort();
    out.routine = &routine;
    for (int i = 0; ok && i < writes; ++i) {
      if (!ReadEverything(driver)) {
        std::fprintf(stderr, "%s: images not read from the device\n", routine.name);
        ok = false;
        break;
      }
      QCoreApplication::sendPostedEvents(&sink);
      sink.targetValues = 0;
      model->ClearRequests();
      const std::uint64_t programmedBefore = model->ProgrammedBytes();
      QElapsedTimer wall;
      wall.start();
      if (!routine.write(driver, i)) {
        std::fprintf(stderr, "%s: write %d failed\n", routine.name, i + 1);
        ok = false;
        break;
      }
      const double writeMs = wall.nsecsElapsed() / 1e6;
      const TimePoint writeEnd = DeviceModel::Clock::now();
      // The device measures again once the driver has posted a value.
      while (sink.targetValues == 0 && wall.elapsed() < 10000) {
        driver.ReadTargetTemperature();
        QCoreApplication::sendPostedEvents(&sink);
      }
      if (sink.targetValues == 0) {
        std::fprintf(stderr, "%s: no value after write %d\n", routine.name, i + 1);
        ok = false;
        break;
      }
      WriteFigures w = Analyse(model->Requests(), writeEnd);
      w.wallMs = writeMs;
      w.measuringMs = wall.nsecsElapsed() / 1e6;
      w.programmed = model->ProgrammedBytes() - programmedBefore;
      out.runs.push_back(w);
    }
    driver.ClosePort();
  }
  server.Stop();
  FakeSerialDevice::Unregister(lineName);
  if (!ok) return false;

  WriteFigures& mean = out.mean;
  const double n = static_cast<double>(out.runs.size());
  for (const WriteFigures& w : out.runs) {
    mean.wallMs += w.wallMs / n;
    mean.measuringMs += w.measuringMs / n;
    mean.requestLineMs += w.requestLineMs / n;
    mean.writeRequestLineMs += w.writeRequestLineMs / n;
    mean.replyLineMs += w.replyLineMs / n;
    mean.requestBytes += w.requestBytes;
    mean.replyBytes += w.replyBytes;
    mean.programmed += w.programmed;
    mean.flashMs += w.flashMs / n;
    mean.flashRequestLineMs += w.flashRequestLineMs / n;
  }
  mean.requestBytes /= out.runs.size();
  mean.replyBytes /= out.runs.size();
  mean.programmed /= out.runs.size();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int writes = std::getenv("TS_BENCH_SMOKE") ? 1 : 5;
  // Options (such as the benchmark library's, which CI passes) are not a count.
  if (argc > 1 && argv[1][0] != '-') writes = std::max(1, std::atoi(argv[1]));

  QTemporaryDir dir;
  const QString ports = dir.filePath(QStringLiteral("ports.ini"));
  std::vector<RoutineFigures> table;
  for (const Routine& routine : kRoutines) {
    RoutineFigures figures;
    if (!RunRoutine(routine, writes, figures, ports)) return 1;
    table.push_back(std::move(figures));
  }

  const auto perSecond = [](double bytes, double ms) { return ms > 0 ? 1000.0 * bytes / ms : 0.0; };
  std::printf(
      "second-generation configuration writes on a 9600 Bd line, OK to the device measuring again (the "
      "first value after the restart), mean of %d per routine; goal: OK-to-measuring within 1.1 x "
      "(sleeps + line)\n",
      writes);
  std::printf("  %-62s %7s %7s %7s %8s %8s %6s %9s %8s\n", "routine", "sleeps", "line", "sum", "write",
              "measure", "ratio", "flash", "bytes/s");
  double worst = 0.0;
  for (const RoutineFigures& r : table) {
    const WriteFigures& m = r.mean;
    const double sum = r.SleepMs() + m.LineMs();
    const double ratio = m.RealMeasuringMs() / sum;
    worst = std::max(worst, ratio);
    std::printf("  %-62s %7.0f %7.0f %7.0f %8.0f %8.0f %6.3f %9.0f %8.0f\n", r.routine->name, r.SleepMs(),
                m.LineMs(), sum, m.RealWallMs(), m.RealMeasuringMs(), ratio, m.RealFlashMs(),
                perSecond(static_cast<double>(m.programmed), m.RealFlashMs()));
  }
  std::printf(
      "  (ms; line: every byte up to the first value, requests and answers, 10 bits at 8N1 and 11 at the "
      "loader's 8E1; write: OK to the writer's return; measure: OK to the first value posted; ratio: "
      "measure / sum; flash: per segment, first erase to the last block acknowledged, summed)\n");
  std::printf("  worst ratio: %.3f (%s)\n", worst, worst <= 1.1 ? "within 1.1" : "over 1.1");
  for (const RoutineFigures& r : table) {
    std::printf("  %s: bytes on the wire %zu requests + %zu answers, %llu programmed;", r.routine->name,
                r.mean.requestBytes, r.mean.replyBytes, static_cast<unsigned long long>(r.mean.programmed));
    for (const WriteFigures& w : r.runs) std::printf(" %.0f/%.0f", w.RealWallMs(), w.RealMeasuringMs());
    std::printf(" ms (write/measure per run)\n");
  }
  return 0;
}
