/*
 * Gives the emissivity dialogs one set of calls over three driver families. Each call picks the
 * driver by the device type code and posts a job through Post: the job runs on the family's
 * driver, and `done` then gets its result, or a fallback value when the job did not run.
 * Single-colour devices keep emissivity as a float. First-generation Brio devices use a word in
 * thousandths that the program writes into device memory byte by byte. Second-generation devices
 * take both the word and the float. For a type of none of these families, the read calls answer at
 * once with emissivity 1 and the write reports success.
 */
#include "app/emissivity_device.h"

#include <memory>

#include "drivers/device_type.h"
#include "drivers/driver_timer.h"
#include "measurement/argo_family.h"
#include "measurement/brio_family.h"
#include "measurement/brio_ma_family.h"

namespace {

// The single-colour device takes a moment to work with a new emissivity.
constexpr int kSingleColourSettleMs = 200;

// Posts `job` to the family's driver of type `Driver`; `done` gets the result
// (`fallback` when the job did not run). False when the family is not of
// that driver or its session ended.
template <class Driver, class R>
bool Post(DeviceFamily* family, std::function<R(Driver&)> job, R fallback,
          std::function<void(const R&)> done) {
  // A family that is not a session of this driver, a null one included, gives null, and nothing is
  // posted.
  auto* session = dynamic_cast<SessionFamily<Driver>*>(family);
  if (session == nullptr) return false;
  // The result is shared by the job and the completion, which run apart; both hold it, so it lives
  // until both have run. It starts at the fallback.
  auto result = std::make_shared<R>(fallback);
  return session->PostDriverJob([job = std::move(job), result](Driver& d) { *result = job(d); },
                                [done = std::move(done), result, fallback](bool ran) {
                                  // When `ran` is false the job was dropped, and `done` gets the
                                  // fallback rather than whatever the shared result holds.
                                  if (done) done(ran ? *result : fallback);
                                });
}

}  // namespace

// Only the single-colour type works out an emissivity itself, through StartCalculation.
bool EmissivityDevice::ComputesEmissivity() const { return typeCode_ == DeviceType::Argo; }

bool EmissivityDevice::TwoDecimals() const {
  // Two decimals depend on the numeric order of the type codes: every code from Brio2W to Duna2Wv2
  // qualifies, and only when the family's snapshot reports high resolution.
  return typeCode_ >= DeviceType::Brio2W && typeCode_ <= DeviceType::Duna2Wv2 && family_ != nullptr &&
         family_->Snapshot().HighResolution;
}

bool EmissivityDevice::ReadState(bool object, std::function<void(const Refresh&)> done) {
  // A default Refresh is what `done` gets when the job could not run.
  const Refresh failed;
  if (DeviceType::IsSingleColour(typeCode_))
    return Post<TpyreonArgo, Refresh>(
        family_,
        [object](TpyreonArgo& d) {
          Refresh r;
          r.Emissivity = d.GetEmissivity();
          r.Fahrenheit = d.GetTemperatureUnit();
          // The unit read gives false for no answer as well: it counts only
          // from a device that answered.
          r.UnitRead = EmissivitySearch::ValidEmissivity(r.Emissivity) && d.Connected();
          // The object temperature is read only on request, since it is a further exchange with
          // the device.
          if (object) r.Object = d.ReadObjectTemperature();
          return r;
        },
        failed, std::move(done));
  if (DeviceType::IsBrioFirstGeneration(typeCode_))
    return Post<TpyreonBrio, Refresh>(
        family_,
        [object](TpyreonBrio& d) {
          Refresh r;
          // At show the device's own value is taken; afterwards the word
          // the program keeps.
          const bool known = !object || d.ReadEmissivityWord() >= 0;
          // The word is in thousandths (950 gives 0.95); a failed read gives -1 so the caller can
          // tell that no value is known.
          r.Emissivity = known ? static_cast<float>(d.EmissivityWord() / 1000.0) : -1.0f;
          if (object) r.Object = d.ReadTargetTemperature();
          return r;
        },
        failed, std::move(done));
  if (DeviceType::IsBrioSecondGeneration(typeCode_))
    return Post<TpyreonBrio_mA, Refresh>(
        family_,
        [object](TpyreonBrio_mA& d) {
          Refresh r;
          r.Emissivity = d.ReadEmissivity();
          if (object) r.Object = d.ReadTargetTemperature();
          return r;
        },
        failed, std::move(done));
  // A type of no family: emissivity 1 and no object temperature, reported at once on this thread.
  Refresh none;
  none.Emissivity = 1.0f;
  if (done) done(none);
  return true;
}

bool EmissivityDevice::WriteEmissivity(double e, std::function<void(bool ran)> done) {
  // Turns the caller's `done` into the completion form Post expects, so all three branches share
  // it.
  const auto finished = [done = std::move(done)](const bool& ran) {
    if (done) done(ran);
  };
  const float value = static_cast<float>(e);
  // The thousandths word both Brio generations use, the inverse of the /1000 in the reads.
  const std::uint16_t w = EmissivitySearch::Thousandths(e);
  if (DeviceType::IsSingleColour(typeCode_))
    return Post<TpyreonArgo, bool>(
        family_,
        [value](TpyreonArgo& d) {
          d.SetEmissivity(value);
          // Waits on the driver thread before the job counts as done, so a read that follows sees
          // the new emissivity.
          DriverTimer::Sleep(kSingleColourSettleMs, [] { return false; });
          return true;
        },
        false, finished);
  if (DeviceType::IsBrioFirstGeneration(typeCode_))
    return Post<TpyreonBrio, bool>(
        family_,
        [w](TpyreonBrio& d) {
          // The word is kept in the driver, then written low byte first at kEmissivity and high
          // byte at the next address. For example, 950 is 0x03B6: 0xB6, then 0x03. The job
          // succeeds only if both verified writes do.
          d.SetEmissivityWord(w);
          const bool low = d.WriteMemoryByteVerified(TpyreonBrio::kEmissivity, w & 0xFF) >= 0;
          const bool high = d.WriteMemoryByteVerified(TpyreonBrio::kEmissivity + 1, w >> 8) >= 0;
          return low && high;
        },
        false, finished);
  if (DeviceType::IsBrioSecondGeneration(typeCode_))
    return Post<TpyreonBrio_mA, bool>(
        family_,
        [w, value](TpyreonBrio_mA& d) {
          // The second generation keeps the word and takes the float; once run, this job always
          // reports success.
          d.StoreEmissivityWord(w);
          d.SetEmissivity(value);
          return true;
        },
        false, finished);
  // Nothing to write for a type of no family; success is reported at once.
  finished(true);
  return true;
}

bool EmissivityDevice::ReadPass(std::function<void(const EmissivitySearch::Readings&)> done) {
  using Readings = EmissivitySearch::Readings;
  // -1 and -9999 mark a pass whose job did not run.
  Readings failed;
  failed.Emissivity = -1.0f;
  failed.Reference = failed.Object = -9999.0f;
  if (DeviceType::IsSingleColour(typeCode_))
    return Post<TpyreonArgo, Readings>(
        family_,
        [](TpyreonArgo& d) {
          Readings r;
          r.Reference = d.ReadInternalTemperature();
          r.Object = d.ReadObjectTemperature();
          r.Emissivity = d.GetEmissivity();
          return r;
        },
        failed, std::move(done));
  if (DeviceType::IsBrioFirstGeneration(typeCode_))
    return Post<TpyreonBrio, Readings>(
        family_,
        [](TpyreonBrio& d) {
          Readings r;
          r.Reference = d.ReadInternalTemperature();
          r.Object = d.ReadTargetTemperature();
          // The first generation's emissivity comes from the kept word; it is not read from the
          // device in a pass.
          r.Emissivity = static_cast<float>(d.EmissivityWord() / 1000.0);
          return r;
        },
        failed, std::move(done));
  if (DeviceType::IsBrioSecondGeneration(typeCode_))
    return Post<TpyreonBrio_mA, Readings>(
        family_,
        [](TpyreonBrio_mA& d) {
          Readings r;
          r.Reference = d.ReadInternalTemperature();
          r.Object = d.ReadTargetTemperature();
          r.Emissivity = d.ReadEmissivity();
          return r;
        },
        failed, std::move(done));
  Readings none;
  none.Emissivity = 1.0f;
  // A type of no family reports kNoTemperature for both temperatures.
  none.Reference = none.Object = kNoTemperature;
  if (done) done(none);
  return true;
}

bool EmissivityDevice::StartCalculation(float givenCelsius, std::function<void(const Calculation&)> done) {
  // Posted to the single-colour driver only; for any other family Post returns false and `done` is
  // not called.
  return Post<TpyreonArgo, Calculation>(
      family_,
      [givenCelsius](TpyreonArgo& d) {
        Calculation c;
        c.Before = d.GetEmissivity();
        c.Measured = d.ReadObjectTemperature();
        // Without a valid emissivity and measurement, Result stays at Calculation's default.
        if (!EmissivitySearch::ValidEmissivity(c.Before) || !EmissivitySearch::ValidTemperature(c.Measured))
          return c;
        // The device takes both temperatures only strictly inside its range
        // (the driver would refuse them without a word).
        c.RangeLo = d.AllowedRangeLo();
        c.RangeHi = d.AllowedRangeHi();
        // The bounds are strict: a temperature equal to RangeLo or RangeHi counts as outside.
        const auto inside = [&c](float t) { return c.RangeLo < t && t < c.RangeHi; };
        if (!inside(givenCelsius) || !inside(c.Measured)) {
          c.Result = Calculation::Outcome::OutOfRange;
          return c;
        }
        // The device works out the emissivity itself; reading it back tells whether it answered
        // (NoAnswer when the value read is not valid).
        d.StartEmissivityCalculation(givenCelsius, c.Measured);
        c.After = d.GetEmissivity();
        c.Result = EmissivitySearch::ValidEmissivity(c.After) ? Calculation::Outcome::Done
                                                              : Calculation::Outcome::NoAnswer;
        return c;
      },
      Calculation{},
      [done = std::move(done)](const Calculation& c) {
        if (done) done(c);
      });
}
