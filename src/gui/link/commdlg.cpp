#include "commdlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

#include "lang/languageapplier.h"
#include "link/portmap.h"
#include "session/programstate.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"

namespace {

QGroupBox *RadioGroup(QWidget *parent, const char *name, const QString &title,
                      const QStringList &items, int columns, QButtonGroup *buttons) {
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto *grid = new QGridLayout(box);
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], box);
        r->setObjectName(QString("%1%2").arg(name).arg(i));
        grid->addWidget(r, i % rows, i / rows);
        buttons->addButton(r, i);
    }
    buttons->button(0)->setChecked(true);
    return box;
}

}  // namespace

TCommDlg::TCommDlg(TProgramState &state, QWidget *parent) : QDialog(parent), State(state) {
    setObjectName("CommDlg");
    setWindowTitle("Communication setting");

    BaudButtons = new QButtonGroup(this);
    BaudRateRG = RadioGroup(this, "BaudRateRG", "&Baud rate",
                            {"9600", "19200", "38400", "57600", "115200"}, 2, BaudButtons);
    ParityRG = RadioGroup(this, "ParityRG", "&Parity", {"None", "Odd", "Even", "Mark", "Space"}, 1,
                          new QButtonGroup(this));
    ParityRG->setEnabled(false);
    StopBitsRG =
        RadioGroup(this, "StopBitsRG", "&StopBits", {"1", "1.5", "2"}, 3, new QButtonGroup(this));
    StopBitsRG->setEnabled(false);

    PortCB = new QComboBox(this);
    PortCB->setObjectName("PortCB");
    PortCB->addItem("None");
    for (int n = 1; n <= MappedComCount; ++n) PortCB->addItem(QStringLiteral("COM%1").arg(n));
    auto *portLabel = new QLabel("P&ort:", this);
    portLabel->setObjectName("PortLabel");
    portLabel->setBuddy(PortCB);

    DeviceCB = new QComboBox(this);
    DeviceCB->setObjectName("DeviceCB");
    DeviceCB->setEditable(true);
    DeviceCB->setInsertPolicy(QComboBox::NoInsert);
    // Wide enough for a device path such as /dev/serial/by-id/usb-FTDI_...
    DeviceCB->setMinimumContentsLength(64);
    DeviceCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DeviceCB->setToolTip(
        "The device this COM number stands for on this computer. Choose one "
        "the system found, or type a path.");
    MarkFilledText(DeviceCB);  // the devices of this computer
    DeviceLabel = new QLabel("&Device:", this);
    DeviceLabel->setObjectName("DeviceLabel");
    DeviceLabel->setBuddy(DeviceCB);

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PortCB, &QComboBox::currentIndexChanged, this, &TCommDlg::PortChanged);

    auto *ports = new QGridLayout;
    ports->addWidget(portLabel, 0, 0);
    ports->addWidget(PortCB, 0, 1);
    ports->addWidget(DeviceLabel, 1, 0);
    ports->addWidget(DeviceCB, 1, 1);
    auto *left = new QVBoxLayout;
    left->addLayout(ports);
    left->addWidget(BaudRateRG);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(ParityRG);
    right->addWidget(StopBitsRG);
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);

    SetDevices(SystemDevices());
}

QList<TCommDlg::TDevice> TCommDlg::SystemDevices() {
    QList<TDevice> out;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        QString what = info.description();
        if (!info.manufacturer().isEmpty())
            what += (what.isEmpty() ? "" : ", ") + info.manufacturer();
        out.append({info.systemLocation(), what});
    }
    return out;
}

void TCommDlg::SetDevices(const QList<TDevice> &devices) {
    const QString text = DeviceCB->currentText();
    DeviceCB->clear();
    for (const TDevice &d : devices) {
        DeviceCB->addItem(d.first);
        if (!d.second.isEmpty())
            DeviceCB->setItemData(DeviceCB->count() - 1, d.second, Qt::ToolTipRole);
    }
    DeviceCB->setEditText(text);
}

void TCommDlg::Load() {
    const QString path = State.SettingsPath();
    const TIniFile ini(path);
    State.PortNo = ini.ReadInteger(appkeys::Comm, appkeys::Port, 1);
    State.BaudIndex = ini.ReadInteger(appkeys::Comm, appkeys::BaudRate, 0);
    for (int n = 1; n <= MappedComCount; ++n) Mapped[n] = Chosen[n] = ComDevice(n, path);

    // A value outside the lists selects nothing and is kept unless changed.
    BaudButtons->setExclusive(false);
    for (QAbstractButton *b : BaudButtons->buttons()) b->setChecked(false);
    BaudButtons->setExclusive(true);
    if (QAbstractButton *b = BaudButtons->button(State.BaudIndex)) b->setChecked(true);
    ShownPort = -1;
    PortCB->setCurrentIndex(State.PortNo >= 0 && State.PortNo <= MappedComCount ? State.PortNo
                                                                                : -1);
    PortChanged(PortCB->currentIndex());
}

void TCommDlg::PortChanged(int index) {
    if (ShownPort >= 1) Chosen[ShownPort] = DeviceCB->currentText().trimmed();
    ShownPort = index;
    const bool com = index >= 1 && index <= MappedComCount;
    DeviceCB->setEnabled(com);
    DeviceLabel->setEnabled(com);
    DeviceCB->setEditText(com ? Chosen[index] : QString());
}

bool TCommDlg::Store() {
    if (ShownPort >= 1) Chosen[ShownPort] = DeviceCB->currentText().trimmed();
    if (PortCB->currentIndex() >= 0) State.PortNo = PortCB->currentIndex();
    if (BaudButtons->checkedId() >= 0) State.BaudIndex = BaudButtons->checkedId();
    TIniFile ini(State.SettingsPath());
    {
        TIniFile::Batch batch(ini);
        ini.WriteInteger(appkeys::Comm, appkeys::Port, State.PortNo);
        ini.WriteInteger(appkeys::Comm, appkeys::BaudRate, State.BaudIndex);
        for (int n = 1; n <= MappedComCount; ++n) {
            if (Chosen[n] == Mapped[n]) continue;
            // An emptied field goes back to the built-in port of that number.
            if (Chosen[n].isEmpty() || (Chosen[n] == DefaultComDevice(n)))
                ini.DeleteKey(appkeys::Comm, linkkeys::ComKey(n));
            else
                ini.WriteString(appkeys::Comm, linkkeys::ComKey(n), Chosen[n]);
        }
        ini.Save();
    }
    if (!ini.LastError().isEmpty()) {
        StoreError =
            State.Texts.MessageTexts.sSettingsNotSaved.arg(ini.FileName(), ini.LastError());
        return false;
    }
    StoreError.clear();
    return true;
}

bool TCommDlg::Execute() {
    Load();
    if (exec() != QDialog::Accepted) return false;
    if (!Store()) QMessageBox::critical(this, QString(), StoreError);
    return true;
}
