// The stop of a single-colour burst: how long switching the mode off takes
// until the driver is connected and idle again, how many stop commands went
// out, and whether every whole frame sent before the stop answer was taken,
// when the device ends its stream on a whole frame or cuts the frame in
// flight after N of its bytes, and answers at once, late (160 ms at 9600 Bd,
// 80 ms at 115200 Bd) or not at all (the answer lost on the line); when it
// takes the stop 800 ms late and streams on meanwhile ("stream800"); when
// the driver's thread is held 800 ms right after the stop ("held800"); and
// when the device falls silent right after a whole frame ("silent": the
// device is gone, so "connected" is not expected, and its last frame is
// the price). Four channels (10-byte frames) at 9600 and 115200 Bd.
//
// Usage: bench_argo_stop [rounds]   (default 5 stops a cut position;
//                                    TS_BENCH_SMOKE=1: 1)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/bench_args.h"
#include "bench/burst_bench.h"
#include "drivers/argo/pyreon_argo.h"
#include "tools/devsim/argo_model.h"

namespace {

void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Line {
  int baud = 0;
  TArgoBaudrate index = argo115200;
  int lateMs = 0;
};

enum class Answer { Prompt, Late, Lost, StreamOn, Held, Silent };

const char* AnswerName(Answer a) {
  switch (a) {
    case Answer::Prompt:
      return "prompt";
    case Answer::Late:
      return "late";
    case Answer::Lost:
      return "lost";
    case Answer::StreamOn:
      return "stream800";
    case Answer::Held:
      return "held800";
    case Answer::Silent:
      return "silent";
  }
  return "";
}

bool CutTried(Answer a, int cut) {
  switch (a) {
    case Answer::Prompt:
      return true;
    case Answer::Late:
    case Answer::Lost:
      return cut == 0 || cut == 2 || cut == 9;
    case Answer::StreamOn:
    case Answer::Held:
      return cut == 0 || cut == 9;
    case Answer::Silent:
      return cut == 0;
  }
  return false;
}

int StopRequests(const ArgoModel& model) {
  int n = 0;
  for (const auto& r : model.Requests())
    if (r.command == 0x52 && r.bytes.size() > 1 && r.bytes[1] == 0x00) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = std::max(1, static_cast<int>(bench_args::Seconds(argc, argv, 5.0, 1.0)));
  std::printf(
      "stop to connected, median of %d stops (ms); records short of the frames sent before the stop\n",
      rounds);
  std::printf("%8s %9s %4s %10s %10s %8s %6s %6s\n", "baud", "answer", "cut", "median ms", "max ms",
              "missing", "wrong", "stops");
  for (const Line line : {Line{9600, argo9600, 160}, Line{115200, argo115200, 80}}) {
    ArgoOptions options;
    options.baudRate = line.baud;
    auto model = std::make_shared<ArgoModel>(*ArgoProfiles::Find(QStringLiteral("argo-current")), options);
    // The frames' last byte is never the stop's answer (0x00).
    ArgoDeviceState state = model->State();
    state.actualTemp = 0x0501;
    model->SetState(state);
    burst_bench::EmulatedPort port(model, 7);
    if (!port.Ok()) return 1;
    TpyreonArgo driver;
    driver.SetComPort(7);
    driver.SetBaudrate(line.index);
    if (!driver.OpenPort() || driver.GetFirmwareRevision() == 0xFFFF) {
      std::fprintf(stderr, "device did not answer at %d Bd\n", line.baud);
      return 1;
    }
    driver.SetBurstChannels({1, 2, 3, 4, 0, 0, 0, 0});
    // The owner's handler of the records the stop hands on holds the
    // driver's thread the first time.
    bool holdArmed = false;
    driver.OnBurstData = [&holdArmed](QObject*) {
      if (!holdArmed) return;
      holdArmed = false;
      QThread::msleep(800);
    };
    for (const Answer answer :
         {Answer::Prompt, Answer::Late, Answer::Lost, Answer::StreamOn, Answer::Held, Answer::Silent})
      for (int cut = 0; cut < 10; ++cut) {
        if (!CutTried(answer, cut)) continue;
        ArgoFaults faults = model->Faults();
        faults.cutFrameAtStop = cut;
        faults.lateReplyMs = 0;
        faults.shortReplyBytes = 0;
        faults.streamOnAfterStopMs = 0;
        faults.silent = false;
        model->SetFaults(faults);
        std::vector<double> times;
        long long missing = 0;
        int wrong = 0;
        int stops = 0;
        for (int round = 0; round < rounds; ++round) {
          // A device that fell silent comes back and is found again.
          if (!driver.Connected() && driver.GetFirmwareRevision() == 0xFFFF) {
            std::fprintf(stderr, "device did not answer again\n");
            return 1;
          }
          std::vector<TArgoBurstRecord> taken;
          const auto drain = [&] {
            TArgoBurstRecord r;
            while (driver.GetNextBurstEntry(r)) taken.push_back(r);
          };
          // An answer later than the stop waited for lands before the
          // start's purge.
          Pump(300);
          model->ClearSentFrames();
          if (!driver.SetBurstMode(true)) {
            std::fprintf(stderr, "burst did not start\n");
            return 1;
          }
          Pump(300);
          drain();
          // Only the stop's answer is late or lost.
          faults = model->Faults();
          faults.lateReplyMs = answer == Answer::Late ? line.lateMs : 0;
          faults.shortReplyBytes = answer == Answer::Lost ? 1 : 0;
          faults.replyFaultLimit = 1;
          faults.streamOnAfterStopMs = answer == Answer::StreamOn ? 800 : 0;
          faults.silent = answer == Answer::Silent;
          model->SetFaults(faults);
          model->ClearRequests();
          holdArmed = answer == Answer::Held;
          QElapsedTimer t;
          t.start();
          driver.SetBurstMode(false);
          const bool connected = driver.Connected();
          times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
          drain();
          stops = std::max(stops, StopRequests(*model));
          if (answer == Answer::Silent) {
            faults.silent = false;
            model->SetFaults(faults);
          }
          if (!connected && answer != Answer::Silent) std::fprintf(stderr, "not connected after the stop\n");
          // The records end with the last frame sent before the stop: what
          // is missing at the end is lost.
          const auto sent = model->SentFrames();
          const std::int64_t before = model->FramesBeforeStop();
          std::int64_t lastTaken = -1;
          for (std::int64_t i = before - 1; i >= 0 && !taken.empty(); --i) {
            if (sent[static_cast<std::size_t>(i)].values == taken.back().Values) {
              lastTaken = i;
              break;
            }
          }
          if (lastTaken < 0)
            ++wrong;
          else
            missing += before - 1 - lastTaken;
        }
        std::printf("%8d %9s %4d %10.1f %10.1f %8lld %6d %6d\n", line.baud, AnswerName(answer), cut,
                    Median(times), *std::max_element(times.begin(), times.end()), missing, wrong, stops);
        std::fflush(stdout);
      }
    driver.ClosePort();
  }
  return 0;
}
