/*
 * Runs the loop-maintenance command for a Brio device type code and maps each code to its dialog.
 * Run posts an enter step on the family's driver session, shows the modal dialog on the calling
 * thread once that step has ended, then posts a leave step. Each callback shares one copy of the
 * hooks through a shared_ptr. A QPointer to the owner stops any hook from being called after the
 * owner is gone. For the stepped kinds, a QTimer parented to the owner reports each step's
 * progress.
 */
#include "app/brio_loop_maintenance.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "drivers/device_type.h"
#include "measurement/brio_family.h"
#include "measurement/brio_ma_family.h"
#include "platform/logger.h"

// The Briov2/Dunav2 test comes before the general second-generation test, so those two codes get
// their own dialog whatever that test says of them.
TBrioLoopMaintenance::TDialogKind TBrioLoopMaintenance::DialogKindOf(std::uint8_t code) {
  if (DeviceType::IsBrioFirstGeneration(code)) return TDialogKind::Brio;
  if (code == DeviceType::Briov2 || code == DeviceType::Dunav2) return TDialogKind::Briov2;
  if (DeviceType::IsBrioSecondGeneration(code)) return TDialogKind::Dazo4_20;
  return TDialogKind::None;
}

void TBrioLoopMaintenance::Enter(TpyreonBrio& driver, std::uint8_t code) {
  if (DeviceType::IsBrioFirstGeneration(code)) driver.EnterLoopMaintenance();
}

void TBrioLoopMaintenance::Enter(TpyreonBrio_mA& driver, std::uint8_t code) {
  if (DialogKindOf(code) == TDialogKind::Briov2) driver.StartLoopMaintenance(true);
}

bool TBrioLoopMaintenance::Leave(TpyreonBrio& driver, std::uint8_t code) {
  return DeviceType::IsBrioFirstGeneration(code) ? driver.PowerOnDevice(true) : true;
}

bool TBrioLoopMaintenance::Leave(TpyreonBrio_mA& driver, std::uint8_t code) {
  return DialogKindOf(code) == TDialogKind::Briov2 ? driver.PowerOnHandshake(true) : true;
}

// dialogs_ is indexed by the enum value, so the None slot is never written and stays null.
void TBrioLoopMaintenance::SetDialog(TDialogKind kind, TBrioLoopMaintenanceDialog* dialog) {
  if (kind != TDialogKind::None) dialogs_[static_cast<std::size_t>(kind)] = dialog;
}

// Null both for a code with no kind and for a kind whose dialog was never set.
TBrioLoopMaintenanceDialog* TBrioLoopMaintenance::DialogFor(std::uint8_t code) const {
  const TDialogKind kind = DialogKindOf(code);
  return kind == TDialogKind::None ? nullptr : dialogs_[static_cast<std::size_t>(kind)];
}

bool TBrioLoopMaintenance::Run(std::uint8_t code, DeviceFamily& family, QObject* owner, THooks hooks) {
  TBrioLoopMaintenanceDialog* dialog = DialogFor(code);
  auto* first = dynamic_cast<BrioFamily*>(&family);
  auto* second = dynamic_cast<BrioMaFamily*>(&family);
  // A first-generation code needs a BrioFamily; any other code needs a BrioMaFamily.
  const bool fits = DeviceType::IsBrioFirstGeneration(code) ? first != nullptr : second != nullptr;
  // Nothing is posted and no hook is called on this path.
  if (dialog == nullptr || !fits) return false;

  // Moved into a shared_ptr, so every lambda copy below reaches the same hooks.
  auto shared = std::make_shared<THooks>(std::move(hooks));
  const QPointer<QObject> alive(owner);
  // Only the first generation and the Briov2 models have steps (a power
  // cycle each); the others go straight to the dialog.
  const bool stepped = DialogKindOf(code) != TDialogKind::Dazo4_20;
  // Posts a step on the device's session; while it runs, its progress
  // follows the time its power cycle takes. False when the session has
  // ended (`then` is not called).
  const auto post = [=](bool enter, std::function<void(bool)> then) {
    // Parented to the owner; if the owner is deleted the QPointer turns null and stop skips it.
    QPointer<QTimer> ticker;
    if (stepped && alive && shared->Progress) {
      ticker = new QTimer(alive.data());
      ticker->setInterval(kProgressTickMs);
      QElapsedTimer clock;
      clock.start();
      QObject::connect(ticker.data(), &QTimer::timeout, ticker.data(), [shared, clock] {
        // After 1100 ms: 1 + 1100 * 99 / 2200 = 50. From 2200 ms the formula passes 99, and the
        // clamp holds it at 99 until stop reports 0.
        const qint64 percent = 1 + clock.elapsed() * 99 / kStepMs;
        if (shared->Progress) shared->Progress(static_cast<int>(std::clamp<qint64>(percent, 1, 99)));
      });
      // Reported at once, so the caller does not wait a full tick for the first value.
      shared->Progress(1);
      ticker->start();
    }
    const auto stop = [=] {
      if (ticker == nullptr) return;
      ticker->stop();
      ticker->deleteLater();
      if (alive && shared->Progress) shared->Progress(0);
    };
    const auto ended = [=](bool ran) {
      stop();
      then(ran);
    };
    const bool posted =
        first != nullptr
            ? first->PostDriverJob(
                  [=](TpyreonBrio& d) { enter ? Enter(d, code) : static_cast<void>(Leave(d, code)); }, ended)
            : second->PostDriverJob(
                  [=](TpyreonBrio_mA& d) { enter ? Enter(d, code) : static_cast<void>(Leave(d, code)); },
                  ended);
    // The completion is not run for a job that was not posted, so the ticker must be stopped here.
    if (!posted) stop();
    return posted;
  };
  const auto end = [=](bool) {
    if (alive && shared->Finished) shared->Finished();
  };
  DeviceFamily* device = &family;
  const auto show = [=](bool ran) {
    // With the owner gone, neither the dialog nor Finished follows.
    if (!alive) return;
    // A device closed meanwhile gets no dialog.
    if (!ran) {
      end(false);
      return;
    }
    // The dialog holds the family only while it is shown modally.
    dialog->SetDevice(device);
    try {
      dialog->ShowModal();
    } catch (...) {
      // The device still leaves loop maintenance below.
      Logger::Caught(Logger::Level::Error, QStringLiteral("loop maintenance"),
                     QStringLiteral("the loop-maintenance dialog failed"));
    }
    dialog->SetDevice(nullptr);
    if (alive && shared->DialogClosed) shared->DialogClosed();
    // If the leave step cannot be posted, Finished still comes through end.
    if (!post(false, end)) end(false);
  };
  // If the enter step cannot be posted, show(false) leads straight to Finished; Run still returns
  // true because the command has begun.
  if (!post(true, show)) show(false);
  return true;
}
