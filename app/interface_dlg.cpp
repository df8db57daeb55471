/*
 * Lets the user choose how the program reaches its device, and writes the choice back into Port,
 * BaudCode, RS485Address and DeviceType. Each show runs FormShow, which rebuilds the view from
 * those fields. From there, the user either runs the scan dialog in scanDlg_ and takes the device
 * picked in it, or asks one RS485 bus address for its serial on an ArgoFamily device thread. OK
 * stays enabled only while stSerial holds a serial. btnOKClick turns the shown port text into a
 * number and stores the fields only when that succeeds. For Brio devices the test port cpTest is
 * opened on the scanned port, so the power button can switch its DTR line.
 */
#include "app/interface_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "app/device_type_text.h"
#include "app/scan_device_dlg.h"
#include "drivers/argo/pyreon_argo.h"
#include "drivers/device_type.h"
#include "drivers/sentinel_utils.h"
#include "measurement/argo_family.h"
#include "platform/number_text.h"
#include "platform/port_map.h"
#include "transport/com_port.h"
#include "ui/form_registry.h"
#include "ui/lng_ini_supp.h"

namespace {

// These indexes follow the order in which FormShow adds the cbScanDevice items: "<All>", the Brio
// group, then "Argo". btnScanClick turns each index into the device types it gives the scan
// dialog.
constexpr int kScanAll = 0;
constexpr int kScanBrio = 1;
constexpr int kScanSingleColour = 2;
// This is the range Rs485SerialAccepted checks. A bus answer outside it, including the -1 that
// stays when the port did not open, counts as no device.
constexpr std::int32_t kLowestRs485Serial = 10002;
constexpr std::int32_t kHighestRs485Serial = 11129999;

// The index is clamped to 0..4, so any index still yields a rate. For example, -1 gives "9600" and
// 7 gives "115200".
QString RateText(int baudIndex) {
  static const char* const kRates[] = {"9600", "19200", "38400", "57600", "115200"};
  return QString::fromLatin1(kRates[std::clamp(baudIndex, 0, 4)]);
}

// Makes a read-only value box for the device group. The sunken frame and the minimum width keep an
// empty value visible as a box.
QLabel* StaticText(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setAlignment(Qt::AlignCenter);
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setMinimumWidth(120);
  return l;
}

QLabel* Caption(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromLatin1(text), parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

}  // namespace

TInterfaceDlg::TInterfaceDlg(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("InterfaceDlg"));
  setWindowTitle(QStringLiteral("Setup Interface"));
  auto* layout = new QVBoxLayout(this);

  gbDevice = new QGroupBox(QStringLiteral("Connected device"), this);
  gbDevice->setObjectName(QStringLiteral("gbDevice"));
  auto* device = new QGridLayout(gbDevice);
  lblDevice = Caption(gbDevice, "lblDevice", "Device:");
  stDevice = StaticText(gbDevice, "stDevice");
  lblSerial = Caption(gbDevice, "lblSerial", "Serial No.:");
  stSerial = StaticText(gbDevice, "stSerial");
  lblComPort = Caption(gbDevice, "lblComPort", "Port (VCP):");
  stcomPort = StaticText(gbDevice, "stcomPort");
  lblBaudrate = Caption(gbDevice, "lblBaudrate", "Baudrate :");
  stBaudrate = StaticText(gbDevice, "stBaudrate");
  btnPowerOnOff = new QPushButton(QStringLiteral("Power on"), gbDevice);
  btnPowerOnOff->setObjectName(QStringLiteral("btnPowerOnOff"));
  int r = 0;
  // Each caption sits beside its value in rows 0 to 3, so the power button lands in row 4 under
  // the values.
  for (auto [caption, text] : {std::pair{lblDevice, stDevice}, std::pair{lblSerial, stSerial},
                               std::pair{lblComPort, stcomPort}, std::pair{lblBaudrate, stBaudrate}}) {
    device->addWidget(caption, r, 0);
    device->addWidget(text, r, 1);
    ++r;
  }
  device->addWidget(btnPowerOnOff, r, 1);
  layout->addWidget(gbDevice);

  gbScanDevice = new QGroupBox(QStringLiteral("Scan device"), this);
  gbScanDevice->setObjectName(QStringLiteral("gbScanDevice"));
  auto* scan = new QGridLayout(gbScanDevice);
  cbScanDevice = new QComboBox(gbScanDevice);
  cbScanDevice->setObjectName(QStringLiteral("cbScanDevice"));
  btnScan = new QPushButton(QStringLiteral("Scan"), gbScanDevice);
  btnScan->setObjectName(QStringLiteral("btnScan"));
  cbArgoRS485 = new QCheckBox(QStringLiteral("RS485 Mode"), gbScanDevice);
  cbArgoRS485->setObjectName(QStringLiteral("cbArgoRS485"));
  Label3 = Caption(gbScanDevice, "Label3", "Comport :");
  cbRS485Comport = new QComboBox(gbScanDevice);
  cbRS485Comport->setObjectName(QStringLiteral("cbRS485Comport"));
  Label1 = Caption(gbScanDevice, "Label1", "Baudrate :");
  cbRS485Baud = new QComboBox(gbScanDevice);
  cbRS485Baud->setObjectName(QStringLiteral("cbRS485Baud"));
  Label2 = Caption(gbScanDevice, "Label2", "Addr. : :");
  cbRS485Addr = new QComboBox(gbScanDevice);
  cbRS485Addr->setObjectName(QStringLiteral("cbRS485Addr"));
  btnArgoRS485Connect = new QPushButton(QStringLiteral("Connect"), gbScanDevice);
  btnArgoRS485Connect->setObjectName(QStringLiteral("btnArgoRS485Connect"));
  // The scan combo spans four of the six columns. Row 2 holds the three label and combo pairs of
  // the RS485 row, which ShowRs485Row shows and hides as one group.
  scan->addWidget(cbScanDevice, 0, 0, 1, 4);
  scan->addWidget(btnScan, 0, 4, 1, 2);
  scan->addWidget(cbArgoRS485, 1, 0, 1, 6);
  scan->addWidget(Label3, 2, 0);
  scan->addWidget(cbRS485Comport, 2, 1);
  scan->addWidget(Label1, 2, 2);
  scan->addWidget(cbRS485Baud, 2, 3);
  scan->addWidget(Label2, 2, 4);
  scan->addWidget(cbRS485Addr, 2, 5);
  scan->addWidget(btnArgoRS485Connect, 3, 5);
  layout->addWidget(gbScanDevice);

  // This label is shown only by btnOKClick, for a port text that names no port. FormShow hides it
  // again on every show.
  lblPortError = new QLabel(this);
  lblPortError->setObjectName(QStringLiteral("lblPortError"));
  lblPortError->setStyleSheet(QStringLiteral("color: red"));
  lblPortError->hide();
  layout->addWidget(lblPortError);

  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  // The test port only switches DTR: no events, no handshake lines of its own.
  cpTest = new TComPort(this);
  // COM1 is only the starting port: btnScanClick and ScanCancelled set the real one.
  // TestPortClosed follows the open and close callbacks, and CloseTestPort also sets it in case
  // Close throws.
  cpTest->setObjectName(QStringLiteral("cpTest"));
  cpTest->SetBaudRate(br9600);
  cpTest->SetPort(QStringLiteral("COM1"));
  cpTest->SetEvents({});
  cpTest->FlowControl().SetControlDTR(dtrDisable);
  cpTest->FlowControl().SetControlRTS(rtsDisable);
  cpTest->OnAfterOpen = [this](QObject*) { TestPortClosed = false; };
  cpTest->OnAfterClose = [this](QObject*) { TestPortClosed = true; };

  // FormCreate: the rates and the 79 bus addresses.
  for (int i = 0; i < 5; ++i) cbRS485Baud->addItem(RateText(i));
  cbRS485Baud->setCurrentIndex(0);
  for (int a = 1; a <= 79; ++a) cbRS485Addr->addItem(QString::number(a));
  cbRS485Addr->setCurrentIndex(0);

  // QComboBox::activated and QAbstractButton::clicked fire only on user action. setCurrentIndex
  // and setChecked calls in this class therefore never reach these slots, and cbScanDeviceChange
  // calls cbArgoRS485Click itself.
  connect(cbScanDevice, &QComboBox::activated, this, &TInterfaceDlg::cbScanDeviceChange);
  connect(cbArgoRS485, &QCheckBox::clicked, this, &TInterfaceDlg::cbArgoRS485Click);
  connect(btnScan, &QPushButton::clicked, this, &TInterfaceDlg::btnScanClick);
  connect(btnPowerOnOff, &QPushButton::clicked, this, &TInterfaceDlg::btnPowerOnOffClick);
  connect(btnArgoRS485Connect, &QPushButton::clicked, this, &TInterfaceDlg::btnArgoRS485ConnectClick);
  connect(btnOK, &QPushButton::clicked, this, &TInterfaceDlg::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ShowRs485Row(false);

  FormRegistry::Add(this);
}

// Closing the test port here releases the serial line when the dialog is destroyed.
TInterfaceDlg::~TInterfaceDlg() { CloseTestPort(); }

QString TInterfaceDlg::ReadText(const QString& key, const QString& defaultText,
                                const QString& section) const {
  // Without a language object the default text is used, so the dialog works before LIS_ is set.
  return LIS_ != nullptr ? LIS_->ReadText(key, defaultText, section) : defaultText;
}

int TInterfaceDlg::PortFromText(const QString& text) {
  // Trims the text and makes it upper case first, so " com3" is looked up as "COM3". A result of 0
  // means no port, and the callers check for it.
  return PortMap::NumberFromName(text.trimmed().toUpper());
}

bool TInterfaceDlg::Rs485SerialAccepted(std::int32_t serial) {
  return serial >= kLowestRs485Serial && serial <= kHighestRs485Serial;
}

// Walks the numbers 1..kMaxPort and skips those with no mapped path or with an absolute path that
// does not exist. The names are then sorted as text, not by number.
QStringList TInterfaceDlg::PresentPortNames() {
  const PortMap map = PortMap::FromEnvironment();
  QStringList names;
  for (int n = 1; n <= PortMap::kMaxPort; ++n) {
    const QString path = map.PathForNumber(n);
    if (path.isEmpty() || (path.startsWith(QLatin1Char('/')) && !QFileInfo::exists(path))) continue;
    names.append(PortMap::NameFromNumber(n));
  }
  names.sort();
  return names;
}

// FormShow runs after the base show on every opening, so the view always starts from the current
// field values.
void TInterfaceDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Calling cbArgoRS485Click brings the RS485 row back in line with the checkbox state kept from the
// last opening. The test port and any earlier scan choice are dropped, and the power button
// returns to "off" (tag 0).
void TInterfaceDlg::FormShow() {
  cbRS485Comport->clear();
  cbRS485Comport->addItems(PresentPortNames());
  cbRS485Comport->setCurrentIndex(0);
  cbArgoRS485Click();
  CloseTestPort();
  scanSelected_ = false;
  lblPortError->hide();
  btnPowerOnOff->setText(
      ReadText(QStringLiteral("PowerOn"), QStringLiteral("Power on"), QStringLiteral("Other")));
  btnPowerOnOff->setProperty("tag", 0);
  cbScanDevice->clear();
  cbScanDevice->addItem(QStringLiteral("<") +
                        ReadText(QStringLiteral("All_"), QStringLiteral("All"), QStringLiteral("Other")) +
                        QStringLiteral(">"));
  cbScanDevice->addItem(QStringLiteral("Brio/Duna/Gyre/Fenn/Dunav2"));
  cbScanDevice->addItem(QStringLiteral("Argo"));

  // A single-colour device shows its serial, port and rate and preselects "Argo". A
  // first-generation Brio shows its serial and port but no rate, and its power button stays
  // disabled because the test port opens only after a scan. Any other type clears everything, so
  // OK starts disabled.
  stDevice->setText(DeviceTypeText(DeviceType));
  if (DeviceType::IsSingleColour(DeviceType)) {
    stSerial->setText(QString::number(Serial));
    stcomPort->setText(PortMap::NameFromNumber(Port));
    QString rate;
    SentinelUtils::BaudrateName(BaudCode, rate);
    stBaudrate->setText(rate);
    stBaudrate->show();
    btnPowerOnOff->hide();
    cbScanDevice->setCurrentIndex(kScanSingleColour);
  } else if (DeviceType::IsBrioFirstGeneration(DeviceType)) {
    stSerial->setText(QString::number(Serial));
    stcomPort->setText(PortMap::NameFromNumber(Port));
    stBaudrate->hide();
    btnPowerOnOff->show();
    btnPowerOnOff->setEnabled(false);
    cbScanDevice->setCurrentIndex(kScanBrio);
  } else {
    stDevice->clear();
    stSerial->clear();
    stcomPort->clear();
    stBaudrate->hide();
    btnPowerOnOff->hide();
    cbScanDevice->setCurrentIndex(kScanAll);
  }
  UpdateOK();
}

void TInterfaceDlg::UpdateOK() {
  // isHidden is used rather than isVisible because it reflects an explicit hide even while the
  // dialog itself is not yet visible.
  lblBaudrate->setVisible(!stBaudrate->isHidden());
  btnOK->setEnabled(!stSerial->text().isEmpty());
}

void TInterfaceDlg::cbScanDeviceChange() {
  // Choosing anything other than "Argo" turns RS485 mode off. The handler is called directly
  // because setChecked does not emit clicked.
  if (cbScanDevice->currentIndex() != kScanSingleColour && cbArgoRS485->isChecked()) {
    cbArgoRS485->setChecked(false);
    cbArgoRS485Click();
  }
}

void TInterfaceDlg::ShowRs485Row(bool shown) {
  for (QWidget* w :
       {static_cast<QWidget*>(Label3), static_cast<QWidget*>(cbRS485Comport), static_cast<QWidget*>(Label1),
        static_cast<QWidget*>(cbRS485Baud), static_cast<QWidget*>(Label2), static_cast<QWidget*>(cbRS485Addr),
        static_cast<QWidget*>(btnArgoRS485Connect)})
    w->setVisible(shown);
  // adjustSize lets the dialog grow or shrink with the RS485 row.
  adjustSize();
}

void TInterfaceDlg::cbArgoRS485Click() {
  const bool on = cbArgoRS485->isChecked();
  // RS485 mode forces the "Argo" entry and locks the scan controls, because the Connect button
  // queries the bus instead of scanning.
  if (on) cbScanDevice->setCurrentIndex(kScanSingleColour);
  cbScanDevice->setEnabled(!on);
  btnScan->setEnabled(!on);
  ShowRs485Row(on);
}

void TInterfaceDlg::CloseTestPort() {
  // Returning when the port is not connected makes repeated calls harmless. Most paths in this
  // class call this before touching cpTest.
  if (!cpTest->Connected()) return;
  try {
    cpTest->Close();
  } catch (const std::exception&) {
    // A port that went away is closed all the same.
  }
  TestPortClosed = true;
}

void TInterfaceDlg::ScanCancelled() {
  btnPowerOnOff->hide();
  stSerial->clear();
  stBaudrate->clear();
  // After a cancelled scan no serial remains, so UpdateOK disables OK. "----" is the port text
  // btnOKClick later rejects, since it names no port, and clearing the test port's name leaves no
  // earlier port on it.
  stcomPort->setText(QStringLiteral("----"));
  scanSelected_ = false;
  CloseTestPort();
  cpTest->SetPort(QString());
  UpdateOK();
}

void TInterfaceDlg::btnScanClick() {
  CloseTestPort();
  if (scanDlg_ == nullptr) return;
  // A wanted serial of -1 and a preferred port of 0 make the scan list the devices rather than
  // pick one itself. "<All>" keeps Argo as the stored type while asking for no particular type.
  scanDlg_->WantedSerial = -1;
  scanDlg_->ScanNonUSB = ScanNonUSB;
  scanDlg_->Fahrenheit = Fahrenheit;
  scanDlg_->PreferredPort = 0;
  switch (cbScanDevice->currentIndex()) {
    case kScanBrio:
      scanDlg_->StoredDeviceType = DeviceType::Voduz1;
      scanDlg_->DeviceType = DeviceType::Voduz1;
      break;
    case kScanSingleColour:
      scanDlg_->StoredDeviceType = DeviceType::Argo;
      scanDlg_->DeviceType = DeviceType::Argo;
      break;
    default:
      scanDlg_->StoredDeviceType = DeviceType::Argo;
      scanDlg_->DeviceType = DeviceType::None;
      break;
  }
  if (scanDlg_->ShowModal() != QDialog::Accepted) {
    ScanCancelled();
    return;
  }
  DeviceType = scanDlg_->DeviceType;
  stDevice->setText(DeviceTypeText(DeviceType));
  const int index = scanDlg_->SelectedIndex;
  // A selection outside Found is handled like a cancel, even when the scan dialog was accepted.
  if (index < 0 || index >= scanDlg_->Found.size()) {
    ScanCancelled();
    return;
  }
  const TScanResult& r = scanDlg_->Found[index];
  scanSelected_ = true;
  // The port name and baud index are kept for btnOKClick, which uses them for single-colour
  // devices instead of the display texts.
  scanPortName_ = r.PortName;
  scanBaudIndex_ = r.BaudIndex;
  stcomPort->setText(r.PortName);
  stSerial->setText(QString::number(r.Serial));
  if (DeviceType::IsSingleColour(DeviceType)) {
    btnPowerOnOff->hide();
    stBaudrate->setText(RateText(r.BaudIndex));
    stBaudrate->show();
  } else {
    btnPowerOnOff->show();
    btnPowerOnOff->setEnabled(true);
    stBaudrate->hide();
  }
  CloseTestPort();
  cpTest->SetPort(r.PortName);
  // Only Brio types open the test port, which gives the power button a line to switch. Other types
  // leave it closed, with the scanned port set.
  if (DeviceType::IsBrio(DeviceType)) {
    try {
      cpTest->Open();
    } catch (const std::exception&) {
      // The switch stays without effect on a port that does not open.
    }
  }
  UpdateOK();
}

void TInterfaceDlg::btnPowerOnOffClick() {
  // Tag 0 means off: a click raises DTR and sets tag 1, and the next click lowers it. The tag and
  // caption flip even when no port is connected.
  const bool on = btnPowerOnOff->property("tag").toInt() == 0;
  try {
    if (cpTest->Connected()) cpTest->SetDTR(on);
  } catch (const std::exception&) {
    // A port that went away switches nothing.
  }
  btnPowerOnOff->setProperty("tag", on ? 1 : 0);
  btnPowerOnOff->setText(
      on ? ReadText(QStringLiteral("PowerOff"), QStringLiteral("Power off"), QStringLiteral("Other"))
         : ReadText(QStringLiteral("PowerOn"), QStringLiteral("Power on"), QStringLiteral("Other")));
}

void TInterfaceDlg::btnArgoRS485ConnectClick() {
  const int port = PortFromText(cbRS485Comport->currentText());
  // The address is the combo index plus one, so index 0 gives address 1. An empty baud combo
  // (index -1) is treated as index 0. Clearing the serial first keeps OK disabled while the bus is
  // queried.
  const int address = cbRS485Addr->currentIndex() + 1;
  const int baud = std::max(cbRS485Baud->currentIndex(), 0);
  stSerial->clear();
  UpdateOK();
  if (port == 0) return;
  // The bus is asked on a device thread; the dialog waits for its answer.
  rs485_ = std::make_unique<ArgoFamily>(this);
  ArgoFamily* family = rs485_.get();
  btnArgoRS485Connect->setEnabled(false);
  btnOK->setEnabled(false);
  // The serial is shared so the job on the device thread and the completion on the GUI thread see
  // the same value. It stays -1 when the port is not open, and Rs485SerialAccepted rejects that.
  auto serial = std::make_shared<std::int32_t>(-1);
  family->Open(port, baud, address, [](bool) {});
  family->PostDriverJob(
      [serial](TpyreonArgo& d) {
        if (d.PortOpen()) *serial = d.GetSerialNumber();
        // The port is closed right after the read, so the serial line is free again once the
        // serial is known.
        d.ClosePort();
      },
      [this, family, serial](bool) {
        if (rs485_.get() != family) return;
        btnArgoRS485Connect->setEnabled(true);
        if (Rs485SerialAccepted(*serial)) {
          stSerial->setText(QString::number(*serial));
          DeviceType = DeviceType::Argo;
        } else {
          stSerial->clear();
        }
        UpdateOK();
      });
}

void TInterfaceDlg::btnOKClick() {
  CloseTestPort();
  QString portText;
  int baudCode = BaudCode;
  int address = RS485Address;
  // In RS485 mode the port, address and baud come from the combos. For example, 38400 is index 2
  // and is stored as baud code 3.
  if (cbArgoRS485->isChecked()) {
    portText = cbRS485Comport->currentText();
    address = cbRS485Addr->currentText().toInt();
    baudCode = cbRS485Baud->currentIndex() + 1;
  } else {
    // A scanned single-colour device uses the port name and baud kept by btnScanClick. In every
    // other case the shown port text is used and the stored baud code is kept.
    if (DeviceType::IsSingleColour(DeviceType) && scanSelected_) {
      portText = scanPortName_;
      baudCode = scanBaudIndex_ + 1;
    } else {
      portText = stcomPort->text();
    }
    // A device the scan found answered without a bus address; an address
    // kept from an earlier bus device would leave it unreachable.
    if (scanSelected_) address = 0;
  }
  const int port = PortFromText(portText);
  // When the text names no port, the fields are left unchanged and the dialog stays open to show
  // the error.
  if (port == 0) {
    // Nothing is stored for a text that names no port.
    lblPortError->setText(
        NumberText::Format(ReadText(QStringLiteral("InvalidPort"), QStringLiteral("No serial port: \"%s\""),
                                    QStringLiteral("Messages")),
                           {portText}));
    lblPortError->show();
    return;
  }
  // This is the only place the fields change, just before accept.
  Port = port;
  BaudCode = baudCode;
  RS485Address = address;
  accept();
}
