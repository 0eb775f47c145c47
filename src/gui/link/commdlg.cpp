/*
 * Edits the COM port, the baud rate and the device behind each COM number, stored in the [Comm]
 * section of the settings file. Load reads the settings into the program state and into two arrays
 * indexed by COM number: Mapped as stored, Chosen as edited. PortChanged saves the field into
 * Chosen for the port being left and shows the new port's device. Store saves the field of the
 * shown port, writes port and baud, and writes only those COM devices whose Chosen differs from
 * Mapped. Execute runs Load, the modal dialog and Store in that order.
 */
#include "commdlg.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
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
#include <QVBoxLayout>

#include "lang/languageapplier.h"
#include "link/portmap.h"
#include "link/tcpcomm.h"
#include "session/programstate.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "text/helpers.h"

namespace {

// The device list of DeviceCB: the list shows path and description, the field
// takes the path (an editable combo box puts an item's edit text there).
class TDeviceListModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;
    void SetDevices(const QList<TSerialDevice> &devices) {
        beginResetModel();
        Devices = devices;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : int(Devices.size());
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= Devices.size()) return {};
        const TSerialDevice &d = Devices[index.row()];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::ToolTipRole:
                return DeviceDisplayText(d);
            // The edit role gives the path, so choosing an entry puts only the path in the
            // editable field.
            case Qt::EditRole:
                return d.Path;
            default:
                return {};
        }
    }

  private:
    QList<TSerialDevice> Devices;
};

QGroupBox *RadioGroup(QWidget *parent, const char *name, const QString &title,
                      const QStringList &items, int columns, QButtonGroup *buttons) {
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto *grid = new QGridLayout(box);
    // Rows is the item count divided by the columns, rounded up, and buttons fill column by
    // column: five baud rates in two columns give three rows, 9600 to 38400 in the first column
    // and 57600 and 115200 in the second.
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], box);
        r->setObjectName(Fill(QString("%1%2"), name, i));
        grid->addWidget(r, i % rows, i / rows);
        // Button ids are the item indexes, so a baud index from the settings selects the button
        // with that id.
        buttons->addButton(r, i);
    }
    // The first button starts checked until Load sets the stored choice.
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
    // Parity and stop bits are shown but cannot be changed.
    ParityRG->setEnabled(false);
    StopBitsRG =
        RadioGroup(this, "StopBitsRG", "&StopBits", {"1", "1.5", "2"}, 3, new QButtonGroup(this));
    StopBitsRG->setEnabled(false);

    PortCB = new QComboBox(this);
    PortCB->setObjectName("PortCB");
    PortCB->addItem("None");
    // Combo index n is COM n; index 0 is "None".
    for (int n = 1; n <= MappedComCount; ++n) PortCB->addItem(QStringLiteral("COM%1").arg(n));
    auto *portLabel = new QLabel("P&ort:", this);
    portLabel->setObjectName("PortLabel");
    portLabel->setBuddy(PortCB);

    DeviceCB = new QComboBox(this);
    DeviceCB->setObjectName("DeviceCB");
    DeviceCB->setEditable(true);
    // Typed text is not added to the list of devices.
    DeviceCB->setInsertPolicy(QComboBox::NoInsert);
    DeviceCB->setMinimumContentsLength(48);
    DeviceCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DeviceCB->setModel(new TDeviceListModel(DeviceCB));
    DeviceCB->view()->setTextElideMode(Qt::ElideMiddle);
    DeviceCB->setToolTip(
        "The device this COM number stands for on this computer. Choose one "
        "the system found, or type a path, or tcp://HOST:PORT for a register "
        "behind a serial device server.");
    // The language file does not replace the device entries; only this control's hint.
    MarkFilledText(DeviceCB);  // the devices of this computer
    DeviceLabel = new QLabel("&Device:", this);
    DeviceLabel->setObjectName("DeviceLabel");
    DeviceLabel->setBuddy(DeviceCB);
    DeviceInfo = new QLabel(this);
    DeviceInfo->setObjectName("DeviceInfo");
    DeviceInfo->setWordWrap(true);
    DeviceInfo->setEnabled(false);  // shown greyed: a remark, not a control
    // DeviceInfo follows both typing and choosing from the list.
    connect(DeviceCB, &QComboBox::editTextChanged, this, &TCommDlg::DeviceChanged);

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the items are added, so the index change caused by filling the list does not
    // call PortChanged during construction.
    connect(PortCB, &QComboBox::currentIndexChanged, this, &TCommDlg::PortChanged);

    auto *ports = new QGridLayout;
    ports->addWidget(portLabel, 0, 0);
    ports->addWidget(PortCB, 0, 1);
    ports->addWidget(DeviceLabel, 1, 0);
    ports->addWidget(DeviceCB, 1, 1);
    ports->addWidget(DeviceInfo, 2, 1);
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

    // The devices found on this computer are offered at first; SetDevices can replace them later.
    SetDevices(ListSerialDevices());
}

void TCommDlg::DeviceChanged(const QString &text) {
    const QString path = text.trimmed();
    QString info;
    // A device found in the list below replaces this remark with its own description.
    if (IsTcpAddress(path)) info = State.Texts.MessageTexts.sTcpDeviceInfo;
    for (const TDevice &d : Devices)
        if (d.Path == path) {
            QStringList parts;
            if (!d.Description.isEmpty()) parts << d.Description;
            // The tty is added only when the path differs from it, as with a by-id link.
            if (d.Tty != d.Path) parts << d.Tty;
            info = parts.join(", ");
        }
    DeviceInfo->setText(info);
}

void TCommDlg::SetDevices(const QList<TDevice> &devices) {
    Devices = devices;
    // The field's text is kept across the model reset and restored below.
    const QString text = DeviceCB->currentText();
    static_cast<TDeviceListModel *>(DeviceCB->model())->SetDevices(devices);
    // The popup is as wide as its longest line, the field stays as it is.
    int width = 0;
    for (const TDevice &d : devices)
        width = std::max(width, DeviceCB->fontMetrics().horizontalAdvance(DeviceDisplayText(d)));
    // Example: a longest entry 700 pixels wide gives a popup at least 732 wide; the minimum is
    // capped at 900.
    DeviceCB->view()->setMinimumWidth(std::min(width + 32, 900));
    DeviceCB->setEditText(text);
}

void TCommDlg::Load() {
    const QString path = State.SettingsPath();
    const TIniFile ini(path);
    // Without stored values the port is 1 and the baud index 0.
    State.PortNo = ini.ReadInteger(appkeys::Comm, appkeys::Port, 1);
    State.BaudIndex = ini.ReadInteger(appkeys::Comm, appkeys::BaudRate, 0);
    // Both arrays start equal, so a COM number the operator does not touch is not written back.
    for (int n = 1; n <= MappedComCount; ++n) Mapped[n] = Chosen[n] = ComDevice(n, path);

    // A value outside the lists selects nothing and is kept unless changed.
    BaudButtons->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is turned
    // off while all buttons are cleared.
    for (QAbstractButton *b : BaudButtons->buttons()) b->setChecked(false);
    BaudButtons->setExclusive(true);
    // An id outside 0 to 4 has no button and leaves none checked; Store then keeps the stored baud
    // index because checkedId is -1.
    if (QAbstractButton *b = BaudButtons->button(State.BaudIndex)) b->setChecked(true);
    // With no port marked as shown, the call below does not copy the field's old text over the
    // Chosen entry that was just loaded.
    ShownPort = -1;
    // A stored port outside 0 to MappedComCount selects no item; Store then keeps State.PortNo.
    PortCB->setCurrentIndex(State.PortNo >= 0 && State.PortNo <= MappedComCount ? State.PortNo
                                                                                : -1);
    // Called directly because setCurrentIndex emits no signal when the index stays the same, and
    // the field must still show the device.
    PortChanged(PortCB->currentIndex());
}

void TCommDlg::PortChanged(int index) {
    // The field's text belongs to the port being left; it is saved before the new port's device is
    // shown.
    if (ShownPort >= 1) Chosen[ShownPort] = DeviceCB->currentText().trimmed();
    ShownPort = index;
    // "None" (index 0) and no selection (-1) disable the field and leave it empty.
    const bool com = index >= 1 && index <= MappedComCount;
    DeviceCB->setEnabled(com);
    DeviceLabel->setEnabled(com);
    DeviceCB->setEditText(com ? Chosen[index] : QString());
}

bool TCommDlg::Store() {
    // The shown port's field is saved here, as PortChanged saves it only when the port changes.
    if (ShownPort >= 1) Chosen[ShownPort] = DeviceCB->currentText().trimmed();
    if (PortCB->currentIndex() >= 0) State.PortNo = PortCB->currentIndex();
    if (BaudButtons->checkedId() >= 0) State.BaudIndex = BaudButtons->checkedId();
    TIniFile ini(State.SettingsPath());
    {
        TIniFile::Batch batch(ini);
        ini.WriteInteger(appkeys::Comm, appkeys::Port, State.PortNo);
        ini.WriteInteger(appkeys::Comm, appkeys::BaudRate, State.BaudIndex);
        for (int n = 1; n <= MappedComCount; ++n) {
            // An unchanged COM number leaves its settings entry as it is.
            if (Chosen[n] == Mapped[n]) continue;
            // An emptied field goes back to the built-in port of that number.
            if (Chosen[n].isEmpty() || (Chosen[n] == DefaultComDevice(n)))
                ini.DeleteKey(appkeys::Comm, linkkeys::ComKey(n));
            else
                ini.WriteString(appkeys::Comm, linkkeys::ComKey(n), Chosen[n]);
        }
        ini.Save();
    }
    // On a write error the message names the file and the error; the program state already holds
    // the choice.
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
    // A failed write is reported, but the dialog was still confirmed, so the result stays true.
    if (!Store()) QMessageBox::critical(this, QString(), StoreError);
    return true;
}
