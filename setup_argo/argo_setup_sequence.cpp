/*
 * Runs the single-colour setup dialog's device jobs through ArgoSetupSession. Every completion is
 * wrapped in Counted, so the base SetupSequence's job count drops before the caller hears the
 * outcome. Write and ReadCache post single jobs, Run calls Begin and then posts. Restore chains a
 * write-back of the settings at opening with a read-back of the device when the user stopped it.
 * The caller's TArgoConfig caches are captured by reference, so they must outlive any outstanding
 * job.
 */
#include "setup_argo/argo_setup_sequence.h"

#include "measurement/device_family.h"

void ArgoSetupSequence::Write(ArgoSetupSession* session, const ArgoSetupWrites& writes,
                              const TArgoConfig& cache, ArgoSetupSession::Done done, int waitMs) {
  // The Counted flag is false here and true in Run, which is the only caller of Begin.
  ArgoSetupSession::Done finish = Counted<ArgoSetupSession::TOutcome>(std::move(done), false);
  // Both early cases report through finish, so the count is handled as for a posted job. An empty
  // list reports ran with `cache` as the config; a missing session reports ran false.
  if (writes.empty() || !session) {
    ArgoSetupSession::TOutcome outcome;
    outcome.ran = writes.empty();
    outcome.config = cache;
    finish(outcome);
    return;
  }
  session->Write(writes, std::move(finish), waitMs);
}

void ArgoSetupSequence::Run(DeviceFamily* device, bool stoppable,
                            const std::function<void(ArgoSetupSession::Done)>& start,
                            ArgoSetupSession::Done done) {
  Begin(device, stoppable);
  start(Counted<ArgoSetupSession::TOutcome>(std::move(done), true));
}

void ArgoSetupSequence::Restore(DeviceFamily* device, ArgoSetupSession& session, const TArgoConfig& atOpen,
                                TArgoConfig& cache, const QString& whole, std::function<void()> close,
                                std::function<void(const QString& names)> notWritten,
                                std::function<void()> stay) {
  // The report lambda owns copies of `whole` and the three callbacks, but it holds `session` and
  // `cache` by reference, so both must still exist when the report arrives.
  Run(
      device, true, [&](ArgoSetupSession::Done done) { session.Restore(atOpen, std::move(done)); },
      [this, device, &session, &cache, whole, close = std::move(close), notWritten = std::move(notWritten),
       stay = std::move(stay)](const ArgoSetupSession::TOutcome& outcome) {
        // A job that never ran leaves `cache` as it was.
        if (outcome.ran) cache = outcome.config;
        // With no planned writes passed, the names come only from report items that were neither
        // confirmed nor rejected.
        const QString missed = ArgoSetupSession::NotReached(outcome, {});
        if (missed.isEmpty() && outcome.ran) {
          close();
          return;
        }
        // When no single name was listed, for example when the job never ran, `whole` is reported
        // instead.
        notWritten(missed.isEmpty() ? whole : missed);
        if (!outcome.ran) {
          stay();
          return;
        }
        if (outcome.report.Cancelled) {
          // A write cut off mid-exchange may or may not have reached the
          // device, and the device's own keys may have changed it meanwhile:
          // what it holds is read back, so the dialog shows it and the next
          // write-back compares against it rather than against the
          // driver's copy.
          Run(
              device, false, [&session](ArgoSetupSession::Done done) { session.ReadDevice(std::move(done)); },
              [&cache, stay](const ArgoSetupSession::TOutcome& read) {
                // A read-back that never ran leaves `cache` as the restore left it; `stay` follows
                // either way.
                if (read.ran) cache = read.config;
                stay();
              });
          return;
        }
        // This branch is reached when the write-back ran to its end with names missed, such as
        // after the device was lost. The names were already shown, and the dialog closes.
        close();
      });
}

void ArgoSetupSequence::ReadCache(ArgoSetupSession* session, TArgoConfig& cache, std::function<void()> show) {
  if (!session) {
    if (show) show();
    return;
  }
  session->ReadCache(Counted<ArgoSetupSession::TOutcome>(
      [&cache, show = std::move(show)](const ArgoSetupSession::TOutcome& outcome) {
        // A job that never ran returns without calling `show`.
        if (!outcome.ran) return;
        cache = outcome.config;
        if (show) show();
      },
      false));
}
