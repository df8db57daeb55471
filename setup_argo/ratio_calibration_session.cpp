/*
 * Runs the ratio calibration's device jobs through ArgoSetupSession::Post. Each job is a lambda on
 * the device's session that fills the outcome's report: a read after a factory restore, a refill
 * that only waits, the step-by-step write of the calibration values, and storing them as factory
 * default. Every job first waits the settle time (settleMs_) so the device can come to rest. A job
 * ends early when the driver says it is cancelled, or, for Read, when CancelRead was called. Steps
 * turns one set of values into the ordered list of writes, and WriteKeys reads the same list, so
 * the grid's keys and the written keys come from one place.
 */
#include "setup_argo/ratio_calibration_session.h"

#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "drivers/argo/pyreon_argo.h"
#include "drivers/driver_timer.h"

namespace {

// Waits `ms`; ends early when `stop` says so. True when it waited it out.
bool WaitOut(int ms, const std::function<bool()>& stop) {
  // A zero or negative time skips the sleep, so the result is only the current state of stop:
  // WaitOut(0, stop) is false only when a stop is already asked for.
  if (ms > 0) DriverTimer::Sleep(ms, stop);
  return !stop();
}

// One write of the calibration sequence: its report key and caption, and the driver call that
// sends it with the values captured when Steps built it.
struct TStep {
  const char* key;   // the grid's key (the first of a pair)
  const char* name;  // as in the driver's progress captions
  std::function<TArgoWriteResult(TpyreonArgo&)> apply;
};

// The order of this list is both the write order and the report order; each lambda copies v, so
// the list stays usable after the caller's values are gone.
std::vector<TStep> Steps(const RatioCalibrationModel::TValues& v) {
  return {
      {"r_MB_anf", "RATIO MB ANF_END", [v](TpyreonArgo& d) { return d.SetMBRange(v.MbStart, v.MbEnd); }},
      {"r_LWL_dia", "RATIO LWL DIA",
       [v](TpyreonArgo& d) { return d.SetLWLParameter(v.LwlDiameter, v.LwlLength); }},
      {"r_ItemNumber", "RATIO ITEM_NUMBER", [v](TpyreonArgo& d) { return d.SetItemNumber(v.ItemNumber); }},
      {"r_SerialNumber", "RATIO SERIAL_NUMBER",
       [v](TpyreonArgo& d) { return d.SetRatioSerialNumber(v.SerialNumber); }},
      {"r_addTop", "RATIO ADDTOP", [v](TpyreonArgo& d) { return d.SetAddTop(v.AddTop); }},
      {"r_mulTop", "RATIO MULTOP", [v](TpyreonArgo& d) { return d.SetMulTop(v.MulTop); }},
      {"r_addQuot", "RATIO ADDQUOT", [v](TpyreonArgo& d) { return d.SetAddQuot(v.AddQuot); }},
      {"r_mulQuot", "RATIO MULQUOT", [v](TpyreonArgo& d) { return d.SetMulQuot(v.MulQuot); }},
      {"r_deflection1", "RATIO DEFLECTION 1",
       [v](TpyreonArgo& d) { return d.SetDeflection1(v.Deflection1); }},
      {"r_deflection2", "RATIO DEFLECTION 2",
       [v](TpyreonArgo& d) { return d.SetDeflection2(v.Deflection2); }},
  };
}

// Restores the factory values and reads them back. The configuration-
// loaded event stays off during the read, so the main window does not
// refill its own views from a half-read cache.
// True when the whole configuration was read.
bool RestoreAndRead(TpyreonArgo& d) {
  d.SendRatioCommand(RatioCalibrationSession::kFactoryIndex, RatioCalibrationSession::kRestoreFactory);
  // The pause after the restore command ignores cancellation: once the restore is sent, the read
  // has to follow.
  WaitOut(RatioCalibrationSession::kAfterCommandMs, [] { return false; });
  // The event handler is put back after the read whether the read succeeded or not.
  TargoReadEvent loaded = std::exchange(d.OnLoadConfigData, nullptr);
  const bool read = d.ReadAllParameters(true);
  d.OnLoadConfigData = std::move(loaded);
  return read;
}

}  // namespace

RatioCalibrationSession::RatioCalibrationSession(ArgoSetupSession& session, int settleMs)
    : session_(session), settleMs_(settleMs) {}

void RatioCalibrationSession::Read(Done done) {
  // A CancelRead left over from an earlier read is cleared here. From then on it can stop this
  // read only during the first settle wait.
  readCancelled_->store(false);
  session_.Post(
      [settle = settleMs_, cancelled = readCancelled_](TpyreonArgo& d, TOutcome& o) {
        if (!WaitOut(settle, [&] { return cancelled->load() || d.Cancelled(); })) {
          o.report.Cancelled = true;
          return;
        }
        // From the reset on the read runs to its end.
        const bool read = RestoreAndRead(d);
        // The whole read is one report item; a failed read is reported as Unconfirmed and marks
        // the device as lost.
        o.report.Items.push_back({QStringLiteral("ReadAllParameters"), QStringLiteral("READ ALL PARAMETERS"),
                                  read ? TArgoWriteResult::Confirmed : TArgoWriteResult::Unconfirmed});
        if (!read) {
          o.report.DeviceLost = true;
          return;
        }
        // The settle wait after the read cannot be cancelled.
        WaitOut(settle, [] { return false; });
      },
      std::move(done));
}

void RatioCalibrationSession::CancelRead() { readCancelled_->store(true); }

// Nothing is exchanged with the device: the job only waits the settle time, so done receives the
// cache and connection state as they are after that wait.
void RatioCalibrationSession::Refill(Done done) {
  session_.Post(
      [settle = settleMs_](TpyreonArgo& d, TOutcome&) { WaitOut(settle, [&] { return d.Cancelled(); }); },
      std::move(done));
}

void RatioCalibrationSession::Write(const RatioCalibrationModel::TValues& values, Done done) {
  session_.Post(
      [settle = settleMs_, steps = Steps(values)](TpyreonArgo& d, TOutcome& o) {
        const auto stop = [&] { return d.Cancelled(); };
        bool stopped = !WaitOut(settle, stop);
        o.report.Cancelled = stopped;
        for (const TStep& step : steps) {
          const QString key = QString::fromLatin1(step.key);
          const QString name = QString::fromLatin1(step.name);
          // A cancel seen between steps marks every remaining step NotAttempted; with ten steps
          // and a cancel after the third, items four to ten are listed as not attempted.
          if (!stopped && d.Cancelled()) stopped = o.report.Cancelled = true;
          if (stopped) {
            o.report.Items.push_back({key, name, TArgoWriteResult::NotAttempted});
            continue;
          }
          const TArgoWriteResult result = step.apply(d);
          o.report.Items.push_back({key, name, result});
          // An unconfirmed write stops the sequence. It counts as a cancel when the driver was
          // cancelled, and as a lost device otherwise.
          if (result.Result == TArgoWriteResult::Unconfirmed) {
            stopped = true;
            (d.Cancelled() ? o.report.Cancelled : o.report.DeviceLost) = true;
          }
        }
        if (stopped) return;
        // This runs only when every step was tried without a stop: first the command pause, then a
        // settle wait, and the settle wait is skipped when the pause was cancelled.
        if (WaitOut(kAfterCommandMs, stop)) WaitOut(settle, stop);
      },
      std::move(done));
}

void RatioCalibrationSession::SaveAsFactoryDefault(Done done) {
  session_.Post(
      [settle = settleMs_](TpyreonArgo& d, TOutcome& o) {
        const auto stop = [&] { return d.Cancelled(); };
        if (!WaitOut(settle, stop)) {
          o.report.Cancelled = true;
          return;
        }
        d.SendRatioCommand(kFactoryIndex, kStoreFactory);
        // The reply byte carries no meaning of its own; an answer is what counts.
        const bool answered = d.Connected() && d.PortOpen();
        o.report.Items.push_back({QStringLiteral("FactoryDefault"), QStringLiteral("STORE FACTORY DEFAULT"),
                                  answered ? TArgoWriteResult::Confirmed : TArgoWriteResult::Unconfirmed});
        o.report.DeviceLost = !answered;
        // The pause follows whether or not the device answered.
        WaitOut(kAfterCommandMs, stop);
      },
      std::move(done));
}

QStringList RatioCalibrationSession::WriteKeys() {
  QStringList keys;
  // Steps is built with default values because only its keys are used, in write order.
  for (const TStep& s : Steps({})) keys.push_back(QString::fromLatin1(s.key));
  return keys;
}
