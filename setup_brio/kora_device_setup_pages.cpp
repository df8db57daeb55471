// The pages of the Kora setup dialog as tables: every control with the
// page or group it sits on, its name, caption, hint and place. The groups
// that stand in for each other (the mA output and the alarm output, the IN
// alarm and percent groups, the LED modes) share one place; the dialog
// shows one of them at a time. The bottom of every page (from y = 400) is
// left free for the two pin boxes, which move onto whichever page is shown.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "setup_brio/brio_form_rows.h"
#include "setup_brio/brio_second_gen_pages.h"
#include "setup_brio/kora_device_setup_dlg.h"
#include "ui/caption_panel.h"
#include "ui/led_shape.h"
#include "ui/opt_string_grid.h"

namespace {

using namespace brio_form_rows;

constexpr const char* kCurrentHint = "4 .. 20";
constexpr const char* kFsCurrentHint = "4 .. 21";
constexpr const char* kAlarmCurrentHint = "4,0 ... 21,0";

constexpr Row kKoraPages[] = {
    P("General", "General"),         P("mAoutput", "mA output"),
    P("Input", "IN (green)"),        P("Output", "OUT (yellow)"),
    P("statusLED", "Status LED"),    P("Hold", "Post Processing"),
    P("Calibration", "Calibration"), P("Kali", "Kali"),
};

constexpr Row kMilliamperePage[] = {
    G("mAoutput", "gbMAMode", "Mode:", 8, 4, 470, 50),
    C("gbMAMode", "cbMAmode", 12, 20, 300),
};

// The mA output with its fail-safe group beside it comes between the two
// tables.
constexpr Row kMilliamperePageRest[] = {
    // Alarm output.
    G("mAoutput", "gbOut_AlarmSettings", "Alarm settings :", 8, 58, 470, 190),
    L("gbOut_AlarmSettings", "lblOutAlarmSource", "Source:", 12, 20, 90),
    C("gbOut_AlarmSettings", "cbOutAlarmSource", 110, 20, 130),
    L("gbOut_AlarmSettings", "lblOutAlarmMode", "Mode:", 12, 46, 90),
    C("gbOut_AlarmSettings", "cbOutAlarmMode", 110, 46, 130),
    L("gbOut_AlarmSettings", "lblOutAlarmTempTarget", "Temp Target :", 12, 80, 75),
    U("gbOut_AlarmSettings", "TempLbl13", 13, 87, 80),
    E("gbOut_AlarmSettings", "eOutAlarmTempTarget", "", 180, 76),
    L("gbOut_AlarmSettings", "lblOutAlarmTempHead", "Temp Head :", 12, 106, 75),
    U("gbOut_AlarmSettings", "TempLbl14", 14, 87, 106),
    E("gbOut_AlarmSettings", "eOutAlarmTempHead", "", 180, 102),
    K("gbOut_AlarmSettings", "cbAL3DiffMode", "Difference Mode (To-Tamb) :", 12, 104, 228),
    L("gbOut_AlarmSettings", "lblAlarmMAmin", "Low alarm current [mA] :", 12, 130, 165),
    E("gbOut_AlarmSettings", "eAlarmMAmin", kAlarmCurrentHint, 180, 130),
    L("gbOut_AlarmSettings", "lblAlarmMAmax", "High alarm current [mA] :", 12, 156, 165),
    E("gbOut_AlarmSettings", "eAlarmMAmax", kAlarmCurrentHint, 180, 156),
    // The spare box: a click only starts the change timer.
    K("mAoutput", "CheckBox1", "", 456, 372, 16),
};

constexpr Row kKoraOutputPage[] = {
    G("Output", "gbOutputMode", "Mode:", 8, 4, 470, 50),
    C("gbOutputMode", "cbOutMode", 12, 20, 300),
    // Burst output (its channel rows are added after the page's table).
    G("Output", "gbOut_BurstSettings", "Burstmode :", 8, 58, 470, 240),
    N("gbOut_BurstSettings", "pnlBurstInfo", "unidirektionaler digitaler Ausgang (9600 Baud)", 266, 20, 194,
      60),
};

}  // namespace

void TKora_DeviceSetupDLg::CreatePages() {
  setObjectName(QString::fromLatin1(kFormName));
  setWindowTitle(QStringLiteral("Device Setup"));
  resize(507, 546);
  QFont arial(QStringLiteral("Arial"));
  arial.setPixelSize(12);
  setFont(arial);
  auto* layout = new QVBoxLayout(this);
  pControl->setObjectName(QStringLiteral("pControl"));
  TSetupFormBuilder::AddWithTabRows(layout, pControl);
  builder_.Add(kKoraPages);
  builder_.Add(BrioSecondGenPages::GeneralSetupGroup());
  builder_.Add(BrioSecondGenPages::PinBoxes());
  builder_.Add(kMilliamperePage);
  BrioSecondGenPages::AddAnalogOutputRows(
      builder_,
      {.Page = "mAoutput", .Unit = "mA", .RangeHint = kCurrentHint, .FailSafeHint = kFsCurrentHint});
  builder_.Add(kMilliamperePageRest);
  BrioSecondGenPages::AddInputRows(builder_, {.AlarmHeight = 200});
  builder_.Add(kKoraOutputPage);
  BrioSecondGenPages::AddBurstRows(builder_, TBriov2SetupRules::kBurstChannels);
  builder_.Add(BrioSecondGenPages::StatusLedPage());
  BrioSecondGenPages::AddHoldRows(builder_);
  builder_.Add(BrioSecondGenPages::CalibrationPage());
  builder_.Add(BrioSecondGenPages::KaliButtons());
  CreateKaliPage();
  CreateButtons();

  BrioSecondGenPages::CreateLedPreviewAndTimers(*this, ledView_, builder_);
}

void TKora_DeviceSetupDLg::CreateKaliPage() {
  const BrioSecondGenPages::TKaliGrid kali =
      BrioSecondGenPages::CreateKaliGrid(builder_.Widget(QStringLiteral("Kali")), this);
  sgKali = kali.Grid;
  PopupMenu1 = kali.Menu;
  EingabeEnerTab1 = kali.EnerTab;
  BerechneLSBFolienspezial1 = kali.Lsb;
}

void TKora_DeviceSetupDLg::CreateButtons() { BrioSecondGenPages::AddSetupButtons(*this); }

void TKora_DeviceSetupDLg::TakeComponents() {
  using Pages = BrioSecondGenPages;
  const Pages::TControls c(builder_);

  General = c.Widget("General");
  mAoutput = c.Widget("mAoutput");
  Input = c.Widget("Input");
  Output = c.Widget("Output");
  statusLED = c.Widget("statusLED");
  Hold = c.Widget("Hold");
  Calibration = c.Widget("Calibration");
  Kali = c.Widget("Kali");

  Pages::TakeGeneralControls(*this, c);

  cbMAmode = c.Combo("cbMAmode");
  cbMAmode->setMaxVisibleItems(10);
  gbOut_mASettings = c.Group("gbOut_mASettings");
  Pages::TakeAnalogOutputControls(*this, c);
  eMAmin = c.Edit("eMAmin");
  eMAmax = c.Edit("eMAmax");
  eAmbFsmAmin = c.Edit("eAmbFsmAmin");
  eAmbFsmAmax = c.Edit("eAmbFsmAmax");
  CheckBox1 = c.Check("CheckBox1");
  pmAslope = Control<CaptionPanel>(QStringLiteral("pmAslope"));

  Pages::TakeInputControls(*this, c);

  gbOutputMode = c.Group("gbOutputMode");
  gbOut_BurstSettings = c.Group("gbOut_BurstSettings");
  cbOutMode = c.Combo("cbOutMode");
  Pages::TakeBurstCombos(*this, c, TKoraSetupRules::kBurstChannels);

  Pages::TakeStatusLedControls(*this, c);
  Pages::TakeHoldControls(*this, c);
  Pages::TakeKaliButtons(*this, c);
}
