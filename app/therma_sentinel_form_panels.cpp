// Controls of the main window, the value panels, the window layout commands
// and the chart commands.

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSplitter>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "app/help_commands.h"
#include "app/therma_sentinel_form.h"
#include "app/view_settings_rows.h"
#include "drivers/argo/pyreon_argo.h"
#include "drivers/device_type.h"
#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "ui/bgr_color.h"
#include "ui/diagram.h"
#include "ui/lng_ini_supp.h"
#include "ui/panel_status_bar.h"

namespace {

// Panel menu items' captions, by channel.
constexpr const char* kPanelCaptions[11] = {"TObj", "TInt",    "TBox",     "TAct", "T2C", "T1C",
                                            "Tau",  "Epsilon", "mV input", "Vcc",  "TAmb"};

// Turns a colour held in BGR order, as the graph settings store it, into a QColor through
// BgrColor; ArrangePanels uses it to tint both sets of value panels in each channel's graph
// colour.
QColor ColorOf(std::uint32_t bgr) { return BgrColor::ToQColor(bgr); }

}  // namespace

// Appends a plain entry to the menu and gives the action the object name passed in, so each item
// and button can be told apart by name; the name is read as Latin-1 text, so it is kept to plain
// identifiers.
QAction* TThermaSentinelForm::AddItem(QMenu* menu, const char* name, const QString& text) {
  QAction* a = menu->addAction(text);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

// Builds on AddItem and makes the entry checkable with the given start state. When the user picks
// it, the action flips its own check mark before the triggered handlers run, and mViewPairClick,
// mTempbarClick and mAlwaysOnTopClick read that new state.
QAction* TThermaSentinelForm::AddCheckItem(QMenu* menu, const char* name, const QString& text, bool checked) {
  QAction* a = AddItem(menu, name, text);
  a->setCheckable(true);
  a->setChecked(checked);
  return a;
}

// Builds the window in a fixed order: language support, menus, central layout, panels, status bar,
// chart popup menu, timers, chart callbacks, event filters, and finally the driver. The popup
// entries copy the captions of main menu items, so CreateMenus must run before them. CreatePanels
// reads the layouts of pnlDigital and pnlGlowReadout2, so it must come after they are built.
void TThermaSentinelForm::CreateControls() {
  LIS_ = new TLngINISupp(this);
  LIS_->setObjectName(QStringLiteral("LIS"));
  // The main window never writes into the language file.
  LIS_->SetReadOnly(true);
  // Every language switch runs LISLanguageChange, which copies the new texts into the unit
  // strings, graph names, chart hints and popup twins.
  LIS_->OnLanguageChange = [this](QObject*) { LISLanguageChange(); };

  CreateMenus();
  // The menu bar is handed over before the positions below, which refer to its top-level menus and
  // their entries.
  LIS_->SetMenu(MainMenu);
  // Where the language list goes: entry 3 of top-level menu 5, or the end
  // of the menu bar when the menu bar has no such entry.
  LIS_->SetMenuItemNo(5);
  LIS_->SetMenuSubItemNo(3);

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("pnlClient"));
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  pnlControl = new QFrame(central);
  pnlControl->setObjectName(QStringLiteral("pnlControl"));
  pnlControl->setFrameShape(QFrame::StyledPanel);
  // The bar is clipped on a narrow window rather than widening it.
  pnlControl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  auto* h = new QHBoxLayout(pnlControl);
  h->setContentsMargins(2, 1, 2, 1);
  h->setSpacing(4);
  // The tool bar frame takes pnlControl as its parent, so it can only be built once pnlControl
  // exists; it sits first in the row, left of the top value panels.
  CreateToolBar();
  h->addWidget(ToolBar);
  // pnlDigital holds the value panels shown on top; CreatePanels casts its layout back to a
  // QHBoxLayout, so the layout type made here must stay horizontal.
  pnlDigital = new QFrame(pnlControl);
  pnlDigital->setObjectName(QStringLiteral("pnlDigital"));
  auto* digital = new QHBoxLayout(pnlDigital);
  digital->setContentsMargins(4, 0, 4, 0);
  digital->setSpacing(2);
  h->addWidget(pnlDigital);
  // The trailing stretch keeps the tool bar and the top panels packed to the left, however wide
  // the window is.
  h->addStretch(1);
  v->addWidget(pnlControl);

  // The chart takes all extra width (stretch 1) while the readout column keeps its size (stretch
  // 0). Neither side can be collapsed, so the chart keeps at least 200 px and the column at least
  // 70 px.
  Splitter2 = new QSplitter(Qt::Horizontal, central);
  Splitter2->setObjectName(QStringLiteral("Splitter2"));
  Diagram_ = new TDiagram(Splitter2);
  Diagram_->setObjectName(QStringLiteral("Diagram"));
  Diagram_->setMinimumWidth(200);
  pnlGlowReadout2 = new QFrame(Splitter2);
  pnlGlowReadout2->setObjectName(QStringLiteral("pnlGlowReadout2"));
  pnlGlowReadout2->setMinimumWidth(70);
  auto* right = new QVBoxLayout(pnlGlowReadout2);
  right->setContentsMargins(1, 4, 1, 1);
  right->setSpacing(2);
  Splitter2->addWidget(Diagram_);
  Splitter2->addWidget(pnlGlowReadout2);
  Splitter2->setStretchFactor(0, 1);
  Splitter2->setStretchFactor(1, 0);
  Splitter2->setCollapsible(0, false);
  Splitter2->setCollapsible(1, false);
  // Dragging the splitter changes the column's width, and pnlGlowReadout2Resize then scales the
  // right-hand panel fonts to fit it.
  connect(Splitter2, &QSplitter::splitterMoved, this, [this] { pnlGlowReadout2Resize(); });
  v->addWidget(Splitter2, 1);

  // The running external displays and the diagnostic memo, both hidden.
  lbGlowReadout = new QListWidget(central);
  lbGlowReadout->setObjectName(QStringLiteral("lbGlowReadout"));
  lbGlowReadout->hide();
  Memo1 = new QTextEdit(central);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->hide();
  connect(Memo1, &QTextEdit::textChanged, this, [this] { Memo1Change(); });
  setCentralWidget(central);

  // Both calls depend on widgets made above: CreatePanels fills the two panel containers, and
  // CreateStatusBar builds the panels that SetStatusText and SetProgress write to.
  CreatePanels();
  CreateStatusBar();

  // Chart popup menu.
  pmDiagram = new QMenu(this);
  pmDiagram->setObjectName(QStringLiteral("pmDiagram"));
  // These View entries copy the texts the main View items have at this moment; LISLanguageChange
  // copies them again after each language change, so the two menus keep matching.
  QMenu* view2 = pmDiagram->addMenu(QStringLiteral("View"));
  mView2 = view2->menuAction();
  mView2->setObjectName(QStringLiteral("mView2"));
  mTitleBar2 = AddCheckItem(view2, "mTitleBar2", mTitleBar->text());
  mMenuBar2 = AddCheckItem(view2, "mMenuBar2", mMenuBar->text());
  mToolbar2 = AddCheckItem(view2, "mToolbar2", mToolBar->text());
  mToolBarCap2 = AddCheckItem(view2, "mToolBarCap2", mToolBarCap->text());
  mStatusbar2 = AddCheckItem(view2, "mStatusbar2", mStatusBar->text());
  mTempBarTop2 = AddCheckItem(view2, "mTempBarTop2", mTempbartop->text());
  mTempbarright2 = AddCheckItem(view2, "mTempbarright2", mTempbarright->text());
  mShowDiagram2 = AddCheckItem(view2, "mShowDiagram2", mShowDiagram->text());
  mShowAllBars2 = AddItem(pmDiagram, "mShowAllBars2", mShowAllBars->text());
  mHideAllBars2 = AddItem(pmDiagram, "mHideAllBars2", mHideAllBars->text());
  mAlwaysontop2 = AddCheckItem(pmDiagram, "mAlwaysontop2", mAlwaysOnTop->text());
  pmDiagram->addSeparator();
  mExit2 = AddItem(pmDiagram, "mExit2", mExit->text());
  LIS_->SetPopupMenu(pmDiagram);
  Diagram_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Diagram_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pmDiagram->popup(Diagram_->mapToGlobal(p)); });

  // Each view item and its popup twin are wired both ways. Whichever one the user toggled is
  // passed first, so mViewPairClick copies that item's new check state onto the other one.
  for (auto [item, twin] : {std::pair{mTitleBar, mTitleBar2},
                            {mMenuBar, mMenuBar2},
                            {mToolBar, mToolbar2},
                            {mToolBarCap, mToolBarCap2},
                            {mStatusBar, mStatusbar2},
                            {mShowDiagram, mShowDiagram2}}) {
    // The structured bindings are copied into plain pointers, and the lambdas capture those
    // pointers by value.
    QAction* a = item;
    QAction* b = twin;
    connect(a, &QAction::triggered, this, [this, a, b] { mViewPairClick(a, b); });
    connect(b, &QAction::triggered, this, [this, a, b] { mViewPairClick(b, a); });
  }
  // Both value-bar positions go through mTempbarClick with their side and the action that fired,
  // so it can read the fired action's state and set the main item and its twin to match.
  connect(mTempbartop, &QAction::triggered, this, [this] { mTempbarClick(true, mTempbartop); });
  connect(mTempBarTop2, &QAction::triggered, this, [this] { mTempbarClick(true, mTempBarTop2); });
  connect(mTempbarright, &QAction::triggered, this, [this] { mTempbarClick(false, mTempbarright); });
  connect(mTempbarright2, &QAction::triggered, this, [this] { mTempbarClick(false, mTempbarright2); });
  connect(mAlwaysOnTop, &QAction::triggered, this, [this] { mAlwaysOnTopClick(mAlwaysOnTop); });
  // The popup twin's state is first copied onto the main item, because mAlwaysOnTopClick reads
  // only mAlwaysOnTop.
  connect(mAlwaysontop2, &QAction::triggered, this, [this] {
    mAlwaysOnTop->setChecked(mAlwaysontop2->isChecked());
    mAlwaysOnTopClick(nullptr);
  });
  connect(mShowAllBars, &QAction::triggered, this, [this] { mShowAllBarsClick(); });
  connect(mShowAllBars2, &QAction::triggered, this, [this] { mShowAllBarsClick(); });
  connect(mHideAllBars, &QAction::triggered, this, [this] { mHideAllBarsClick(); });
  connect(mHideAllBars2, &QAction::triggered, this, [this] { mHideAllBarsClick(); });
  connect(mExit2, &QAction::triggered, this, [this] { close(); });

  // Timers.
  auto makeTimer = [this](const char* name, int interval) {
    auto* t = new QTimer(this);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(interval);
    return t;
  };
  ConnectTimeOutTimer = makeTimer("ConnectTimeOutTimer", 4000);
  connect(ConnectTimeOutTimer, &QTimer::timeout, this, [this] { ConnectTimeOutTimerTimer(); });
  ReadConfigTimeOutTimer = makeTimer("ReadConfigTimeOutTimer", 5000);
  connect(ReadConfigTimeOutTimer, &QTimer::timeout, this, [this] { ReadConfigTimeOutTimerTimer(); });
  // A precise timer is used so poll ticks keep close to their interval. Its 500 ms here is the
  // rate while connected and idle; mStartClick sets the chart resolution clamped to 50–500 ms
  // during a polled measurement, and mStopClick sets 500 ms again.
  PollTimer = makeTimer("PollTimer", 500);
  PollTimer->setTimerType(Qt::PreciseTimer);
  connect(PollTimer, &QTimer::timeout, this, [this] { PollTimerTimer(); });
  // The 128 ms start value is replaced when a burst starts: mStartClick picks 128, 112, 96, 80 or
  // 64 ms by baud index, and StartBrioBurst picks 50 or 128 ms.
  BurstTimer = makeTimer("BurstTimer", 128);
  connect(BurstTimer, &QTimer::timeout, this, [this] { BurstTimerTimer(); });
  // A single-shot timer that RequestLiveTexts starts only when a text refresh is due but no burst
  // drain is there to show it. ShowLiveTexts stops the timer whenever it runs.
  liveTextTimer_ = makeTimer("liveTextTimer", kLiveTextIntervalMs);
  liveTextTimer_->setSingleShot(true);
  connect(liveTextTimer_, &QTimer::timeout, this, [this] { ShowLiveTexts(); });
  // resizeEvent restarts this timer on every resize, so the Full screen check mark is synced to
  // the maximized state one second after the last resize.
  tiMaximized = makeTimer("tiMaximized", 1000);
  tiMaximized->setSingleShot(true);
  connect(tiMaximized, &QTimer::timeout, this, [this] { mFullScreen->setChecked(isMaximized()); });

  // Chart events.
  Diagram_->OnBufferFull = [this](QObject* sender) { DiagramBufferFull(sender); };
  // A range the user sets on the chart ends the start-up windowing, so ShowLiveTexts stops placing
  // the first window and only moves its right edge.
  Diagram_->OnXRange = [this](QObject*, double, double) {
    windowStartPending_ = false;
    xWindowFromChart_ = true;
  };
  // The pause button shows pressed only while the time axis is manual and the button is enabled,
  // so a disabled button never looks pressed.
  Diagram_->OnXScaleModeChanged = [this](QObject*, TDiagramScaleMode& mode) {
    btnPause->setChecked(mode == smManual && btnPause->isEnabled());
  };
  // The chosen value-axis mode is kept in scale_; ApplyChartSettings and PrepareChart clamp it to
  // 0–2 and apply it again.
  Diagram_->OnYScaleModeChanged = [this](QObject*, TDiagramScaleMode& mode) { scale_ = mode; };
  // The chart holds Celsius values and converts each one to the unit shown only when painting, so
  // switching between °C and °F never rewrites stored samples.
  Diagram_->OnProcessDiagramPaint = [this](double value) {
    return static_cast<double>(SentinelUtils::CelsiusToUnit(fahrenheit_, static_cast<float>(value)));
  };

  // A left press on the chart starts a window drag, which StartWindowMove skips while the window
  // is maximized.
  Diagram_->OnMouseDown = [this](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
    if (button == Qt::LeftButton) StartWindowMove(false);
  };
  // With these filters in place, eventFilter sees double clicks on the value panels and left
  // presses on the bars and panels.
  for (QWidget* w : {static_cast<QWidget*>(pnlControl), static_cast<QWidget*>(pnlDigital),
                     static_cast<QWidget*>(pnlGlowReadout2)})
    w->installEventFilter(this);
  for (int c = 0; c < 11; ++c) {
    for (TValuePanel* p : {&Panels1[c], &Panels2[c]}) {
      p->Box->installEventFilter(this);
      p->Label->installEventFilter(this);
    }
  }

  // The driver is created last, once every widget, timer and chart callback above exists.
  CreateDriver();
}

// A double click on an object that has a "Tag" property, or whose parent has one, opens an
// external display and is consumed. A left press starts a window drag: from pnlControl even when
// maximized, from anything else only when not maximized. The press is still passed on to the base
// class.
bool TThermaSentinelForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    // A value panel or its label opens an external display.
    const QObject* panel = watched->property("Tag").isValid() ? watched : watched->parent();
    if (panel != nullptr && panel->property("Tag").isValid()) {
      gbTAmbDblClick(watched);
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    StartWindowMove(watched == pnlControl);
  }
  return QMainWindow::eventFilter(watched, event);
}

// startSystemMove hands the drag to the window system and needs a native window; before the window
// has one, nothing happens.
void TThermaSentinelForm::StartWindowMove(bool always) {
  if ((always || !isMaximized()) && windowHandle() != nullptr) windowHandle()->startSystemMove();
}

// Builds the five top menus (File, Measurement, Setup, View, Help) in order and wires every item
// to its handler. Handlers get the action as sender, just as the tool buttons pass themselves.
void TThermaSentinelForm::CreateMenus() {
  MainMenu = menuBar();
  MainMenu->setObjectName(QStringLiteral("MainMenu"));

  menuFile_ = MainMenu->addMenu(QStringLiteral("&File"));
  mFile = menuFile_->menuAction();
  mFile->setObjectName(QStringLiteral("mFile"));
  mOpen = AddItem(menuFile_, "mOpen", QStringLiteral("&Open ..."));
  mSave = AddItem(menuFile_, "mSave", QStringLiteral("&Save ..."));
  menuFile_->addSeparator();
  mExit = AddItem(menuFile_, "mExit", QStringLiteral("E&xit"));

  menuMeasurement_ = MainMenu->addMenu(QStringLiteral("&Measurement"));
  mMeasurement = menuMeasurement_->menuAction();
  mMeasurement->setObjectName(QStringLiteral("mMeasurement"));
  mScan = AddItem(menuMeasurement_, "mScan", QStringLiteral("S&can"));
  mDisconnect = AddItem(menuMeasurement_, "mDisconnect", QStringLiteral("&Disconnect"));
  menuMeasurement_->addSeparator();
  mStart = AddItem(menuMeasurement_, "mStart", QStringLiteral("S&tart"));
  mStop = AddItem(menuMeasurement_, "mStop", QStringLiteral("St&op"));
  mPause = AddItem(menuMeasurement_, "mPause", QStringLiteral("&Pause"));
  menuMeasurement_->addSeparator();
  mEmissivity = AddItem(menuMeasurement_, "mEmissivity", QStringLiteral("&Emissivity ..."));
  // The separator before the LASER item is kept as a named member, like the menu items.
  mLaserSeparator = menuMeasurement_->addSeparator();
  mLaserSeparator->setObjectName(QStringLiteral("mLaserSeparator"));
  mLASER = AddItem(menuMeasurement_, "mLASER", QStringLiteral("&LASER"));

  menuSetup_ = MainMenu->addMenu(QStringLiteral("&Setup"));
  mSetup = menuSetup_->menuAction();
  mSetup->setObjectName(QStringLiteral("mSetup"));
  mInterface = AddItem(menuSetup_, "mInterface", QStringLiteral("&Interface ..."));
  mMeasurementSettings =
      AddItem(menuSetup_, "mMeasurementSettings", QStringLiteral("&Measurement settings ..."));
  mDeviceSetup = AddItem(menuSetup_, "mDeviceSetup", QStringLiteral("&Device setup ..."));
  mLoopMaintenance = AddItem(menuSetup_, "mLoopMaintenance", QStringLiteral("&Loop maintenance ..."));
  mDeviceInfo = AddItem(menuSetup_, "mDeviceInfo", QStringLiteral("Device i&nfo ..."));
  menuSetup_->addSeparator();
  mViewSettings = AddItem(menuSetup_, "mViewSettings", QStringLiteral("&View settings ..."));
  mOptions = AddItem(menuSetup_, "mOptions", QStringLiteral("&Options ..."));
  mSetDefaultSettings = AddItem(menuSetup_, "mSetDefaultSettings", QStringLiteral("Default settings ..."));

  menuView_ = MainMenu->addMenu(QStringLiteral("&View"));
  mView = menuView_->menuAction();
  mView->setObjectName(QStringLiteral("mView"));
  // Start state: title, menu, tool and status bars, captions, right-hand values and chart are
  // shown; values on top, always on top and full screen are off.
  mTitleBar = AddCheckItem(menuView_, "mTitleBar", QStringLiteral("Title bar"), true);
  mMenuBar = AddCheckItem(menuView_, "mMenuBar", QStringLiteral("Menu bar"), true);
  mToolBar = AddCheckItem(menuView_, "mToolBar", QStringLiteral("Tool bar"), true);
  mToolBarCap = AddCheckItem(menuView_, "mToolBarCap", QStringLiteral("Tool bar captions"), true);
  mStatusBar = AddCheckItem(menuView_, "mStatusBar", QStringLiteral("Status bar"), true);
  mTempbartop = AddCheckItem(menuView_, "mTempbartop", QStringLiteral("Values on top"));
  mTempbarright = AddCheckItem(menuView_, "mTempbarright", QStringLiteral("Values on the right"), true);
  mShowDiagram = AddCheckItem(menuView_, "mShowDiagram", QStringLiteral("Chart"), true);
  mAlwaysOnTop = AddCheckItem(menuView_, "mAlwaysOnTop", QStringLiteral("Always on top"));
  mFullScreen = AddCheckItem(menuView_, "mFullScreen", QStringLiteral("Full screen"));
  mShowAllBars = AddItem(menuView_, "mShowAllBars", QStringLiteral("Show all bars"));
  mHideAllBars = AddItem(menuView_, "mHideAllBars", QStringLiteral("Hide all bars"));
  menuView_->addSeparator();
  // channelItems, slots and kPanelCaptions are parallel arrays indexed by channel 0–10. Each
  // lambda captures its channel index c, so mPanelToggleClick changes the matching graph.
  const char* channelItems[11] = {"mTObj", "mTInt", "mTBox", "mTAct", "mTQuot", "mTSingle",
                                  "mTau",  "mEps",  "mmVin", "mVcc",  "mTamb"};
  std::array<QAction**, 11> slots{&mTObj, &mTInt, &mTBox, &mTAct, &mTQuot, &mTSingle,
                                  &mTau,  &mEps,  &mmVin, &mVcc,  &mTamb};
  for (int c = 0; c < 11; ++c) {
    *slots[c] = AddCheckItem(menuView_, channelItems[c], QString::fromLatin1(kPanelCaptions[c]));
    QAction* item = *slots[c];
    connect(item, &QAction::triggered, this, [this, c, item] { mPanelToggleClick(c, item); });
  }
  menuView_->addSeparator();
  QMenu* chart = menuView_->addMenu(QStringLiteral("Chart &zoom"));
  mChart = chart->menuAction();
  mChart->setObjectName(QStringLiteral("mChart"));
  mTimeZoomIn = AddItem(chart, "mTimeZoomIn", QStringLiteral("Time zoom in"));
  mTimeZoomOut = AddItem(chart, "mTimeZoomOut", QStringLiteral("Time zoom out"));
  mTimeZoomFull = AddItem(chart, "mTimeZoomFull", QStringLiteral("Time zoom full"));
  mTempZoomIn = AddItem(chart, "mTempZoomIn", QStringLiteral("Temperature zoom in"));
  mTempZoomOut = AddItem(chart, "mTempZoomOut", QStringLiteral("Temperature zoom out"));
  mTempZoomFull = AddItem(chart, "mTempZoomFull", QStringLiteral("Temperature zoom full"));
  chart->addSeparator();
  mManualScaling = AddItem(chart, "mManualScaling", QStringLiteral("Manual scaling"));
  mGlobalScaling = AddItem(chart, "mGlobalScaling", QStringLiteral("Global scaling"));
  mLocalScaling = AddItem(chart, "mLocalScaling", QStringLiteral("Local scaling"));
  chart->addSeparator();
  mCopyToClipboard = AddItem(chart, "mCopyToClipboard", QStringLiteral("Copy to clipboard"));
  chart->addSeparator();
  mDiagramSettings = AddItem(chart, "mDiagramSettings", QStringLiteral("Diagram settings ..."));

  menuHelp_ = MainMenu->addMenu(QStringLiteral("&Help"));
  mHelp = menuHelp_->menuAction();
  mHelp->setObjectName(QStringLiteral("mHelp"));
  mHelpFile = AddItem(menuHelp_, "mHelpFile", QStringLiteral("&Help"));
  // This item starts with no text; OpenWebLink opens whatever text the item holds at the time of
  // the click.
  mURL = AddItem(menuHelp_, "mURL", QString());
  mAbout = AddItem(menuHelp_, "mAbout", QStringLiteral("&About ..."));
  // The ADC entry is created hidden, and nothing here shows it.
  mADC = AddItem(menuHelp_, "mADC", QStringLiteral("ADC"));
  mADC->setVisible(false);

  connect(mOpen, &QAction::triggered, this, [this] { mOpenClick(mOpen); });
  connect(mSave, &QAction::triggered, this, [this] { mSaveClick(mSave); });
  connect(mExit, &QAction::triggered, this, [this] { close(); });
  connect(mScan, &QAction::triggered, this, [this] { mScanClick(mScan); });
  connect(mDisconnect, &QAction::triggered, this, [this] { mDisconnectClick(mDisconnect); });
  connect(mStart, &QAction::triggered, this, [this] { mStartClick(mStart); });
  connect(mStop, &QAction::triggered, this, [this] { mStopClick(mStop); });
  connect(mPause, &QAction::triggered, this, [this] { btnPauseClick(mPause); });
  connect(mLASER, &QAction::triggered, this, [this] { mLASERClick(mLASER); });
  connect(mDeviceInfo, &QAction::triggered, this, [this] { mDeviceInfoClick(mDeviceInfo); });
  connect(mSetDefaultSettings, &QAction::triggered, this,
          [this] { mSetDefaultSettingsClick(mSetDefaultSettings); });
  connect(mAbout, &QAction::triggered, this, [this] { mAboutClick(mAbout); });
  connect(mFullScreen, &QAction::triggered, this, [this] { mFullScreenClick(mFullScreen); });
  connect(mTimeZoomIn, &QAction::triggered, this, [this] { Diagram_->XZoomIn(); });
  connect(mTimeZoomOut, &QAction::triggered, this, [this] { Diagram_->XZoomOut(); });
  connect(mTimeZoomFull, &QAction::triggered, this, [this] { Diagram_->XZoomFull(); });
  connect(mTempZoomIn, &QAction::triggered, this, [this] { Diagram_->YZoomIn(); });
  connect(mTempZoomOut, &QAction::triggered, this, [this] { Diagram_->YZoomOut(); });
  // The value range is first reset to the device limits, so a full zoom spans the device's range
  // rather than one PrepareChart widened, for example to −50.
  connect(mTempZoomFull, &QAction::triggered, this, [this] {
    Diagram_->SetYRangeMin(deviceTmin_);
    Diagram_->SetYRangeMax(deviceTmax_);
    Diagram_->YZoomFull();
  });
  // The three scale items only switch the chart's value-axis mode; the chart reports the change
  // back through OnYScaleModeChanged, which stores it in scale_.
  connect(mManualScaling, &QAction::triggered, this, [this] { Diagram_->SetYScaleMode(smManual); });
  connect(mGlobalScaling, &QAction::triggered, this, [this] { Diagram_->SetYScaleMode(smGlobal); });
  connect(mLocalScaling, &QAction::triggered, this, [this] { Diagram_->SetYScaleMode(smLocal); });
  connect(mCopyToClipboard, &QAction::triggered, this, [this] { Diagram_->CopyToClipboard(); });
  connect(mHelpFile, &QAction::triggered, this,
          [this] { HelpCommands::OpenHelpFile(this, *LIS_, OnShowMessage); });
  connect(mURL, &QAction::triggered, this,
          [this] { HelpCommands::OpenWebLink(this, mURL->text(), *LIS_, OnShowMessage); });
  // The device's own dialogs (enabled only when its type has them).
  connect(mDeviceSetup, &QAction::triggered, this, [this] { mDeviceSetupClick(mDeviceSetup); });
  // Each of these handlers gets its own action as sender.
  connect(mLoopMaintenance, &QAction::triggered, this, [this] { mLoopMaintenanceClick(mLoopMaintenance); });
  connect(mInterface, &QAction::triggered, this, [this] { mInterfaceClick(mInterface); });
  connect(mViewSettings, &QAction::triggered, this, [this] { mViewSettingsClick(mViewSettings); });
  connect(mDiagramSettings, &QAction::triggered, this, [this] { mDiagramSettingsClick(mDiagramSettings); });
  connect(mOptions, &QAction::triggered, this, [this] { mOptionsClick(mOptions); });
  connect(mMeasurementSettings, &QAction::triggered, this,
          [this] { mMeasurementSettingsClick(mMeasurementSettings); });
  connect(mEmissivity, &QAction::triggered, this, [this] { mEmissivityClick(mEmissivity); });
}

// Builds the row of tool buttons. Each button is paired with a menu action, and the click handler
// compares that twin's pointer to choose which command to run, with the button as sender.
// CreateMenus must run first, or every twin is null and no button gets connected.
void TThermaSentinelForm::CreateToolBar() {
  ToolBar = new QFrame(pnlControl);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  auto* row = new QHBoxLayout(ToolBar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Draws a sunken vertical line between groups of buttons.
  auto separator = [this, row] {
    auto* line = new QFrame(ToolBar);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    row->addWidget(line);
  };
  auto add = [this, row](const char* name, const QString& text, QAction* twin, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(ToolBar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setIcon(style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setIconSize(QSize(16, 16));
    row->addWidget(b);
    if (twin != nullptr)
      connect(b, &QToolButton::clicked, this, [this, b, twin] {
        // A button whose twin matches none of these actions does nothing when clicked.
        if (twin == mScan)
          mScanClick(b);
        else if (twin == mDisconnect)
          mDisconnectClick(b);
        else if (twin == mStart)
          mStartClick(b);
        else if (twin == mStop)
          mStopClick(b);
        else if (twin == mPause)
          btnPauseClick(b);
        else if (twin == mOpen)
          mOpenClick(b);
        else if (twin == mSave)
          mSaveClick(b);
        else if (twin == mDeviceInfo)
          mDeviceInfoClick(b);
        else if (twin == mDeviceSetup)
          mDeviceSetupClick(b);
        else if (twin == mLASER)
          mLASERClick(b);
        else if (twin == mEmissivity)
          mEmissivityClick(b);
      });
    return b;
  };
  btnOpen = add("btnOpen", QStringLiteral("Open"), mOpen, QStyle::SP_DialogOpenButton);
  btnSave = add("btnSave", QStringLiteral("Save"), mSave, QStyle::SP_DialogSaveButton);
  separator();
  btnScan = add("btnScan", QStringLiteral("Scan"), mScan, QStyle::SP_BrowserReload);
  btnDisconnect =
      add("btnDisconnect", QStringLiteral("Disconnect"), mDisconnect, QStyle::SP_DialogCloseButton);
  separator();
  btnStart = add("btnStart", QStringLiteral("Start"), mStart, QStyle::SP_MediaPlay);
  btnStop = add("btnStop", QStringLiteral("Stop"), mStop, QStyle::SP_MediaStop);
  btnPause = add("btnPause", QStringLiteral("Pause"), mPause, QStyle::SP_MediaPause);
  // The pause button is checkable: btnPauseClick and OnXScaleModeChanged set its check state to
  // match the time-axis mode.
  btnPause->setCheckable(true);
  separator();
  btnDeviceInfo = add("btnDeviceInfo", QStringLiteral("Info"), mDeviceInfo, QStyle::SP_MessageBoxInformation);
  btnDeviceSetup =
      add("btnDeviceSetup", QStringLiteral("Setup"), mDeviceSetup, QStyle::SP_FileDialogDetailedView);
  btnEmissivity = add("btnEmissivity", QStringLiteral("Emissivity"), mEmissivity, QStyle::SP_ArrowRight);
  btnLASER = add("btnLASER", QStringLiteral("LASER"), mLASER, QStyle::SP_DialogYesButton);
  btnLASER->setCheckable(true);
}

// The static_casts depend on CreateControls having given pnlGlowReadout2 a vertical layout and
// pnlDigital a horizontal one.
void TThermaSentinelForm::CreatePanels() {
  auto* right = static_cast<QVBoxLayout*>(pnlGlowReadout2->layout());
  ValuePanels.Create(pnlDigital, static_cast<QHBoxLayout*>(pnlDigital->layout()), pnlGlowReadout2, right);
  // Which channels the device sends follows the connection and the measuring mode.
  ValuePanels.SetDeliveredSource([this] { return DeliveredChannels(); });
  // The stretch goes below the right-hand panels, so they stay packed at the top of the column.
  right->addStretch(1);
}

// Seven panels. The measurement code writes the cycle time to panel 2 and the used/maximum memory
// to panel 6, clears panel 4 on Start, and reports dropped records in panel 3.
void TThermaSentinelForm::CreateStatusBar() {
  StatusBar_ = new PanelStatusBar(this);
  StatusBar_->setObjectName(QStringLiteral("StatusBar"));
  // These are only starting widths and texts; the fit-to-text panels take their size from later
  // texts.
  const int widths[7] = {100, 35, 85, 45, 50, 200, 50};
  const QString texts[7] = {QStringLiteral("COM:"),
                            QStringLiteral("XX"),
                            QStringLiteral("Cycle: 0.00ms"),
                            QString(),
                            QString(),
                            QString(),
                            QString()};
  for (int i = 0; i < 7; ++i) StatusBar_->AddPanel(texts[i], widths[i]);
  // Each panel is as wide as its text and 10 pixels; panel 3 keeps the
  // width of the progress bar it holds, and panel 4 (the data file and its
  // progress) takes what the others leave. The bar places its panels
  // itself: a new text moves nothing else in the window.
  for (int i : {0, 1, 2, 5, 6}) StatusBar_->SetFitToText(i, 10);
  StatusBar_->SetStretchPanel(4);
  StatusBar_->Panel(1)->setAlignment(Qt::AlignCenter);
  // The bar sits inside panel 3 with a range of 0–100, the same range SetProgress clamps to.
  ProgressBar = new QProgressBar(StatusBar_->Panel(3));
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);
  auto* l = new QHBoxLayout(StatusBar_->Panel(3));
  l->setContentsMargins(1, 2, 1, 2);
  l->addWidget(ProgressBar);
  setStatusBar(StatusBar_);
}

// ---------------------------------------------------------------------------
// Value panels

std::uint16_t TThermaSentinelForm::DeliveredChannels() const {
  // Before a connection, or without a driver, every channel counts as delivered. Otherwise the
  // method asks ViewSettingsRows about each channel 0–10 and sets bit c for every row not locked
  // as NotDelivered. The fast layout counts only during a burst measurement started with it.
  if (state_ < csConnected || family_ == nullptr) return TValuePanelModel::kAllChannels;
  TViewSettings view;
  view.DeviceType = deviceTypeCode_;
  view.Measuring = state_;
  const bool fast = burstFastLayout_ && state_ >= csMeasuring && measureMode_ == MeasureMode::Burst;
  std::uint16_t delivered = 0;
  for (int c = 0; c < 11; ++c) {
    if (ViewSettingsRows::RowLock(view, c, fast) != ViewSettingsRows::Lock::NotDelivered)
      delivered |= TChannelSample::Bit(c);
  }
  return delivered;
}

// Writes each channel's start text, in °C or °F as set by fahrenheit_, into its panels before any
// value arrives.
void TThermaSentinelForm::ShowStartTexts() {
  for (int c = 0; c < 11; ++c) ValuePanels.ShowText(c, TValuePanelModel::StartText(c, fahrenheit_));
}

// The box height follows the control bar (bar height − 4, at least 24), and the label font is box
// height − 23 pixels (at least 8). For example, a 50 px bar gives a 46 px box and a 23 px font.
// The width fits "9999.9" plus the Celsius unit, with 15 px for the frame.
void TThermaSentinelForm::FitTopPanel(TValuePanel& panel) {
  const int boxHeight = std::max(24, pnlControl->height() - 4);
  panel.Box->setFixedHeight(boxHeight);
  const int labelHeight = std::max(8, boxHeight - 23);
  QFont f = panel.Label->font();
  f.setPixelSize(labelHeight);
  panel.Label->setFont(f);
  const int labelWidth =
      QFontMetrics(f).horizontalAdvance(QStringLiteral("9999.9") + SentinelUtils::UnitCelsiusText);
  TValuePanels::FitLabel(panel.Label, labelWidth, labelHeight);
  panel.Box->setFixedWidth(labelWidth + 15);
}

// Does nothing while the top panels are neither shown nor chosen. Otherwise it refits each top
// panel in display order and sums the widths of those not hidden. The extra 4 + 2·11 + 8 px covers
// margins and the spacing between up to 11 boxes.
void TThermaSentinelForm::pnlControlResize() {
  if (!pnlDigital->isVisible() && !mTempbartop->isChecked()) return;
  int sum = 0;
  for (int i : TValuePanels::kOrder) {
    FitTopPanel(Panels1[i]);
    if (!Panels1[i].Box->isHidden()) sum += Panels1[i].Box->width();
  }
  pnlDigital->setFixedWidth(sum + 4 + 2 * 11 + 8);
}

// r is the width per pixel of font size that "9999.99" plus the unit needs at 20 px. Each label's
// font size is its width divided by r, so the widest value just fits. For example, text 120 px
// wide gives r = 6, and a 100 px column gives a 90 px label and a 15 px font.
void TThermaSentinelForm::pnlGlowReadout2Resize() {
  QFont scratch = font();
  scratch.setPixelSize(20);
  const double r = std::max(1.0, QFontMetrics(scratch).horizontalAdvance(QStringLiteral("9999.99") +
                                                                         SentinelUtils::UnitCelsiusText) /
                                     20.0);
  const int width = std::max(70, pnlGlowReadout2->width()) - 2;
  for (int i : TValuePanels::kOrder) {
    TValuePanel& p = Panels2[i];
    const int labelWidth = std::max(10, width - 8);
    QFont f = p.Label->font();
    f.setPixelSize(std::max(8, static_cast<int>(std::lround(labelWidth / r))));
    p.Label->setFont(f);
    const int labelHeight = QFontMetrics(f).height();
    // The label's width stays inside the box's margins and frame, so the
    // column never widens for it.
    TValuePanels::FitLabel(p.Label, std::max(10, labelWidth - 4), labelHeight);
    // The box height is the label height, plus the height of the box's own font for its title,
    // plus 6 px for the frame.
    p.Box->setFixedHeight(labelHeight + QFontMetrics(p.Box->font()).height() + 6);
  }
}

// Collects the channels whose digital display is on into a bit mask and lets ValuePanels place
// them top and/or right. It colours both panel sets with each graph's colour, then shows the
// chosen containers and refits them.
void TThermaSentinelForm::ArrangePanels() {
  const bool top = mTempbartop->isChecked();
  const bool right = mTempbarright->isChecked();
  std::uint16_t shown = 0;
  for (int c = 0; c < 11; ++c) {
    if (graph_[c].ShowDigital) shown |= TChannelSample::Bit(c);
  }
  ValuePanels.Arrange(shown, top, right);
  for (int c = 0; c < 11; ++c) {
    for (TValuePanel* p : {&Panels1[c], &Panels2[c]}) {
      QPalette pal = p->Box->palette();
      pal.setColor(QPalette::WindowText, ColorOf(graph_[c].Color));
      p->Box->setPalette(pal);
      p->Label->setPalette(pal);
    }
  }
  pnlDigital->setVisible(top);
  // A hidden top bar also gets zero width, so pnlControl does not keep room for it.
  if (!top) pnlDigital->setFixedWidth(0);
  pnlGlowReadout2->setVisible(right);
  if (top) pnlControlResize();
  if (right) pnlGlowReadout2Resize();
}

// ---------------------------------------------------------------------------
// View commands

void TThermaSentinelForm::mViewPairClick(QAction* item, QAction* twin) {
  // The item has toggled itself; the twin follows.
  twin->setChecked(item->isChecked());
  UpdateState();
}

// Stores the channel's new digital visibility in graph_, then updates the state, arranges the
// panels again and refits the top bar.
void TThermaSentinelForm::mPanelToggleClick(int channel, QAction* item) {
  graph_[channel].ShowDigital = item->isChecked();
  UpdateState();
  ArrangePanels();
  pnlControlResize();
  pnlControlResize();
}

// Sets the main item and its twin to the state of the action that fired. Turning one side on turns
// the other side off on both menus; turning it off leaves the other side as it is, so both can be
// off.
void TThermaSentinelForm::mTempbarClick(bool top, QAction* sender) {
  QAction* item = top ? mTempbartop : mTempbarright;
  QAction* twin = top ? mTempBarTop2 : mTempbarright2;
  const bool on = sender->isChecked();
  item->setChecked(on);
  twin->setChecked(on);
  if (on) {
    (top ? mTempbarright : mTempbartop)->setChecked(false);
    (top ? mTempbarright2 : mTempBarTop2)->setChecked(false);
  }
  ArrangePanels();
  UpdateState();
}

// Copies the main menu's check marks onto the popup twins; used after commands that set many main
// items at once.
void TThermaSentinelForm::CopyChecksToTwins() {
  for (auto [item, twin] : {std::pair{mStatusBar, mStatusbar2},
                            {mToolBar, mToolbar2},
                            {mToolBarCap, mToolBarCap2},
                            {mTempbartop, mTempBarTop2},
                            {mTempbarright, mTempbarright2},
                            {mAlwaysOnTop, mAlwaysontop2},
                            {mTitleBar, mTitleBar2},
                            {mMenuBar, mMenuBar2},
                            {mShowDiagram, mShowDiagram2}}) {
    twin->setChecked(item->isChecked());
  }
}

// Everything is shown, with the values moved to the top bar and the right-hand column turned off;
// then the twins, panels, state and window flags are applied.
void TThermaSentinelForm::mShowAllBarsClick() {
  for (QAction* a : {mTitleBar, mMenuBar, mStatusBar, mToolBar, mToolBarCap, mTempbartop, mShowDiagram})
    a->setChecked(true);
  mTempbarright->setChecked(false);
  CopyChecksToTwins();
  ArrangePanels();
  UpdateState();
  mAlwaysOnTopClick(nullptr);
}

// Turns off every bar and both value positions but leaves the chart's own setting unchanged; the
// window flags are then applied with mAlwaysOnTopClick.
void TThermaSentinelForm::mHideAllBarsClick() {
  for (QAction* a : {mTitleBar, mMenuBar, mStatusBar, mToolBar, mToolBarCap, mTempbartop, mTempbarright})
    a->setChecked(false);
  CopyChecksToTwins();
  ArrangePanels();
  UpdateState();
  mAlwaysOnTopClick(nullptr);
}

void TThermaSentinelForm::mAlwaysOnTopClick(QObject* Sender) {
  // A menu item has toggled itself already; without a sender the check
  // mark stands and is only applied.
  (void)Sender;
  mAlwaysontop2->setChecked(mAlwaysOnTop->isChecked());
  const bool on = mAlwaysOnTop->isChecked();
  // The flag is only changed when it differs, because changing window flags hides a visible
  // window; show() brings it back.
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on) {
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) show();
  }
  alphaBlend_ = on;
  // While on top, the window is also made translucent by AlphaBlendValue out of 255; for example,
  // 204 gives an opacity of 0.8.
  setWindowOpacity(on ? AlphaBlendValue / 255.0 : 1.0);
}

// On each change of the memo, appends the chart's current lower range limit with one decimal;
// memo1Changing_ keeps the append from running this again.
void TThermaSentinelForm::Memo1Change() {
  // The line added here changes the memo too.
  if (memo1Changing_ || Diagram_ == nullptr) return;
  memo1Changing_ = true;
  Memo1->append(QStringLiteral("Ymin : ") + NumberText::FormatFixed(Diagram_->YRangeMin(), 1));
  memo1Changing_ = false;
}

// Only sets or clears the maximized state; tiMaximized brings the check mark back in line after
// the resize that follows.
void TThermaSentinelForm::mFullScreenClick(QObject*) {
  if (mFullScreen->isChecked())
    setWindowState(windowState() | Qt::WindowMaximized);
  else
    setWindowState(windowState() & ~Qt::WindowMaximized);
}

// Each resize restarts the one-second sync of the Full screen check mark and repaints the status
// bar.
void TThermaSentinelForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (tiMaximized != nullptr) tiMaximized->start();
  StatusBarResize();
}

// Shows each bar as its check mark says, and switches the tool buttons between icon with caption
// and icon only. pnlControl stays visible while it holds either the tool bar or the top values.
void TThermaSentinelForm::ApplyViewOptions() {
  MainMenu->setVisible(mMenuBar->isChecked());
  ToolBar->setVisible(mToolBar->isChecked());
  const Qt::ToolButtonStyle style =
      mToolBarCap->isChecked() ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
  for (QToolButton* b : ToolBar->findChildren<QToolButton*>()) b->setToolButtonStyle(style);
  StatusBar_->setVisible(mStatusBar->isChecked());
  Diagram_->setVisible(mShowDiagram->isChecked());
  pnlControl->setVisible(mToolBar->isChecked() || mTempbartop->isChecked());
  const bool frameless = !mTitleBar->isChecked();
  // The title bar is toggled through the frameless hint, only when the hint changes; the window is
  // shown again because changing flags hides it.
  if (windowFlags().testFlag(Qt::FramelessWindowHint) != frameless) {
    const bool visible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, frameless);
    if (visible) show();
  }
}

// Identical texts are skipped, so the frequent updates from the measurement loop do not repaint
// the status bar needlessly.
void TThermaSentinelForm::SetStatusText(int panel, const QString& text) {
  if (StatusBar_->PanelText(panel) == text) return;
  StatusBar_->SetPanelText(panel, text);
}

void TThermaSentinelForm::StatusBarResize() {
  if (StatusBar_ != nullptr) StatusBar_->update();
}

// The bar shows the value clamped to 0–100; a value of zero or below also hides the bar's text.
void TThermaSentinelForm::SetProgress(int percent) {
  ProgressBar->setValue(std::clamp(percent, 0, 100));
  if (percent <= 0) ProgressBar->setTextVisible(false);
}

// ---------------------------------------------------------------------------
// Chart set-up

void TThermaSentinelForm::ApplyChartSettings() {
  // Reads the value range and axis limits from the configuration. If the two limits lie less than
  // 0.1 apart, they are pushed 1 apart: 20/20 becomes 20/21, and with a range top of 1000, 995/995
  // becomes 994/995. Both limits are then clamped into the range.
  TDiagram& d = *Diagram_;
  d.SetYRangeMin(config_->ReadYRangeMin());
  d.SetYRangeMax(config_->ReadYRangeMax());
  double yMin = config_->ReadMinScale();
  double yMax = config_->ReadMaxScale();
  if (std::fabs(yMin - yMax) < 0.1) {
    if (yMin >= d.YRangeMax() - 10)
      yMin = yMax - 1;
    else
      yMax = yMin + 1;
  }
  yMin = std::max(yMin, d.YRangeMin());
  yMax = std::min(yMax, d.YRangeMax());
  d.SetYMin(yMin);
  d.SetYMax(yMax);
  d.SetYScaleMode(static_cast<TDiagramScaleMode>(std::clamp(scale_, 0, 2)));
  d.SetMemoryMode(config_->ReadOnMaxData() == 1 ? dmmOverwrite : dmmStop);
  d.SetResolution(config_->ReadResolution());
  d.SetXExcludeRanging(0.0);
  // A start window that is zero, negative or NaN falls back to 10 seconds.
  if (!(initialTime_ > 0.0f)) initialTime_ = 10.0f;
  d.Reset(smLocal, 0.0, initialTime_);
  for (int c = 0; c < 11; ++c) d.SetGraph(c, graph_[c]);
}

// Sets up the chart for a new measurement. The value range starts at the device limits and is
// widened for the channels shown: TInt or TBox lower it to at most −50, and a ratio device showing
// Tau or percent TObj uses at least −50 to 100. For example, limits of 300–1000 with TInt shown
// give −50 to 1000.
void TThermaSentinelForm::PrepareChart() {
  TDiagram& d = *Diagram_;
  RestoreLiveChartView();
  valueAxisFromSample_ = true;
  double lo = deviceTmin_;
  double hi = deviceTmax_;
  if (graph_[ChannelValues::TInt].ShowDiagram || graph_[ChannelValues::TBox].ShowDiagram)
    lo = std::min(lo, -50.0);
  if (deviceTypeCode_ == DeviceType::ArgoRatio &&
      (graph_[ChannelValues::Tau].ShowDiagram ||
       (graph_[ChannelValues::TObj].ShowDiagram && RatioPercentMode()))) {
    lo = std::min(lo, -50.0);
    hi = std::max(hi, 100.0);
  }
  d.SetYRangeMin(lo);
  d.SetYRangeMax(hi);
  d.SetMemoryMode(config_->ReadOnMaxData() == 1 ? dmmOverwrite : dmmStop);
  d.SetResolution(config_->ReadResolution());
  // After Start (useInitialTime_ set), the window is the configured start time; otherwise it keeps
  // the current span, or 10 s if that span is not positive.
  const double w = useInitialTime_ ? initialTime_ : d.XMax() - d.XMin();
  d.Reset(smLocal, 0.0, w > 0.0 ? w : 10.0);
  // Every channel starts at the configured lower scale, so channels not yet received sit at the
  // scale's floor rather than at zero.
  values_.fill(config_->ReadMinScale());
  d.SetYScaleMode(static_cast<TDiagramScaleMode>(std::clamp(scale_, 0, 2)));
  d.SetXConstDiff(true);
  for (int c = 0; c < 11; ++c) d.SetGraph(c, graph_[c]);
  if (DeviceType::IsBrioFirstGeneration(deviceTypeCode_)) {
    // The first-generation family has no box temperature, and its first
    // 1.6 s do not count for the ranging.
    TGraphProperties box = graph_[ChannelValues::TBox];
    box.ShowDiagram = false;
    d.SetGraph(ChannelValues::TBox, box);
    d.SetXExcludeRanging(1.6);
  } else {
    d.SetXExcludeRanging(1.0);
  }
}

// Switches the time axis between following the data (local) and manual. In manual mode
// ShowLiveTexts no longer moves the window, so the view holds while samples keep arriving.
void TThermaSentinelForm::btnPauseClick(QObject*) {
  Diagram_->SetXScaleMode(Diagram_->XScaleMode() == smLocal ? smManual : smLocal);
  btnPause->setChecked(Diagram_->XScaleMode() == smManual);
}

// ---------------------------------------------------------------------------
// Language

void TThermaSentinelForm::LISLanguageChange() {
  if (!caption_.isEmpty()) setWindowTitle(caption_);
  const QString msg = QStringLiteral("Messages");
  SentinelUtils::UnitCelsiusText = LIS_->ReadText(QStringLiteral("UnitCelsius"), QStringLiteral("°C"), msg);
  SentinelUtils::UnitFahrenheitText =
      LIS_->ReadText(QStringLiteral("UnitFahrenheit"), QStringLiteral("°F"), msg);
  SentinelUtils::UnitMByteText = LIS_->ReadText(QStringLiteral("UnitMByte"), QStringLiteral("MB"), msg);
  SentinelUtils::UnitKByteText = LIS_->ReadText(QStringLiteral("UnitKByte"), QStringLiteral("KB"), msg);
  SentinelUtils::OverflowText = LIS_->ReadText(QStringLiteral("Overflow"), QStringLiteral("O"), msg);
  SentinelUtils::UnderflowText = LIS_->ReadText(QStringLiteral("Underflow"), QStringLiteral("U"), msg);
  SentinelUtils::CycleText = LIS_->OtherTextOrKey(QStringLiteral("Cycle"));

  const char* keys[11] = {LNG_OTHER_KEY("TObj"), LNG_OTHER_KEY("TInt"), LNG_OTHER_KEY("TBox"),
                          LNG_OTHER_KEY("TAct"), LNG_OTHER_KEY("T_2C"), LNG_OTHER_KEY("T_1C"),
                          LNG_OTHER_KEY("TAU"),  LNG_OTHER_KEY("Eps"),  LNG_OTHER_KEY("mVin"),
                          LNG_OTHER_KEY("Vcc"),  LNG_OTHER_KEY("TAmb")};
  for (int c = 0; c < 11; ++c) graph_[c].Name = LIS_->OtherTextOrKey(QString::fromLatin1(keys[c]));
  // Graphs are updated only when the chart already holds all 11, so a call before they are set up
  // changes only graph_.
  for (int c = 0; c < 11 && Diagram_->GraphCount() == 11; ++c) Diagram_->SetGraph(c, graph_[c]);

  // The menu texts lose their '&' mnemonic markers before they are used as chart hints.
  auto plain = [](const QAction* a) { return QString(a->text()).remove(QLatin1Char('&')); };
  Diagram_->SetHintXZoomIn(plain(mTimeZoomIn));
  Diagram_->SetHintXZoomOut(plain(mTimeZoomOut));
  Diagram_->SetHintXZoomFull(plain(mTimeZoomFull));
  Diagram_->SetHintYZoomIn(plain(mTempZoomIn));
  Diagram_->SetHintYZoomOut(plain(mTempZoomOut));
  Diagram_->SetHintYZoomFull(plain(mTempZoomFull));
  Diagram_->SetHintContinue(LIS_->OtherTextOrKey(QStringLiteral("Continue")));
  Diagram_->SetHintHold(LIS_->OtherTextOrKey(QStringLiteral("Hold")));
  Diagram_->SetHintGlobal(plain(mGlobalScaling));
  Diagram_->SetHintLocal(plain(mLocalScaling));
  Diagram_->SetHintXScroll(LIS_->OtherTextOrKey(QStringLiteral("TimeScroll")));
  Diagram_->SetHintYScroll(LIS_->OtherTextOrKey(QStringLiteral("TempScroll")));

  for (auto [twin, item] : {std::pair{mToolbar2, mToolBar},
                            {mToolBarCap2, mToolBarCap},
                            {mTitleBar2, mTitleBar},
                            {mStatusbar2, mStatusBar},
                            {mMenuBar2, mMenuBar},
                            {mTempBarTop2, mTempbartop},
                            {mTempbarright2, mTempbarright},
                            {mShowDiagram2, mShowDiagram},
                            {mView2, mView},
                            {mShowAllBars2, mShowAllBars},
                            {mHideAllBars2, mHideAllBars},
                            {mAlwaysontop2, mAlwaysOnTop},
                            {mExit2, mExit}}) {
    // The popup twins take the main items' new captions, and mView2 takes the View menu's own
    // caption.
    twin->setText(item->text());
  }
  UpdateDisplayMenus();
  SendDisplayTexts();
  if (started_) UpdateState();
  ArrangePanels();
}
