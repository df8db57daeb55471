#pragma once

// An emulated Brio device served in process under "COM<port>", on a fake
// serial line or as an RFC 2217 access server (both carry DTR and parity,
// as the Brio family needs), for tests that drive a family or the main
// window against it.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "platform/fake_serial_device.h"
#include "platform/fake_serial_line.h"
#include "tools/devsim/brio_gen1_model.h"
#include "tools/devsim/brio_gen2_model.h"
#include "tools/devsim/fake_line_server.h"
#include "tools/devsim/rfc2217_server.h"

namespace test_support {

// `options` with the flash of a device started by profile name beginning
// with the profile's test patterns.
inline BrioOptions WithTestPatternImages(BrioOptions options = {}) {
  options.testPatternImages = true;
  return options;
}

class BrioEmulator {
 public:
  // How the device is reached.
  enum class Transport { FakeLine, Rfc2217 };

  ~BrioEmulator() { Stop(); }

  // Serves profile `name` of `generation` on COM`port`, listed in a ports
  // file in `dir` that THERMASENTINEL_PORTS names; its flash starts with
  // the model's factory settings, or with the test patterns when
  // `options.testPatternImages` says so (see WithTestPatternImages). False
  // when the profile does not exist or the file cannot be written.
  bool Start(int generation, const QString& name, const QString& dir, int port = 9,
             BrioOptions options = {}) {
    const auto profile = BrioProfiles::Find(
        generation, name,
        options.testPatternImages ? BrioProfiles::Images::TestPattern : BrioProfiles::Images::Factory);
    return profile && Start(*profile, dir, port, options);
  }
  // The same for a profile of the test's own (e.g. with chosen flash
  // contents, see BrioProfiles::SetConfiguration).
  bool Start(const BrioProfile& profile, const QString& dir, int port = 9, BrioOptions options = {},
             Transport transport = Transport::FakeLine) {
    profile_ = profile;
    if (profile.generation == 1)
      model_ = std::make_shared<BrioGen1Model>(profile, options);
    else
      model_ = std::make_shared<BrioGen2Model>(profile, options);
    QString target;
    if (transport == Transport::Rfc2217) {
      auto server = std::make_unique<Rfc2217Server>(model_);
      if (!server->Start(0)) return false;
      target = server->Url();
      rfc2217_ = server.get();
      server_ = std::move(server);
    } else {
      line_ = FakeSerialLine::Create();
      lineName_ = QStringLiteral("brio-emulator-") + profile.name;
      FakeSerialDevice::Register(lineName_, line_);
      auto server = std::make_unique<FakeLineServer>(model_, line_);
      server->Start();
      server_ = std::move(server);
      target = lineName_;
    }
    QFile f(dir + QStringLiteral("/ports.ini"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write("[Ports]\r\nCOM" + QByteArray::number(port) + "=" + target.toUtf8() + "\r\n");
    f.close();
    qputenv("THERMASENTINEL_PORTS", f.fileName().toUtf8());
    return true;
  }

  void Stop() {
    if (server_) server_->Stop();
    rfc2217_ = nullptr;
    server_.reset();
    if (!lineName_.isEmpty()) FakeSerialDevice::Unregister(lineName_);
    lineName_.clear();
  }

  // Over RFC 2217: the port stays in use this long after a client left
  // (an access server still closing its line), and the clients refused.
  void SetBusyAfterClose(std::chrono::milliseconds busy) {
    if (rfc2217_ != nullptr) rfc2217_->SetBusyAfterClose(busy);
  }
  int Refused() const { return rfc2217_ != nullptr ? rfc2217_->Refused() : 0; }
  bool HasClient() const { return rfc2217_ != nullptr && rfc2217_->HasClient(); }
  // Over RFC 2217: a new client takes the line from the old one (for
  // serving behind an access server).
  void SetNewClientTakesOver(bool on) {
    if (rfc2217_ != nullptr) rfc2217_->SetNewClientTakesOver(on);
  }
  // The server's address over RFC 2217 ("rfc2217://127.0.0.1:<port>").
  QString Url() const { return rfc2217_ != nullptr ? rfc2217_->Url() : QString(); }

  // The device disappears from the line (an unplugged adapter).
  void Vanish() {
    if (server_) server_->Vanish();
  }

  BrioDeviceModel& Model() const { return *model_; }
  // Whether a request since the log was last cleared went to the loader.
  bool LoaderUsed() const {
    for (const BrioRequestRecord& r : model_->Requests())
      if (r.loader) return true;
    return false;
  }
  // The model as its generation (null for the other one).
  BrioGen1Model* Gen1() const { return dynamic_cast<BrioGen1Model*>(model_.get()); }
  BrioGen2Model* Gen2() const { return dynamic_cast<BrioGen2Model*>(model_.get()); }
  // The fake line the device is served on (valid after Start on one).
  FakeSerialLine& Line() const { return *line_; }
  const BrioProfile& Profile() const { return profile_; }

 private:
  BrioProfile profile_;
  std::shared_ptr<BrioDeviceModel> model_;
  std::shared_ptr<FakeSerialLine> line_;
  std::unique_ptr<ModelServer> server_;
  Rfc2217Server* rfc2217_ = nullptr;  // server_ when served over RFC 2217
  QString lineName_;
};

}  // namespace test_support
