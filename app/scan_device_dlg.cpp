/*
 * Scans for devices with a TDeviceScan and lists what it found in a grid. Row 0 holds the headers,
 * and grid row i+1 shows Found[i], whose preview device is rows_[i]. The flow runs from FormShow,
 * which starts Timer1, to Timer1Timer, which starts the scan, then FamilyDone for progress, then
 * ScanDone. ScanDone either accepts the wanted serial at once or fills the rows and opens each
 * device on its own family. TempTimer then polls every opened row for a temperature shown in
 * column 5. Selecting a row sets SelectedIndex and DeviceType for the caller. Every way the dialog
 * ends goes through done, which runs FormClose to stop the timers, cancel the scan and destroy the
 * rows.
 */
#include "app/scan_device_dlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/device_type_text.h"
#include "drivers/argo/pyreon_argo.h"
#include "drivers/brio/brio_notify.h"
#include "drivers/brio/pyreon_brio.h"
#include "drivers/brio/pyreon_brio_ma.h"
#include "drivers/device_type.h"
#include "drivers/sentinel_utils.h"
#include "measurement/argo_family.h"
#include "measurement/brio_family.h"
#include "measurement/brio_ma_family.h"
#include "platform/device_change_watcher.h"
#include "platform/number_text.h"
#include "platform/port_map.h"
#include "ui/form_registry.h"
#include "ui/lng_ini_supp.h"
#include "ui/opt_string_grid.h"

namespace {

// Column 6 is hidden. SetHeaders fills only columns 0 to 5, and the width sum in ScanDone counts
// those six.
constexpr int kColumns = 7;
constexpr int kDefaultColWidth = 45;
constexpr int kDefaultRowHeight = 18;
// This is the width of the message-only state and the least width of the grid state.
constexpr int kMessageWidth = 350;
// This caps the grid's share of the height; further rows scroll.
constexpr int kMaxGridHeight = 400;
// A device thread that does not end in this time is left to end by itself.
constexpr int kRowShutdownMs = 1500;

// Rows that are not single-colour, and indexes above 4, show "9600". For example, index 2 gives
// "38400 ".
QString BaudText(const TScanResult& r) {
  static const char* const kRates[] = {"9600", "19200 ", "38400 ", "57600 ", "115200 "};
  if (!DeviceType::IsSingleColour(r.DeviceType) || r.BaudIndex > 4) return QStringLiteral("9600");
  return QString::fromLatin1(kRates[r.BaudIndex]);
}

bool IsSecondGenerationName(const QString& name) {
  // Compares the shown name with the text of each code in the numeric range Brio2W..Duna2W2Mv2.
  for (std::uint8_t code = DeviceType::Brio2W; code <= DeviceType::Duna2W2Mv2; ++code)
    if (name == DeviceTypeText(code)) return true;
  return false;
}

}  // namespace

// One grid row's preview device, on its own device thread.
struct TScanDeviceDlg::Row {
  TScanResult Result;
  std::unique_ptr<DeviceFamily> Family;
  bool HighResolution = false;
  // Opened is set by the open callbacks in OpenRow once the device is ready, and TempTimerTimer
  // polls only opened rows.
  bool Opened = false;
  // The preview found bytes waiting and asked for a Refresh.
  bool RefreshAsked = false;

  ~Row() {
    // A thread stuck in a wait keeps its family: it is never deleted under it.
    if (Family != nullptr) {
      Family->Close();
      // When the thread does not end within kRowShutdownMs, the family is released from the
      // pointer and left alive rather than destroyed while its thread may still use it.
      if (!Family->Shutdown(0, kRowShutdownMs)) static_cast<void>(Family.release());
    }
  }
};

TScanDeviceDlg::TScanDeviceDlg(QWidget* owner) : QDialog(owner), scan_(new TDeviceScan(this)) {
  setObjectName(QStringLiteral("ScanDeviceDlg"));
  setWindowTitle(QStringLiteral("Device Selection:"));
  // CustomizeWindowHint together with only WindowTitleHint gives a title bar without a close
  // button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlMessage = new QLabel(this);
  pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
  pnlMessage->setAlignment(Qt::AlignCenter);
  pnlMessage->setMinimumHeight(41);
  QFont font(QStringLiteral("Arial"));
  font.setBold(true);
  font.setPixelSize(16);
  pnlMessage->setFont(font);
  pnlMessage->setStyleSheet(QStringLiteral("color: navy"));
  layout->addWidget(pnlMessage);

  pnlGrid = new QFrame(this);
  pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
  auto* gridLayout = new QVBoxLayout(pnlGrid);
  gridLayout->setContentsMargins(1, 1, 1, 1);
  Grid = new TOptStringGrid(pnlGrid);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->SetColCount(kColumns);
  Grid->SetRowCount(1);
  Grid->SetDefaultColWidth(kDefaultColWidth);
  Grid->SetDefaultRowHeight(kDefaultRowHeight);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->OnDblClick = [this](QObject*) {
    // A double click on the header row or on an empty area selects nothing.
    if (HasSelection()) btnSelectClick();
  };
  gridLayout->addWidget(Grid);
  layout->addWidget(pnlGrid);

  pnlControl = new QFrame(this);
  pnlControl->setObjectName(QStringLiteral("pnlControl"));
  auto* buttons = new QHBoxLayout(pnlControl);
  btnRefresh = new QPushButton(QStringLiteral("&Refresh"), pnlControl);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), pnlControl);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnSelect = new QPushButton(QStringLiteral("&Select"), pnlControl);
  btnSelect->setObjectName(QStringLiteral("btnSelect"));
  btnSelect->setEnabled(false);
  buttons->addWidget(btnRefresh);
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSelect);
  layout->addWidget(pnlControl);
  connect(btnRefresh, &QPushButton::clicked, this, &TScanDeviceDlg::btnRefreshClick);
  connect(btnCancel, &QPushButton::clicked, this, &TScanDeviceDlg::btnCancelClick);
  connect(btnSelect, &QPushButton::clicked, this, &TScanDeviceDlg::btnSelectClick);

  // TempTimer is single-shot and restarted at the end of its own handler, which makes a poll every
  // 150 ms that stops as soon as it is stopped. Timer1 delays the scan by 1 s after a show.
  // DelayTimer restarts on each device change, so a burst of changes leads to one Refresh 1.5 s
  // after the last.
  TempTimer = new QTimer(this);
  TempTimer->setObjectName(QStringLiteral("TempTimer"));
  TempTimer->setInterval(150);
  TempTimer->setSingleShot(true);
  connect(TempTimer, &QTimer::timeout, this, &TScanDeviceDlg::TempTimerTimer);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, &TScanDeviceDlg::Timer1Timer);
  DelayTimer = new QTimer(this);
  DelayTimer->setObjectName(QStringLiteral("DelayTimer"));
  DelayTimer->setInterval(1500);
  DelayTimer->setSingleShot(true);
  connect(DelayTimer, &QTimer::timeout, this, &TScanDeviceDlg::btnRefreshClick);

  scan_->OnProgress = [this](int percent) { ShowProgress(percent); };
  scan_->OnFamilyDone = [this](bool singleColour, const TDeviceScan::Results& found) {
    FamilyDone(singleColour, found);
  };
  // The dialog starts in its message-only state.
  pnlGrid->hide();
  pnlControl->hide();
  resize(kMessageWidth, pnlMessage->minimumHeight() + 1);

  FormRegistry::Add(this);
}

TScanDeviceDlg::~TScanDeviceDlg() {
  // The scan is cancelled before the rows go, and each Row shuts down its own family.
  scan_->Cancel();
  rows_.clear();
}

QString TScanDeviceDlg::ReadText(const QString& key, const QString& defaultText,
                                 const QString& section) const {
  return LIS_ != nullptr ? LIS_->ReadText(key, defaultText, section) : defaultText;
}

void TScanDeviceDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TScanDeviceDlg::FormShow() {
  Shown = true;
  // The watcher is created on the first show and kept afterwards. Its "arrived" flag is inverted
  // into DeviceChange's "removed".
  if (watcher_ == nullptr) {
    watcher_ = new TDeviceChangeWatcher(this);
    watcher_->OnDeviceChange = [this](int port, bool arrived) { DeviceChange(port, !arrived); };
  }
  AutoSelected = false;
  // -99999 marks no selection until ScanDone or btnSelectClick sets an index into Found.
  SelectedIndex = -99999;
  ShowProgress(0);
  pnlMessage->show();
  pnlGrid->hide();
  pnlControl->hide();
  resize(kMessageWidth, pnlMessage->minimumHeight());
  TempTimer->stop();
  Timer1->start();
  PreviousDeviceType = DeviceType;
  SetHeaders();
}

void TScanDeviceDlg::done(int result) {
  // Escape, Cancel, Select and the automatic accept all end here, so the ports are freed before
  // the caller reads the results.
  FormClose();
  QDialog::done(result);
}

void TScanDeviceDlg::FormClose() {
  TempTimer->stop();
  Timer1->stop();
  DelayTimer->stop();
  scan_->Cancel();
  Grid->clearSelection();
  pnlGrid->hide();
  pnlMessage->show();
  ClearRows();
  Shown = false;
}

void TScanDeviceDlg::SetHeaders() {
  static const char* const kKeys[6][2] = {{LNG_OTHER_TEXT("tableScanDeviceDlg_No", "No")},
                                          {LNG_OTHER_TEXT("tableScanDeviceDlg_Dev", "Device")},
                                          {LNG_OTHER_TEXT("tableScanDeviceDlg_Ser", "Serial")},
                                          {LNG_OTHER_TEXT("tableScanDeviceDlg_Com", "Com")},
                                          {LNG_OTHER_TEXT("tableScanDeviceDlg_Baud", "Baudrate")},
                                          {LNG_OTHER_TEXT("tableScanDeviceDlg_TObj", "TObj")}};
  // The trailing space added to each header text widens its column when OptimizeGridSize sizes it.
  for (int c = 0; c < 6; ++c)
    Grid->SetCells(c, 0,
                   ReadText(QString::fromLatin1(kKeys[c][0]), QString::fromLatin1(kKeys[c][1]),
                            QStringLiteral("Other")) +
                       QStringLiteral(" "));
  Grid->OptimizeGridSize();
  Grid->setColumnHidden(6, true);
}

void TScanDeviceDlg::ShowProgress(int percent) {
  QString text;
  // Below 0 means nothing was found. At 0 the text is "Scan <DeviceName>. " with an empty second
  // part, or the plain scan text when no type is set. At 40 it is "Scan <DeviceName>. 40%".
  if (percent < 0) {
    text = ReadText(QStringLiteral("ScanDevicesNotFound"), QStringLiteral("No devices found!"),
                    QStringLiteral("Messages"));
  } else if (percent == 0) {
    text = DeviceType != DeviceType::None
               ? NumberText::Format(ReadText(QStringLiteral("ScanDevice"), QStringLiteral("Scan %s. %s"),
                                             QStringLiteral("Messages")),
                                    {DeviceName, QString()})
               : ReadText(QStringLiteral("ScanDevices"), QStringLiteral("Scan for Devices"),
                          QStringLiteral("Messages"));
  } else {
    text = NumberText::Format(
        ReadText(QStringLiteral("ScanDevice"), QStringLiteral("Scan %s. %s"), QStringLiteral("Messages")),
        {DeviceName, QString::number(percent) + QStringLiteral("%")});
  }
  pnlMessage->setText(text);
  // repaint draws the text right away rather than waiting for the event loop.
  pnlMessage->repaint();
}

void TScanDeviceDlg::Timer1Timer() {
  Timer1->stop();
  Found.clear();
  // Each scan starts with no results, no rows and no selection. A wanted serial of 0 or less is
  // passed on as 0.
  ClearRows();
  Grid->SetRowCount(1);
  SelectedIndex = -99999;
  scan_->WantedSerial = WantedSerial > 0 ? WantedSerial : 0;
  scan_->PreferredBaudIndex = PreferredBaudIndex;
  scan_->TimeoutSeconds = TimeoutSeconds;
  scan_->SearchTimeout = SearchTimeout;
  // The family being scanned names the progress.
  DeviceType = DeviceType::IsBrio(StoredDeviceType) ? DeviceType::Voduz1 : DeviceType::Argo;
  DeviceName = DeviceTypeText(DeviceType);
  ShowProgress(0);
  scan_->Scan(StoredDeviceType, PreviousDeviceType, PreferredPort, ScanNonUSB,
              [this](const TDeviceScan::Outcome& outcome) { ScanDone(outcome); });
}

void TScanDeviceDlg::FamilyDone(bool singleColour, const TDeviceScan::Results& found) {
  // A finished Brio family with nothing found leaves the message as it was. For the single-colour
  // family with no find, the name falls back to Argo.
  if (!singleColour && found.isEmpty()) return;
  DeviceType = found.isEmpty() ? DeviceType::Argo : found.last().DeviceType;
  DeviceName = DeviceTypeText(DeviceType);
  ShowProgress(0);
  // Stays while the rows open or the Brio family is probed.
  if (singleColour)
    pnlMessage->setText(
        ReadText(QStringLiteral("PleaseWait"), QStringLiteral("Please wait ..."), QStringLiteral("Other")));
}

void TScanDeviceDlg::ScanDone(const TDeviceScan::Outcome& outcome) {
  // Clearing refreshing_ lets the next Refresh go through.
  refreshing_ = false;
  Found = outcome.Found;
  if (outcome.DeviceType != DeviceType::None) {
    DeviceType = outcome.DeviceType;
    DeviceName = DeviceTypeText(DeviceType);
  }
  // When the scan found the wanted serial, the dialog accepts that device without ever showing the
  // grid.
  if (outcome.WantedIndex >= 0) {
    const TScanResult& r = Found[outcome.WantedIndex];
    SelectedIndex = outcome.WantedIndex;
    AutoSelected = true;
    DeviceType = r.DeviceType;
    accept();
    return;
  }
  pnlControl->show();
  // With no find, the message and the control panel stay visible, so Refresh and Cancel can still
  // be used.
  if (Found.isEmpty()) {
    ShowProgress(-1);
    resize(kMessageWidth, pnlMessage->minimumHeight() + pnlControl->sizeHint().height());
    return;
  }
  FillRows(Found);
  Grid->OptimizeGridSize();
  Grid->setColumnHidden(6, true);
  // A single-colour row turns out a ratio model once its firmware is read:
  // its column has room for that name from the start.
  if (std::any_of(Found.begin(), Found.end(),
                  [](const TScanResult& r) { return DeviceType::IsSingleColour(r.DeviceType); }))
    Grid->SetColWidths(
        1, std::max(Grid->ColWidths(1), Grid->CellWidthFor(DeviceTypeText(DeviceType::ArgoRatio))));
  pnlMessage->hide();
  pnlGrid->show();
  // The width is 20 plus each visible column and one pixel of grid line per column. The height is
  // the header plus each row and one pixel per row, capped at kMaxGridHeight.
  int width = 20;
  for (int c = 0; c < 6; ++c) width += Grid->columnWidth(c) + 1;
  int gridHeight = 2 + Grid->horizontalHeader()->height();
  for (int r = 0; r < Grid->RowCount(); ++r) gridHeight += Grid->rowHeight(r) + 1;
  resize(std::max(width, kMessageWidth),
         pnlControl->sizeHint().height() + std::min(gridHeight, kMaxGridHeight));
  // A single find is selected in grid row 1, the first data row. selectMarked_ moves focus to
  // Select on the next poll, once the button is enabled.
  if (Found.size() == 1) {
    Grid->selectRow(1);
    selectMarked_ = true;
  } else {
    Grid->clearSelection();
  }
  TempTimer->start();
}

void TScanDeviceDlg::FillRows(const QList<TScanResult>& records) {
  // rows_ and the grid rows are built in the same order, so rows_[i], Found[i] and grid row i+1
  // stay aligned.
  Grid->SetRowCount(1 + static_cast<int>(records.size()));
  for (int i = 0; i < records.size(); ++i) {
    const TScanResult& r = records[i];
    auto row = std::make_unique<Row>();
    row->Result = r;
    rows_.push_back(std::move(row));
    QString first;
    // The placeholder gives the temperature column its width before the first reading: 999.9
    // formatted for single-colour rows, and a fixed text for the others.
    if (DeviceType::IsSingleColour(r.DeviceType))
      SentinelUtils::FormatTemperature(false, false, first, 999.9f);
    else
      first = QStringLiteral("000.0\u00B0C");
    const int gridRow = i + 1;
    Grid->SetCells(0, gridRow, QString::number(gridRow));
    Grid->SetCells(1, gridRow, DeviceTypeText(r.DeviceType));
    Grid->SetCells(2, gridRow, QStringLiteral(" #") + QString::number(r.Serial));
    Grid->SetCells(3, gridRow, r.PortName);
    Grid->SetCells(4, gridRow, BaudText(r));
    Grid->SetCells(5, gridRow, first);
    OpenRow(i);
  }
}

void TScanDeviceDlg::OpenRow(int index) {
  Row& row = *rows_[static_cast<std::size_t>(index)];
  const TScanResult& r = row.Result;
  // Each callback first checks that rows_[index] still holds the same family, because a Refresh or
  // a close may have replaced or cleared the rows in the meantime.
  if (DeviceType::IsSingleColour(r.DeviceType)) {
    auto family = std::make_unique<ArgoFamily>(this);
    family->OnChannelValues = [this, index](const TChannelSample& reading) { RowReading(index, reading); };
    ArgoFamily* f = family.get();
    row.Family = std::move(family);
    f->Open(r.Port, r.BaudIndex, 0, [this, f, index](bool opened) {
      if (!opened) return;
      // The configuration read alone: the preview needs nothing else before
      // its temperature reads.
      f->PostDriverJob(
          [](TpyreonArgo& d) { d.ReadAllParameters(true); },
          [this, f, index](bool) {
            // The ratio model shows itself by its firmware.
            if (static_cast<std::size_t>(index) >= rows_.size() || rows_[index]->Family.get() != f) return;
            // Opened follows the connection state reported after the configuration read, so a
            // failed read leaves the row unpolled.
            rows_[index]->Opened = f->Snapshot().Connected;
            if (f->Snapshot().TypeCode == DeviceType::ArgoRatio &&
                Grid->Cells(1, index + 1) == DeviceTypeText(DeviceType::Argo))
              Grid->SetCells(1, index + 1, DeviceTypeText(DeviceType::ArgoRatio));
          });
    });
    return;
  }
  // For a first-generation Brio the row counts as opened after PowerOn, whatever PowerOn reports.
  if (DeviceType::IsBrioFirstGeneration(r.DeviceType)) {
    auto family = std::make_unique<BrioFamily>(this, r.DeviceType);
    family->OnChannelValues = [this, index](const TChannelSample& reading) { RowReading(index, reading); };
    BrioFamily* f = family.get();
    row.Family = std::move(family);
    f->Open(r.Port, 0, 0, [this, f, index](bool opened) {
      if (opened)
        f->PowerOn([this, f, index](bool) {
          if (static_cast<std::size_t>(index) < rows_.size() && rows_[index]->Family.get() == f)
            rows_[index]->Opened = true;
        });
    });
    return;
  }
  // The rows of the remaining types read the calibration image before they count as opened, so
  // HighResolution is known before the first temperature is formatted.
  auto family = std::make_unique<BrioMaFamily>(this);
  family->OnChannelValues = [this, index](const TChannelSample& reading) { RowReading(index, reading); };
  BrioMaFamily* f = family.get();
  row.Family = std::move(family);
  f->Open(r.Port, 0, 0, [this, f, index](bool opened) {
    if (!opened) return;
    f->PowerOn([this, f, index](bool) {
      f->PostDriverJob(
          [](TpyreonBrio_mA& d) { d.ReadCalibrationImage(); },
          [this, f, index](bool) {
            if (static_cast<std::size_t>(index) >= rows_.size() || rows_[index]->Family.get() != f) return;
            rows_[index]->Opened = true;
            rows_[index]->HighResolution = f->Snapshot().HighResolution;
          });
    });
  });
}

void TScanDeviceDlg::RowReading(int index, const TChannelSample& reading) {
  // Only channels present in the sample update the cell, each passed with its own channel index.
  for (int c = 0; c < static_cast<int>(ChannelValues::kCount); ++c)
    if (reading.Has(c)) RowTemperature(index, c, reading.Values[static_cast<std::size_t>(c)]);
}

void TScanDeviceDlg::RowTemperature(int index, int channel, float value) {
  // Readings can arrive after the rows or grid have shrunk; such readings are dropped.
  if (index < 0 || static_cast<std::size_t>(index) >= rows_.size() || index + 1 >= Grid->RowCount()) return;
  const Row& row = *rows_[static_cast<std::size_t>(index)];
  const QString name = Grid->Cells(1, index + 1);
  bool fahrenheit = Fahrenheit;
  if (DeviceType::IsSingleColour(row.Result.DeviceType)) {
    // A single-colour row uses the device's own unit setting; the other rows use the dialog's
    // Fahrenheit.
    fahrenheit = row.Family != nullptr && row.Family->Snapshot().Fahrenheit;
    // The ratio model's internal value is a percentage.
    if (name == DeviceTypeText(DeviceType::ArgoRatio) && channel == ChannelValues::TInt) {
      Grid->SetCells(5, index + 1, NumberText::FormatFixed(value, 1) + QStringLiteral("%"));
      return;
    }
  }
  QString s;
  SentinelUtils::FormatTemperature(fahrenheit, row.HighResolution, s, value);
  Grid->SetCells(5, index + 1, s);
}

void TScanDeviceDlg::TempTimerTimer() {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = *rows_[i];
    // Rows not yet opened, without a family, or whose family reports Busy are skipped on this
    // tick.
    if (!row.Opened || row.Family == nullptr || row.Family->Busy()) continue;
    const QString name = Grid->Cells(1, static_cast<int>(i) + 1);
    if (DeviceType::IsSingleColour(row.Result.DeviceType)) {
      static_cast<ArgoFamily*>(row.Family.get())->PostDriverJob([](TpyreonArgo& d) {
        d.ReadObjectTemperature();
      });
    } else if (DeviceType::IsBrioFirstGeneration(row.Result.DeviceType)) {
      static_cast<BrioFamily*>(row.Family.get())->PostDriverJob([](TpyreonBrio& d) {
        d.ReadTargetTemperature();
      });
    } else if (IsSecondGenerationName(name)) {
      // Bytes nobody asked for mean the device started anew or the line
      // lost step: the row skips its read and a Refresh follows. Each row
      // asks for that once; the Refresh replaces the rows, and a Refresh
      // already under way takes no second one.
      auto* f = static_cast<BrioMaFamily*>(row.Family.get());
      auto waiting = std::make_shared<bool>(false);
      f->PostDriverJob(
          [waiting](TpyreonBrio_mA& d) {
            if (d.InputCount() > 0) {
              *waiting = true;
              return;
            }
            d.ReadTargetTemperature();
          },
          [this, f, i, waiting](bool ran) {
            if (!ran || !*waiting || refreshing_ || i >= rows_.size() || rows_[i]->Family.get() != f ||
                rows_[i]->RefreshAsked)
              return;
            rows_[i]->RefreshAsked = true;
            btnRefreshClick();
          });
    }
  }
  // The Select button follows the selection on each tick.
  btnSelect->setEnabled(HasSelection());
  if (btnSelect->isEnabled() && selectMarked_) {
    selectMarked_ = false;
    btnSelect->setFocus();
  }
  TempTimer->start();
}

bool TScanDeviceDlg::HasSelection() const {
  const QList<QTableWidgetItem*> items = Grid->selectedItems();
  if (items.isEmpty()) return false;
  const int row = items.first()->row();
  // The header row does not count as a selection.
  return row >= 1 && row < Grid->RowCount();
}

void TScanDeviceDlg::btnSelectClick() {
  if (!HasSelection()) return;
  const int row = Grid->selectedItems().first()->row();
  const QString name = Grid->Cells(1, row);
  // The shown name is mapped back to a type code, because a row's name may have changed to the
  // ratio model after its firmware was read. A name with no match leaves DeviceType unchanged.
  for (const std::uint8_t code :
       {DeviceType::Voduz1, DeviceType::Brio2W, DeviceType::Argo, DeviceType::ArgoRatio, DeviceType::Fenn2W,
        DeviceType::Briov2, DeviceType::Dunav2, DeviceType::Duna2Wv2, DeviceType::Duna2W2Mv2}) {
    if (DeviceTypeText(code) == name) {
      DeviceType = code;
      break;
    }
  }
  // Grid row r shows Found[r-1], so the caller reads the choice at that index.
  SelectedIndex = row - 1;
  accept();
}

void TScanDeviceDlg::btnCancelClick() { reject(); }

void TScanDeviceDlg::btnRefreshClick() {
  DelayTimer->stop();
  // refreshing_ blocks a second Refresh until ScanDone. WantedSerial is set to -1 so the new scan
  // never accepts a device by itself. Calling Timer1Timer directly skips the 1 s wait.
  if (refreshing_) return;
  refreshing_ = true;
  scan_->Cancel();
  pnlControl->hide();
  PreviousDeviceType = DeviceType;
  WantedSerial = -1;
  ShowProgress(0);
  TempTimer->stop();
  Grid->clearSelection();
  btnSelect->setEnabled(false);
  pnlGrid->hide();
  pnlMessage->show();
  resize(kMessageWidth, pnlMessage->minimumHeight());
  repaint();
  Timer1Timer();
}

void TScanDeviceDlg::DeviceChange(int port, bool removed) {
  // Changes are ignored while the dialog is not shown. The rows on a removed port are closed and
  // blanked but kept, so indexes stay aligned. Any change, arrival included, leads to a Refresh
  // after DelayTimer.
  if (!Shown) return;
  if (removed) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      Row& row = *rows_[i];
      if (row.Result.Port != port) continue;
      if (row.Family != nullptr) row.Family->Close();
      row.Opened = false;
      for (int c = 0; c < kColumns; ++c) Grid->SetCells(c, static_cast<int>(i) + 1, QString());
    }
  }
  DelayTimer->start();
}

// Destroying each Row closes and shuts down its family.
void TScanDeviceDlg::ClearRows() { rows_.clear(); }
