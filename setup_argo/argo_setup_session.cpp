/*
 * Wraps the single-colour driver's setup work as jobs posted through the family's PostDriverJob.
 * Each job fills a shared TOutcome with its report, the driver's config afterwards and the
 * connection state. Each completion holds the pending counter only weakly. Once the session is
 * destroyed, completions still on their way find it gone and skip `done`. Single writes follow the
 * stop rules in RunWrites, Restore and Load write whole configurations, and NotReached and
 * NotWrittenNames turn reports into comma-separated names.
 */
#include "setup_argo/argo_setup_session.h"

#include <QStringList>

#include "drivers/argo/pyreon_argo.h"
#include "drivers/device_session.h"
#include "drivers/driver_timer.h"
#include "measurement/argo_family.h"

namespace {

// The device settles this long after a loaded file was written.
constexpr int kSettleAfterLoadMs = 1000;

void WaitUnlessCancelled(TpyreonArgo& d, int ms) {
  // The sleep ends early once the driver reports cancellation; zero or negative waits skip it.
  if (ms > 0) DriverTimer::Sleep(ms, [&d] { return d.Cancelled(); });
}

// Writes in order; stops at the first write the device did not confirm
// after all its tries, and when cancelled. Range rejections go on.
void RunWrites(TpyreonArgo& d, const ArgoSetupWrites& writes, TArgoWriteReport& report) {
  bool stopped = false;
  for (const ArgoSetupWrite& w : writes) {
    // Cancellation is checked before each write. Once it is seen, every remaining write is
    // recorded as NotAttempted, so the report keeps one item per write. For example, with four
    // writes and a cancel after the second, items three and four are NotAttempted.
    if (!stopped && d.Cancelled()) {
      report.Cancelled = true;
      stopped = true;
    }
    if (stopped) {
      report.Items.push_back({w.Key(), w.Name(), TArgoWriteResult::NotAttempted});
      continue;
    }
    const TArgoWriteResult result = w.Apply(d);
    report.Items.push_back({w.Key(), w.Name(), result});
    // An unconfirmed write stops the run and is blamed on cancellation if one is pending,
    // otherwise on a lost device. A range rejection falls through and the next write proceeds.
    if (result.Result == TArgoWriteResult::Unconfirmed) {
      stopped = true;
      if (d.Cancelled())
        report.Cancelled = true;
      else
        report.DeviceLost = true;
    }
  }
}

}  // namespace

ArgoSetupSession::ArgoSetupSession(ArgoFamily& family) : family_(family) {}

// Reports still on their way find their counter gone and are dropped.
ArgoSetupSession::~ArgoSetupSession() = default;

void ArgoSetupSession::Post(std::function<void(TpyreonArgo&, TOutcome&)> job, Done done) {
  auto outcome = std::make_shared<TOutcome>();
  const std::weak_ptr<int> alive = pending_;
  // The count rises before posting so that a completion arriving at once can decrement it.
  ++*pending_;
  const bool posted = family_.PostDriverJob(
      [job = std::move(job), outcome](TpyreonArgo& d) {
        // `ran` is set only when the driver executes the job; a job dropped while queued reports
        // `ran` false with default fields.
        outcome->ran = true;
        job(d, *outcome);
        outcome->config = d.Config();
        outcome->connected = d.Connected() && d.PortOpen();
      },
      [alive, outcome, done = std::move(done)](bool) {
        // The completion's bool argument is ignored; a destroyed session means `done` is not
        // called.
        const auto pending = alive.lock();
        if (!pending) return;
        --*pending;
        if (done) done(*outcome);
      });
  // When posting fails, the count is undone and `done` hears the untouched outcome, with `ran`
  // false, immediately.
  if (!posted) {
    --*pending_;
    if (done) done(*outcome);
  }
}

void ArgoSetupSession::ReadCache(Done done) {
  Post([](TpyreonArgo&, TOutcome&) {}, std::move(done));
}

void ArgoSetupSession::ReadDevice(Done done) {
  Post([](TpyreonArgo& d, TOutcome&) { d.ReadAllParameters(false); }, std::move(done));
}

void ArgoSetupSession::Write(ArgoSetupWrites writes, Done done, int waitMs) {
  Post(
      [writes = std::move(writes), waitMs](TpyreonArgo& d, TOutcome& o) {
        RunWrites(d, writes, o.report);
        // No settling wait follows a lost device.
        if (!o.report.DeviceLost) WaitUnlessCancelled(d, waitMs);
      },
      std::move(done));
}

void ArgoSetupSession::WriteTag(int tag, double value, const ArgoSetupParamPlanner::TEdits& edits,
                                Done done) {
  Write(ArgoSetupParamPlanner::Plan(tag, value, edits), std::move(done));
}

void ArgoSetupSession::Restore(const TArgoConfig& configAtOpen, Done done) {
  Post([configAtOpen](TpyreonArgo& d, TOutcome& o) { o.report = d.WriteAllParameters(configAtOpen); },
       std::move(done));
}

void ArgoSetupSession::Save(const QString& fileName, Done done) {
  Post(
      [fileName](TpyreonArgo& d, TOutcome& o) {
        const ArgoSetupConfigFile::TSaveResult saved = ArgoSetupConfigFile::Save(d, d.Config(), fileName);
        o.saveFailed = !saved.ok;
        o.message = saved.message;
      },
      std::move(done));
}

void ArgoSetupSession::Load(const QString& fileName, Done done) {
  Post(
      [fileName](TpyreonArgo& d, TOutcome& o) {
        const ArgoSetupConfigFile::TLoadResult loaded = ArgoSetupConfigFile::Load(d, d.Config(), fileName);
        o.loadedAddress = loaded.address;
        o.loadStatus = loaded.status;
        // A file that did not load writes nothing, and `fileLoaded` stays false.
        if (loaded.status != ArgoSetupConfigFile::Loaded) {
          o.message = loaded.message;
          return;
        }
        o.fileLoaded = true;
        o.report = d.WriteAllParameters(loaded.config);
        // After a loaded file is written, the device gets a one-second settle unless the device
        // was lost.
        if (!o.report.DeviceLost) WaitUnlessCancelled(d, kSettleAfterLoadMs);
      },
      std::move(done));
}

void ArgoSetupSession::CancelSequence() { family_.Session().CancelJobs(); }

QString ArgoSetupSession::NotWrittenNames(const TArgoWriteReport& report) {
  return report.Names(false).join(QStringLiteral(", "));
}

QString ArgoSetupSession::NotReached(const TOutcome& outcome, const ArgoSetupWrites& writes) {
  QStringList names;
  // A job that never ran lists every planned write, since none reached the device.
  if (!outcome.ran) {
    for (const ArgoSetupWrite& w : writes) names << w.Name();
  }
  for (const TArgoWriteItem& item : outcome.report.Items) {
    // A confirmed or a rejected write both count as reached, because the device answered either
    // way; any other result is listed.
    const bool reached =
        item.Result.Result == TArgoWriteResult::Confirmed || item.Result.Result == TArgoWriteResult::Rejected;
    if (!reached) names << item.Name;
  }
  // Removes duplicates so a write that is both planned and in the report appears once.
  names.removeDuplicates();
  return names.join(QStringLiteral(", "));
}
