/*
 * Looks for a register on each COM number and then on the other serial devices of this computer.
 * Build lays out ten read-only fields for COM1 to COM10, a list of the other devices and the probe
 * link. DetectBtnClick asks PlanDetection which COM numbers to try and which devices are the
 * others, probes them in that order through Try, and stops at the first register found or once
 * Close is pressed. Try opens the port and connects in a worker thread, and Offer asks the
 * operator whether to use the port found and stores it.
 */
#include "detectportdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "link/linkengine.h"
#include "link/portdetect.h"
#include "link/portmap.h"
#include "link/portopener.h"
#include "link/serialpostinfo.h"
#include "session/programstate.h"
#include "session/sessionworker.h"
#include "session/transfercontext.h"
#include "text/helpers.h"
#include "text/operator.h"

TDetectPortDlg::TDetectPortDlg(TProgramState &state, IOperator *op, QWidget *parent)
    : QDialog(parent), State(state), Operator(op), Devices(ListSerialDevices()) {
    // The port names come from the settings file; the second constructor takes names and devices
    // from its caller instead.
    Build(TSerialPostInfo(state.SettingsPath()).Names());
}

TDetectPortDlg::TDetectPortDlg(TProgramState &state, IOperator *op, const QStringList &portNames,
                               const QList<TSerialDevice> &devices, QWidget *parent)
    : QDialog(parent), State(state), Operator(op), Devices(devices) {
    Build(portNames);
}

void TDetectPortDlg::Build(const QStringList &portNames) {
    setObjectName("DetectPortDlg");
    setWindowTitle("Detect port");
    Names = portNames;
    // Each name is added with a leading comma: names "A" and "B" give ",A,B".
    for (const QString &name : portNames) PortList += "," + name;

    auto *grid = new QGridLayout;
    for (int i = 0; i < 10; ++i) {
        auto *label = new QLabel(QStringLiteral("COM%1 :").arg(i + 1), this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        Edits[i] = new QLineEdit(this);
        // The object names, which are the keys the language file uses, are Edit1 to Edit9 and then
        // edit10.
        Edits[i]->setObjectName(i == 9 ? QStringLiteral("edit10")
                                       : QStringLiteral("Edit%1").arg(i + 1));
        Edits[i]->setReadOnly(true);
        label->setBuddy(Edits[i]);
        // COM1 to COM5 fill columns 0 and 1 and COM6 to COM10 columns 2 and 3; COM8 (i = 7) goes
        // to row 2, columns 2 and 3.
        grid->addWidget(label, i % 5, (i / 5) * 2);
        grid->addWidget(Edits[i], i % 5, (i / 5) * 2 + 1);
    }
    OtherList = new QTreeWidget(this);
    OtherList->setObjectName("OtherList");
    OtherList->setColumnCount(2);
    OtherList->setHeaderLabels({"Other serial devices", ""});
    OtherList->setRootIsDecorated(false);
    OtherList->setSelectionMode(QAbstractItemView::NoSelection);
    OtherList->setFocusPolicy(Qt::NoFocus);
    OtherList->header()->setStretchLastSection(false);
    OtherList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    OtherList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    OtherList->setMinimumWidth(520);
    OtherList->setMaximumHeight(140);
    DetectBtn = new QPushButton("&Detect", this);
    DetectBtn->setObjectName("DetectBtn");
    CloseBtn = new QPushButton("&Close", this);
    CloseBtn->setObjectName("CloseBtn");
    connect(DetectBtn, &QPushButton::clicked, this, &TDetectPortDlg::DetectBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TDetectPortDlg::CloseBtnClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(DetectBtn);
    buttons->addWidget(CloseBtn);
    auto *all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addWidget(OtherList);
    all->addLayout(buttons);

    // Its own component, as designed; without a parent, as it moves into the
    // worker thread of each probe.
    ProbeOwner = std::make_unique<TLinkEngine>();
    // ProbeOwner owns the engine; ProbeLink is the pointer the probes use.
    ProbeLink = ProbeOwner.get();
    ProbeLink->setObjectName("MarvoIBusComm1");
    // Probes always run at 115200 baud, whatever the settings hold.
    ProbeLink->SetBaudIndex(Baud115200);
    ProbeLink->RetryInterval = 2000;
    ProbeLink->RetryCount = 10;

    // The other devices are listed as soon as the dialog is built, before any detection.
    ShowOthers(PlanDetection(Names, State.SettingsPath(), Devices).Others);
}

void TDetectPortDlg::SetField(int n, const QString &text) {
    Edits[n - 1]->setText(text);
    // repaint paints at once rather than on a later update, so the new text shows before the probe
    // starts.
    Edits[n - 1]->repaint();
}

void TDetectPortDlg::SetOther(int row, const QString &text) {
    // A row the list does not have is ignored.
    if (QTreeWidgetItem *item = OtherList->topLevelItem(row)) {
        item->setText(1, text);
        OtherList->viewport()->repaint();
    }
}

void TDetectPortDlg::ShowOthers(const QList<TSerialDevice> &others) {
    OtherList->clear();
    for (const TSerialDevice &d : others) {
        auto *item = new QTreeWidgetItem(OtherList, {DeviceDisplayText(d), QString()});
        item->setData(0, Qt::UserRole, d.Path);
        item->setToolTip(0, DeviceDisplayText(d));
    }
    // The list is hidden when no other device exists.
    OtherList->setVisible(!others.isEmpty());
}

void TDetectPortDlg::ShowDetect() {
    for (QLineEdit *e : Edits) e->clear();
    ShowOthers(PlanDetection(Names, State.SettingsPath(), Devices).Others);
    DetectBtn->setEnabled(true);
    // Each showing starts with cleared fields, a fresh list of other devices and Close not yet
    // pressed.
    Closed = false;
    exec();
}

TDetectPortDlg::~TDetectPortDlg() = default;

bool TDetectPortDlg::Try(const QString &portName) {
    // The probe talks to the port from a worker thread, as every session
    // does; the dialog keeps painting, and Close reaches the probe at once.
    const TPortOpener opener(State.SettingsPath(), State.Texts.MessageTexts);
    TOpenOutcome open;
    bool found = false;
    TSilentOperator none;  // the probe has no one to tell when the dialog has none
    // Without an operator the probe gets a silent one.
    RunSessionInWorker(State, *ProbeLink, Operator ? *Operator : none,
                       [&](TProgramState &, TLinkEngine &link, IOperator &) {
                           open = opener.Open(link, portName);
                           // No disconnect: the register is only asked
                           // whether it is there.
                           if (open.Ok) {
                               // A register counts as found only when Connect returns Ok; a port
                               // that opened is closed again either way.
                               found = link.Connect(TerminalId, false) == TLinkResult::Ok;
                               link.ClosePort();
                           }
                           return TSessionResult{};
                       });
    // Only a failure to open is reported; a port that opens but gets no answer is simply not
    // found.
    if (!open.Ok && Operator) Operator->Error(open.Error);
    return found;
}

void TDetectPortDlg::Offer(int n, const QString &device, const QString &what) {
    // The system's question, and under it the device it is about.
    if (!Operator || Operator->Question(State.Texts.MessageTexts.sApplyFoundPort + "\n\n" + what) !=
                         TAnswer::Yes)
        return;
    // The program state takes the port even when it cannot be saved.
    State.PortNo = n;
    QString why;
    if (!StoreDetectedPort(State.SettingsPath(), n, device, &why))
        Operator->Error(State.Texts.MessageTexts.sPortNotSaved.arg(State.SettingsPath(), why));
}

void TDetectPortDlg::DetectBtnClick() {
    DetectBtn->setEnabled(false);
    Closed = false;
    for (QLineEdit *e : Edits) {
        e->clear();
        e->repaint();
    }
    const TMessageTexts &t = State.Texts.MessageTexts;
    const TDetectPlan plan = PlanDetection(Names, State.SettingsPath(), Devices);
    ShowOthers(plan.Others);

    bool found = false;
    // The loop ends after the first register found or once Close is pressed.
    for (int n = 1; n <= DetectComCount && !found && !Closed; ++n) {
        // A COM number the plan leaves out is marked as having no register without being probed.
        if (!plan.TryCom[size_t(n)]) {
            SetField(n, t.sNoRegisterFound);
            continue;
        }
        SetField(n, t.sTesting);
        found = Try(PortName(n));
        if (found) {
            SetField(n, t.sRegisterFound);
            const QString device = ComDevice(n, State.SettingsPath());
            Offer(n, QString(), Fill(QStringLiteral("COM%1: %2"), n, device));
        } else if (!Closed) {
            SetField(n, t.sNoRegisterFound);
        }
    }
    // Other devices are probed only when no COM number had a register.
    for (int i = 0; i < plan.Others.size() && !found && !Closed; ++i) {
        const TSerialDevice &d = plan.Others[i];
        SetOther(i, t.sTesting);
        found = Try(d.Path);
        if (found) {
            SetOther(i, t.sRegisterFound);
            // A device without a COM number gets one, so that the settings
            // dialog shows it and sessions open it as that number.
            const int n = ComNumberForDevice(d.Path, State.SettingsPath(), Names, State.PortNo);
            // The question shows the device and the COM number it would become.
            Offer(n, d.Path, DeviceDisplayText(d) + '\n' + t.sAsComNumber.arg(n));
        } else if (!Closed) {
            SetOther(i, t.sNoRegisterFound);
        }
    }
    // Re-enabled even after Close, ready for the next showing.
    DetectBtn->setEnabled(true);
}

void TDetectPortDlg::CloseBtnClick() {
    // Closed is set first so both loops stop once the current probe returns; Abort interrupts that
    // probe.
    Closed = true;
    ProbeLink->Abort();
    QDialog::reject();
}

void TDetectPortDlg::reject() {
    // Escape and the window's close button take the same path, so they also abort a running probe.
    CloseBtnClick();
}
