// OK or "Save Config" in the Brio setup dialogs right after a choice in a
// burst list: the press on the button takes the focus (the list's exit
// step, which starts the change timer) and the button acts at once, with
// no event handled in between. What it stores is the burst chain the change
// timer's rule makes of the lists: a first value "<none>" becomes
// "Process temp.", and a "<none>" further on ends the chain, every later
// value "<none>" too.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <memory>
#include <vector>

#include "setup_brio/brio_device_setup_dlg.h"
#include "setup_brio/briov2_device_setup_dlg.h"
#include "setup_brio/dazo4_20_device_setup_dlg.h"
#include "setup_brio/kora_device_setup_dlg.h"
#include "tests/setup_brio/brio_first_gen_fixture.h"
#include "tests/setup_brio/brio_setup_test_support.h"
#include "tests/setup_brio/dazo4_20_test_images.h"
#include "tests/setup_brio/kora_test_images.h"
#include "tests/support/setup_dialog_input.h"
#include "tests/support/wait_for.h"

namespace {

// The burst lists' items and the device addresses the models send for them.
enum Item { kNone = 0, kProcess = 1, kInternal = 2, kEmissivity = 3, kAmbient = 5, kTarget = 6 };
constexpr std::uint16_t kCodes[] = {0x0000, 0x0200, 0x0202, 0x0208, 0x1002, 0x0206, 0x0204};

std::uint16_t CodeOf(int item) { return kCodes[item]; }

int ItemOf(std::uint16_t code) {
  for (int item = 0; item < static_cast<int>(std::size(kCodes)); ++item)
    if (kCodes[item] == code) return item;
  return -1;
}

enum class Press { Ok, SaveConfig };

struct Stored {
  bool chosen = false;
  bool accepted = false;
  std::vector<QString> messages;
  std::vector<int> items;  // the burst values stored, as list items
};

// The burst values a configuration file holds ("cbBurstN=item").
std::vector<int> ItemsInFile(const QString& fileName, int lists) {
  std::vector<int> items(lists, -1);
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return items;
  for (const QByteArray& line : file.readAll().split('\n'))
    for (int n = 0; n < lists; ++n)
      if (const QByteArray key = "cbBurst" + QByteArray::number(n + 1) + "="; line.startsWith(key))
        items[n] = line.mid(key.size()).trimmed().toInt();
  return items;
}

// Opens `Dialog` on `images`, chooses "<none>" in burst list `box` (0 for
// the first) as a user does and presses `press` at once. `offset`: the
// first burst word of the configuration image.
template <class Dialog>
Stored ChooseNoneThenPress(const TBrioSetupImages& images, const TBrioSetupContext& context, int box,
                           int offset, Press press) {
  auto dlg = std::make_unique<Dialog>();
  Stored out;
  dlg->ShowMessage = [&out](const QString& text) { out.messages.push_back(text); };
  if (!brio_test::OpenAsTheMainWindowDoes(*dlg, images, context)) return out;
  const auto settle = [&] { test_support::SettleChangeTimers(dlg.get(), Dialog::kChangeTimerMs); };
  settle();
  // The user clicks into the list: its page comes to the front and the
  // control left runs its exit step, whose tick has run before the choice.
  QComboBox* list = dlg->cbBurst[box];
  test_support::ShowPageOf(dlg->pControl, list);
  list->setFocus(Qt::MouseFocusReason);
  if (!test_support::WaitForEvents([&] { return list->hasFocus(); }, 5000)) return out;
  settle();
  QTest::keyClick(list, Qt::Key_Home);  // "<none>", the list's first item
  out.chosen = list->currentIndex() == kNone;
  const int lists = static_cast<int>(dlg->cbBurst.size());
  if (press == Press::Ok) {
    QTest::mousePress(dlg->btnOK, Qt::LeftButton);
    QTest::mouseRelease(dlg->btnOK, Qt::LeftButton);
    out.accepted = dlg->result() == QDialog::Accepted;
    const BrioConfigImage config = dlg->Images().Config;
    for (int n = 0; n < lists; ++n) out.items.push_back(ItemOf(config.WordAt(offset + 2 * n)));
    return out;
  }
  // The press, then the save its click makes once the file is named.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("burst.cfg"));
  QTest::mousePress(dlg->btnSave, Qt::LeftButton);
  out.accepted = dlg->SaveConfig(file);
  out.items = ItemsInFile(file, lists);
  return out;
}

TBrioSetupContext Context(std::uint8_t type, float low, float high) {
  TBrioSetupContext context;
  context.DeviceType = type;
  context.RangeLow = low;
  context.RangeHigh = high;
  return context;
}

void SetBursts(BrioConfigImage& config, int offset, const std::vector<int>& items) {
  for (std::size_t n = 0; n < items.size(); ++n)
    dazo4_20_test::SetWord(config, offset + 2 * static_cast<int>(n), CodeOf(items[n]));
}

// Each model's dialog on images with burst output and the chain internal,
// ambient, act. target (the 4-20 mA fourth value is always "<none>"; the
// first generation sends five values).
Stored Dazo4_20(int box, Press press) {
  dazo4_20_test::Device d;
  TBrioSetupImages images = dazo4_20_test::CanonicalImages(d);
  images.Config.Data[32] |= 0x80;  // burst output
  SetBursts(images.Config, 34, {kInternal, kAmbient, kTarget, kNone, kNone});
  return ChooseNoneThenPress<TDazo4_20DeviceSetupDLg>(images, Context(d.type, 0.0f, 1000.0f), box, 34, press);
}

Stored FirstGeneration(int box, Press press) {
  TBrioSetupImages images;
  images.Config = brio_test::DefaultConfig();
  images.Calibration = brio_test::Calibration();
  images.Config.Data[44] |= 0x88;  // burst output
  SetBursts(images.Config, 106, {kInternal, kAmbient, kTarget, kEmissivity, kInternal});
  return ChooseNoneThenPress<TBrioDeviceSetupDLg>(images, Context(3, -30.0f, 1000.0f), box, 106, press);
}

Stored Briov2(int box, Press press) {
  TBrioSetupImages images;
  images.DriverRangeLow = -30.0f;
  images.DriverRangeHigh = 1000.0f;
  images.Config.Loaded = images.Extended.Loaded = images.Calibration.Loaded = true;
  dazo4_20_test::SetWord(images.Config, 82, 0x0018);  // the OUT pin sends bursts
  SetBursts(images.Config, 42, {kInternal, kAmbient, kTarget});
  return ChooseNoneThenPress<TBriov2DeviceSetupDLg>(images, Context(8, -30.0f, 1000.0f), box, 42, press);
}

Stored Kora(int box, Press press) {
  TBrioSetupImages images = kora_test::CanonicalImages(false);
  images.Config.Data[78] |= 0x08;  // the OUT pin sends bursts
  SetBursts(images.Config, 42, {kInternal, kAmbient, kTarget, kNone, kNone, kNone, kNone, kNone});
  return ChooseNoneThenPress<TKora_DeviceSetupDLg>(images, Context(10, -30.0f, 1600.0f), box, 42, press);
}

// The 4-20 mA file holds the images as the last exit step left them, not
// the controls: it has no row here.
TEST(BrioSetupQuickPress, StoresTheBurstChainTheRuleGives) {
  struct Case {
    const char* what;
    Stored (*open)(int box, Press press);
    int box;  // 0 for the first list
    Press press;
    std::vector<int> items;  // every burst value stored
  };
  using enum Press;
  const Case cases[] = {
      {"4-20 mA, list 1, OK", Dazo4_20, 0, Ok, {kProcess, kAmbient, kTarget, kNone, kNone}},
      {"4-20 mA, list 2, OK", Dazo4_20, 1, Ok, {kInternal, kNone, kNone, kNone, kNone}},
      {"first generation, list 1, OK",
       FirstGeneration,
       0,
       Ok,
       {kProcess, kAmbient, kTarget, kEmissivity, kInternal}},
      {"first generation, list 1, Save Config",
       FirstGeneration,
       0,
       SaveConfig,
       {kProcess, kAmbient, kTarget, kEmissivity, kInternal}},
      {"first generation, list 2, OK", FirstGeneration, 1, Ok, {kInternal, kNone, kNone, kNone, kNone}},
      {"Briov2, list 1, OK", Briov2, 0, Ok, {kProcess, kAmbient, kTarget, kNone, kNone, kNone, kNone, kNone}},
      {"Briov2, list 2, OK", Briov2, 1, Ok, {kInternal, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
      {"Briov2, list 2, Save Config",
       Briov2,
       1,
       SaveConfig,
       {kInternal, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
      {"Kora, list 1, OK", Kora, 0, Ok, {kProcess, kAmbient, kTarget, kNone, kNone, kNone, kNone, kNone}},
      {"Kora, list 1, Save Config",
       Kora,
       0,
       SaveConfig,
       {kProcess, kAmbient, kTarget, kNone, kNone, kNone, kNone, kNone}},
      {"Kora, list 2, OK", Kora, 1, Ok, {kInternal, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
  };
  for (const Case& c : cases) {
    const Stored s = c.open(c.box, c.press);
    ASSERT_TRUE(s.chosen) << c.what;
    EXPECT_TRUE(s.accepted) << c.what;
    EXPECT_TRUE(s.messages.empty()) << c.what << ": "
                                    << (s.messages.empty() ? "" : s.messages.front().toStdString());
    EXPECT_EQ(s.items, c.items) << c.what;
  }
}

}  // namespace
