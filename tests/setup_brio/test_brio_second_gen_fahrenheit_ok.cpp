// The second-generation setup dialogs (4-20 mA, Briov2, Kora) in degrees
// Fahrenheit: OK without an edit gives back the images as they came for
// images as a user would leave them, and for images of random bytes what
// the same dialog gives back in degrees Celsius, also when one of the two
// lost the CPU for longer than the change timer's interval after opening.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <array>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "setup_brio/briov2_device_setup_dlg.h"
#include "setup_brio/dazo4_20_device_setup_dlg.h"
#include "setup_brio/kora_device_setup_dlg.h"
#include "tests/setup_brio/brio_setup_test_support.h"
#include "tests/setup_brio/dazo4_20_test_images.h"
#include "tests/setup_brio/kora_test_images.h"

namespace {

// Which unit's dialog loses the CPU for 150 ms right after it opened, as
// on a loaded machine: the change timer the opening's decode started is
// then overdue and fires as soon as the thread handles its events again.
enum class Stall { None, Celsius, Fahrenheit };

void LoseTheCpuFor150Ms() {
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  QCoreApplication::processEvents();
}

struct Outcome {
  bool accepted = false;
  std::vector<QString> messages;
  TBrioSetupImages images;
};

class Prompts : public brio_test::DialogPrompts {
 public:
  template <class Dialog>
  Outcome OkWithoutEdit(const TBrioSetupImages& images, std::uint8_t type, bool fahrenheit, bool stalled) {
    messages_.clear();
    auto dlg = std::make_unique<Dialog>();
    AnswerPrompts(*dlg);
    TBrioSetupContext context;
    context.DeviceType = type;
    context.Fahrenheit = fahrenheit;
    context.RangeLow = images.DriverRangeLow;
    context.RangeHigh = images.DriverRangeHigh;
    Outcome out;
    if (!brio_test::OpenAsTheMainWindowDoes(*dlg, images, context)) return out;
    if (stalled) LoseTheCpuFor150Ms();
    dlg->btnOK->click();
    out.accepted = dlg->result() == QDialog::Accepted;
    out.messages = messages_;
    out.images = dlg->Images();
    return out;
  }
};

std::string Differences(const std::array<std::uint8_t, 128>& a, const std::array<std::uint8_t, 128>& b) {
  std::string s;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      s += " [" + std::to_string(i) + "] " + std::to_string(a[i]) + "/" + std::to_string(b[i]);
  return s;
}

// OK without an edit in each unit; the images come back alike, and, when
// `exact`, as they went in.
template <class Dialog>
void Compare(const TBrioSetupImages& images, std::uint8_t type, const std::string& what, bool exact = false,
             Stall stall = Stall::None) {
  Prompts p;
  const Outcome c = p.OkWithoutEdit<Dialog>(images, type, false, stall == Stall::Celsius);
  const Outcome f = p.OkWithoutEdit<Dialog>(images, type, true, stall == Stall::Fahrenheit);
  EXPECT_EQ(c.accepted, f.accepted) << what;
  EXPECT_EQ(c.messages.size(), f.messages.size()) << what;
  EXPECT_EQ(c.images.Config.Data, f.images.Config.Data)
      << what << Differences(c.images.Config.Data, f.images.Config.Data);
  EXPECT_EQ(c.images.Calibration.Data, f.images.Calibration.Data) << what;
  EXPECT_EQ(c.images.Extended.Data, f.images.Extended.Data) << what;
  if (!exact) return;
  EXPECT_TRUE(f.accepted) << what;
  EXPECT_TRUE(f.messages.empty()) << what;
  EXPECT_EQ(f.images.Config.Data, images.Config.Data)
      << what << Differences(images.Config.Data, f.images.Config.Data);
  EXPECT_EQ(f.images.Calibration.Data, images.Calibration.Data) << what;
  EXPECT_EQ(f.images.NewCalibration.Data, images.NewCalibration.Data) << what;
}

TEST(BrioSecondGenFahrenheitOk, ImagesAsAUserLeavesThemComeBackUnchanged) {
  for (const std::uint8_t type : {5, 6, 7})
    for (const bool hundredths : {false, true}) {
      dazo4_20_test::Device d;
      d.type = type;
      d.hundredths = hundredths;
      Compare<TDazo4_20DeviceSetupDLg>(dazo4_20_test::CanonicalImages(d), type,
                                       "type " + std::to_string(type) + (hundredths ? " hundredths" : ""),
                                       true);
    }
  for (const bool newLayout : {false, true})
    Compare<TKora_DeviceSetupDLg>(kora_test::CanonicalImages(newLayout), newLayout ? 11 : 10,
                                  newLayout ? "Kora new layout" : "Kora old layout", true);
}

// Random bytes: what the dialogs' own rules change (the burst chain's end,
// the output range moved into the device's, the source nibbles) they change
// alike in either unit; nothing else differs. In the first two rounds one
// unit's dialog loses the CPU after opening (the Celsius one, then the
// Fahrenheit one): OK gives back the same all the same.
TEST(BrioSecondGenFahrenheitOk, RandomImagesComeBackAsInCelsius) {
  std::mt19937 rng(20261212);
  for (int n = 0; n < 12; ++n) {
    const Stall stall = n == 0 ? Stall::Celsius : n == 1 ? Stall::Fahrenheit : Stall::None;
    for (const std::uint8_t type : {5, 7}) {
      dazo4_20_test::Device d;
      d.type = type;
      TBrioSetupImages images = dazo4_20_test::CanonicalImages(d);
      for (auto& b : images.Config.Data) b = static_cast<std::uint8_t>(rng());
      Compare<TDazo4_20DeviceSetupDLg>(images, type, "dazo " + std::to_string(n), false, stall);
    }
    for (const bool newLayout : {false, true}) {
      TBrioSetupImages images = kora_test::CanonicalImages(newLayout);
      for (auto& b : images.Config.Data) b = static_cast<std::uint8_t>(rng());
      Compare<TKora_DeviceSetupDLg>(images, newLayout ? 11 : 10, "kora " + std::to_string(n), false, stall);
    }
    {
      TBrioSetupImages images;
      images.DriverRangeLow = -30.0f;
      images.DriverRangeHigh = 1000.0f;
      for (auto& b : images.Config.Data) b = static_cast<std::uint8_t>(rng());
      for (auto& b : images.Extended.Data) b = static_cast<std::uint8_t>(rng());
      images.Config.Loaded = images.Extended.Loaded = images.Calibration.Loaded = true;
      Compare<TBriov2DeviceSetupDLg>(images, 8, "briov2 " + std::to_string(n), false, stall);
    }
  }
}

}  // namespace
