// Every Brio model as the emulator starts it (its factory settings, no
// test patterns) is a device a user can work with: the window's Device
// setup opens without an error or a question, Save Config then Load Config
// of its own file gives back the same controls without a complaint, the
// output-slope dialog gets temperatures on its axis, and OK without a
// change programs the configuration block as it was.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/scan_device_dlg.h"
#include "app/therma_sentinel_form.h"
#include "drivers/device_type.h"
#include "setup_brio/brio_device_setup_dlg.h"
#include "setup_brio/briov2_device_setup_dlg.h"
#include "setup_brio/dazo4_20_device_setup_dlg.h"
#include "setup_brio/kora_device_setup_dlg.h"
#include "tests/app/emulated_adapter.h"
#include "tests/app/main_window_waits.h"
#include "tests/support/brio_emulator.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/program_home.h"
#include "tests/support/shown_texts.h"
#include "tests/support/wait_for.h"
#include "tools/devsim/brio_profiles.h"
#include "ui/panel_status_bar.h"

namespace {

using test_support::EventPump;
using test_support::WaitCommandOver;
using test_support::WaitConnected;
using test_support::WaitForEvents;
using Bytes = std::vector<std::uint8_t>;

using test_support::kDevicePort;

struct ModelCase {
  const char* name;
  int generation;
  const char* profile;
  std::uint8_t code;
};
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class BrioFactorySettings : public ::testing::TestWithParam<ModelCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.IsValid());
    ASSERT_TRUE(files_.isValid());
    const ModelCase& c = GetParam();
    ASSERT_TRUE(emulator_.Start(c.generation, QString::fromLatin1(c.profile), dir_.path(), kDevicePort));
    ASSERT_EQ(emulator_.Profile().deviceTypeCode, c.code);
    QFile f(home_.SettingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[COM]\r\nCOM=" + QByteArray::number(kDevicePort) + "\r\nDeviceType=" +
            QByteArray::number(c.code) + "\r\nBrio_Serial=" + QByteArray::number(emulator_.Profile().serial) +
            "\r\n[Options]\r\nAutoScan=1\r\nAutoStart=0\r\nAskForSaving=0\r\n");
  }

  void TearDown() override {
    form_.reset();
    emulator_.Stop();
  }

  TThermaSentinelForm& Start() {
    form_ = std::make_unique<TThermaSentinelForm>(QStringList{QStringLiteral("ThermaSentinel")});
    form_->ScanDeviceDlg->Scanner().ListAdapters = [] {
      return QList<TUsbAdapter>{{kDevicePort, 0x10C4, 0x80C4}};
    };
    form_->show();
    const auto message = [this](const QString& text) { messages_.push_back(text); };
    const auto no = [this](const QString& text) {
      messages_.push_back(text);
      return false;
    };
    const auto slope = [this](TBrioSlopeHandOver& values) {
      slopes_.push_back(values);
      return false;
    };
    form_->BrioDeviceSetupDLg->ShowMessage = message;
    form_->BrioDeviceSetupDLg->AskYesNo = no;
    form_->Briov2DeviceSetupDLg->ShowMessage = message;
    form_->Briov2DeviceSetupDLg->AskYesNo = no;
    form_->Briov2DeviceSetupDLg->AdjustOutputSlope = slope;
    form_->Dazo4_20DeviceSetupDLg->ShowMessage = message;
    form_->Dazo4_20DeviceSetupDLg->AskYesNo = no;
    form_->Kora_DeviceSetupDLg->ShowMessage = message;
    form_->Kora_DeviceSetupDLg->AskYesNo = no;
    form_->Kora_DeviceSetupDLg->AdjustOutputSlope = slope;
    // A write that did not go through asks whether to open the setup again
    // on the changes: taken as No, and the question is what the test shows.
    form_->OnAskKeptImages = no;
    return *form_;
  }

  // The setup dialog of the case's model.
  QDialog* Dialog() const {
    switch (GetParam().code) {
      case DeviceType::Voduz1:
        return form_->BrioDeviceSetupDLg;
      case DeviceType::Briov2:
      case DeviceType::Dunav2:
        return form_->Briov2DeviceSetupDLg;
      case DeviceType::Duna2Wv2:
      case DeviceType::Duna2W2Mv2:
        return form_->Kora_DeviceSetupDLg;
      default:
        return form_->Dazo4_20DeviceSetupDLg;
    }
  }

  // Saves the dialog's controls to `file`, or loads them from it.
  bool SaveOrLoad(bool save, const QString& file) {
    QDialog* d = Dialog();
    if (auto* g1 = dynamic_cast<TBrioDeviceSetupDLg*>(d))
      return save ? g1->SaveConfig(file) : g1->LoadConfig(file);
    if (auto* v2 = dynamic_cast<TBriov2DeviceSetupDLg*>(d))
      return save ? v2->SaveConfig(file) : v2->LoadConfig(file);
    if (auto* k = dynamic_cast<TKora_DeviceSetupDLg*>(d))
      return save ? k->SaveConfig(file) : k->LoadConfig(file);
    auto* m = dynamic_cast<TDazo4_20DeviceSetupDLg*>(d);
    return m != nullptr && (save ? m->SaveConfig(file) : m->LoadConfig(file));
  }

  QByteArray Read(const QString& file) const {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // The first offset at which two files differ, -1 when they are the same.
  static qsizetype FirstDifference(const QByteArray& a, const QByteArray& b) {
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
      if (i >= a.size() || i >= b.size() || a[i] != b[i]) return i;
    return -1;
  }

  // Opens the Device setup, runs `act` in it and waits until it closed.
  bool RunSetup(TThermaSentinelForm& f, const std::function<void(QDialog&)>& act) {
    QDialog* dialog = Dialog();
    bool shown = false;
    test_support::WhenShown(dialog, [&] {
      shown = true;
      act(*dialog);
    });
    f.mDeviceSetupClick(f.mDeviceSetup);
    return WaitForEvents([&] { return shown && !dialog->isVisible(); }, 30000, EventPump::EventLoop);
  }

  test_support::ProgramHome home_;
  QTemporaryDir dir_;
  QTemporaryDir files_;
  test_support::BrioEmulator emulator_;
  std::unique_ptr<TThermaSentinelForm> form_;
  std::vector<QString> messages_;
  std::vector<TBrioSlopeHandOver> slopes_;
};

TEST_P(BrioFactorySettings, SetupOpensSavesLoadsAndWritesBackUnchanged) {
  const Bytes factory = emulator_.Model().Configuration();
  const Bytes calibration = emulator_.Model().Calibration();
  TThermaSentinelForm& f = Start();
  ASSERT_TRUE(WaitConnected(f)) << int(f.State());
  ASSERT_EQ(f.DeviceTypeCode(), GetParam().code);

  // Opened, saved, loaded, saved again: the same file; nothing said.
  // One name in two folders: the 4-20 mA models' file carries its own name.
  ASSERT_TRUE(QDir(files_.path()).mkpath(QStringLiteral("again")));
  const QString first = files_.filePath(QStringLiteral("device.cfg"));
  const QString second = files_.filePath(QStringLiteral("again/device.cfg"));
  QString emissivity;
  bool saved = false;
  bool loaded = false;
  bool savedAgain = false;
  ASSERT_TRUE(RunSetup(f, [&](QDialog& d) {
    if (auto* e = d.findChild<QLineEdit*>(QStringLiteral("eEmiss"))) emissivity = e->text();
    if (auto* slope = d.findChild<QPushButton*>(QStringLiteral("btnAdjustOutputSlope"))) slope->click();
    saved = SaveOrLoad(true, first);
    loaded = SaveOrLoad(false, first);
    savedAgain = SaveOrLoad(true, second);
    d.reject();
  }));
  EXPECT_TRUE(messages_.empty()) << messages_.front().toStdString();
  EXPECT_TRUE(saved && loaded && savedAgain);
  EXPECT_FALSE(Read(first).isEmpty());
  EXPECT_EQ(FirstDifference(Read(second), Read(first)), -1);
  EXPECT_FALSE(emissivity.isEmpty());
  EXPECT_NEAR(emissivity.toDouble(), 0.95, 0.051) << emissivity.toStdString();
  // The output-slope dialog (where the model has one) is handed a range on
  // its axis.
  for (const TBrioSlopeHandOver& s : slopes_) {
    EXPECT_LT(s.LoTemp, s.HiTemp);
    EXPECT_GE(s.LoTemp, s.TempMin);
    EXPECT_LE(s.HiTemp, s.TempMax);
  }
  ASSERT_TRUE(WaitCommandOver(f));
  ASSERT_TRUE(WaitConnected(f)) << int(f.State());

  // OK without a change programs the same configuration block.
  f.StatusBar()->SetPanelText(4, QString());
  test_support::ShownTexts status(f.StatusBar(), 4);
  ASSERT_TRUE(RunSetup(f, [&](QDialog& d) {
    auto* ok = d.findChild<QPushButton*>(QStringLiteral("btnOK"));
    ASSERT_NE(ok, nullptr);
    ok->click();
  }));
  EXPECT_TRUE(messages_.empty()) << messages_.front().toStdString();
  ASSERT_TRUE(WaitForEvents([&] { return status.AnyEndsWith(QStringLiteral("OK!")) || !messages_.empty(); },
                            60000, EventPump::EventLoop))
      << status.Describe();
  EXPECT_TRUE(messages_.empty()) << messages_.front().toStdString();
  EXPECT_TRUE(emulator_.LoaderUsed());
  EXPECT_EQ(emulator_.Model().Configuration(), factory);
  EXPECT_EQ(emulator_.Model().Calibration(), calibration);
  ASSERT_TRUE(WaitCommandOver(f));
}

INSTANTIATE_TEST_SUITE_P(
    Models, BrioFactorySettings,
    ::testing::Values(ModelCase{"FirstGeneration", 1, "voduz1", DeviceType::Voduz1},
                      ModelCase{"Type5OldLayout", 2, "brio-2w", DeviceType::Brio2W},
                      ModelCase{"Type5NewLayout", 2, "brio-2w-new-layout", DeviceType::Brio2W},
                      ModelCase{"Type7", 2, "fenn-2w", DeviceType::Fenn2W},
                      ModelCase{"Briov2", 2, "briov2", DeviceType::Briov2},
                      ModelCase{"Dunav2", 2, "dunav2", DeviceType::Dunav2},
                      ModelCase{"KoraOldLayout", 2, "duna-2w-v2", DeviceType::Duna2Wv2},
                      ModelCase{"KoraNewLayout", 2, "duna-2w2m-v2", DeviceType::Duna2W2Mv2},
                      ModelCase{"KoraHundredths", 2, "duna-2w2m-v2-hires", DeviceType::Duna2W2Mv2}),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

}  // namespace
