/*
 * Runs a single Argo device through a session-owned TpyreonArgo. MakeDriver wires the driver's
 * callbacks to the family's reports, and each public request runs as a job on the driver through
 * Run, which hands the job's result to the caller's callback. The snapshot_ fields set on the
 * caller's side (baud, address, streaming, type code) steer later requests, so a type code must
 * have been published before StartBurst can pick the ratio layout. Burst frames are drained from
 * the driver into records_ and decoded by SampleOf with the layout chosen at the last StartBurst.
 */
#include "measurement/argo_family.h"

#include "drivers/device_type.h"
#include "drivers/driver_timer.h"
#include "transport/com_port.h"

namespace {

// The channel set of a burst: four standard channels, the ratio model's
// five, or object and actual temperature alone for the fastest rate.
std::array<std::uint8_t, 8> BurstSlots(bool ratio, bool fast) {
  // Fast takes precedence over ratio: a ratio device at the fastest rate still streams only these
  // two slots, and the rest are padded with 0.
  if (fast) return {1, 4, 0, 0, 0, 0, 0, 0};
  if (ratio) return {1, 7, 3, 9, 8, 0, 0, 0};
  return {1, 2, 3, 4, 0, 0, 0, 0};
}

// Addresses 1 to 79 count as bus addresses; any other, such as 0, lets StopBurst send the stop
// command.
bool OnBus(int address) { return address >= 1 && address <= 79; }

std::uint8_t TypeCodeOf(const TpyreonArgo& d) {
  // A zero firmware revision yields DeviceType::None, so until the configuration holds a revision,
  // StartBurst treats the device as a standard one.
  if (d.Config().FWrev == 0) return DeviceType::None;
  return d.IsRatioFirmware() ? DeviceType::ArgoRatio : DeviceType::Argo;
}

}  // namespace

ArgoFamily::ArgoFamily(QObject* owner) : SessionFamily(owner) { StartSession(); }

ArgoFamily::~ArgoFamily() { Shutdown(0, 1500); }

TpyreonArgo* ArgoFamily::MakeDriver() {
  auto* d = new TpyreonArgo(nullptr);
  d->setObjectName(QStringLiteral("pyreonArgo"));
  d->OnConnect = Forward(&DeviceFamily::OnConnect);
  d->OnDisconnect = Forward(&DeviceFamily::OnDisconnect);
  d->OnComClose = [this](QObject*) { Publish(); };
  d->OnError = [this](QObject*, int code) { ReportError(code); };
  // Publishes first, so the owner's OnLoadConfigData, delivered later through Report, sees the
  // snapshot with the configuration just loaded.
  d->OnLoadConfigData = [this](QObject*, bool ok) {
    Publish();
    Report([this, ok] {
      if (OnLoadConfigData) OnLoadConfigData(ok);
    });
  };
  d->OnProgress = [this](QObject*, int percent, const QString& caption) { ReportProgress(percent, caption); };
  d->OnNewTemp = [this, d](QObject*, std::uint8_t type, float value) {
    // Whether the object value is a percentage is decided per value from the driver's current
    // display source, not from the published snapshot.
    const bool percent = ChannelConversion::ObjectIsPercent(TypeCodeOf(*d), d->Config().DisplayMainSource);
    ReportValues(ChannelConversion::ReadingOfType(type, value, percent, TChannelSample::Now()));
  };
  d->OnBurstData = [this](QObject*) { TakeBurstRecords(); };
  return d;
}

void ArgoFamily::TakeBurstRecords() {
  TArgoBurstRecord entry;
  TMeasurementRecord record;
  // Drains every queued burst entry, reusing one record; the driver's lost-byte count is then
  // stored with an atomic store.
  while (driver_->GetNextBurstEntry(entry)) {
    record.Time = entry.Time;
    record.Values = entry.Values;
    records_.Push(record);
  }
  bytesLost_.store(driver_->BurstBytesLost());
}

void ArgoFamily::FillSnapshot(const TpyreonArgo& d, TDeviceSnapshot& s) const {
  const TArgoConfig& c = d.Config();
  FillPortState(d, s);
  s.Streaming = d.BurstActive();
  s.TypeCode = TypeCodeOf(d);
  s.BaudIndex = static_cast<int>(d.Baudrate());
  s.Rs485Address = d.RS485_Addr();
  s.SerialNumber = c.SerialNumber;
  s.Firmware = c.FWrev;
  s.ModelText = c.ModelInfo.ModelStr;
  s.RangeLo = c.ModelInfo.LoRangeTemp;
  s.RangeHi = c.ModelInfo.HiRangeTemp;
  s.RecordsInMs = c.ModelInfo.Time_in_ms;
  s.DisplaySource = c.DisplayMainSource;
  s.Fahrenheit = c.TempUnitFahrenheit;
  s.Laser = c.SpotIllumination;
}

void ArgoFamily::Open(int port, int baudIndex, int rs485Address, std::function<void(bool opened)> done) {
  // Stored before the port job is queued, so snapshot_ holds the requested settings from the
  // moment of the call.
  snapshot_.BaudIndex = baudIndex;
  snapshot_.Rs485Address = rs485Address;
  OpenPort(
      port,
      [baudIndex, rs485Address](TpyreonArgo& d) {
        d.SetBaudrate(static_cast<TArgoBaudrate>(baudIndex));
        d.SetRS485_Addr(static_cast<std::int8_t>(rs485Address));
      },
      std::move(done));
}

void ArgoFamily::ReadConfiguration(std::function<void(bool complete)> done) {
  Run<bool>(
      [](TpyreonArgo& d) {
        if (!d.PortOpen()) return false;
        if (!d.ReadAllParameters(true)) return false;
        // The laser of the single-colour family is its spot illumination.
        d.GetSpotIllumination();
        DriverTimer::Sleep(200, [] { return false; });
        // The port and link are checked again after the pause, so a device that dropped during the
        // reads reports an incomplete read.
        return d.PortOpen() && d.Connected();
      },
      std::move(done));
}

void ArgoFamily::StartBurst(bool fast, std::function<void(bool started)> done) {
  // Taken from snapshot_ at the time of the call: if no ratio type code has been published yet, a
  // ratio device gets the standard layout.
  const bool ratio = snapshot_.TypeCode == DeviceType::ArgoRatio;
  using ChannelConversion::TArgoBurstLayout;
  // For example, fast=false on a ratio device gives the Ratio layout and slots {1, 7, 3, 9, 8};
  // layout_ is set here on the caller's side so SampleOf decodes this burst's records with it.
  layout_ = fast ? TArgoBurstLayout::Fast : (ratio ? TArgoBurstLayout::Ratio : TArgoBurstLayout::Standard);
  // Clearing before the job is queued drops records left over from an earlier burst.
  records_.Clear();
  snapshot_.Streaming = true;
  Run<bool>(
      [ratio, fast](TpyreonArgo& d) {
        if (!d.PortOpen()) return false;
        d.SetBurstChannels(BurstSlots(ratio, fast));
        return d.SetBurstMode(true);
      },
      std::move(done));
}

void ArgoFamily::StopBurst(std::function<void()> done) {
  snapshot_.Streaming = false;
  Run<bool>(
      [this](TpyreonArgo& d) {
        // A device on a bus is polled, never streams. The frames sent
        // before the device's answer to the stop are queued by the switch
        // and leave here with the others.
        if (!OnBus(d.RS485_Addr()) && d.PortOpen()) d.SetBurstMode(false);
        TakeBurstRecords();
        return true;
      },
      [done = std::move(done)](bool) {
        if (done) done();
      });
}

void ArgoFamily::PollValues(std::function<void(const TPollResult&)> done) {
  Run<TPollResult>(
      [](TpyreonArgo& d) {
        TPollResult r;
        d.ReadObjectTemperature();
        d.ReadBoxTemperature();
        d.ReadActualTemperature();
        if (d.IsRatioFirmware()) {
          d.ReadQuotientTemperature();
          d.ReadSingleTemperature();
          d.ReadTau();
        } else {
          d.ReadInternalTemperature();
        }
        // Fahrenheit and Answered are filled only while the device is still connected after the
        // reads; otherwise the caller gets TPollResult's defaults.
        if (d.Connected()) {
          r.Fahrenheit = d.GetTemperatureUnit();
          r.Answered = d.Connected();
        }
        return r;
      },
      std::move(done));
}

void ArgoFamily::ToggleLaser(std::function<void(bool on)> done) {
  Run<bool>(
      [](TpyreonArgo& d) {
        // The state is read back after the write, so done receives what the device reports rather
        // than the requested state.
        const bool on = d.GetSpotIllumination();
        d.SetSpotIllumination(!on);
        return d.GetSpotIllumination();
      },
      std::move(done));
}

TChannelSample ArgoFamily::SampleOf(const TMeasurementRecord& record) const {
  // Uses the layout of the last StartBurst and the percent setting of the current snapshot.
  return ChannelConversion::ArgoRecordSample(record.Values, layout_, ObjectIsPercent(), record.Time);
}

bool ArgoFamily::ObjectIsPercent() const {
  return ChannelConversion::ObjectIsPercent(snapshot_.TypeCode, snapshot_.DisplaySource);
}
