#include "detectportdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "link/marvoibus.h"
#include "link/portopener.h"
#include "link/serialpostinfo.h"
#include "session/programstate.h"
#include "session/transfercontext.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "text/operator.h"

TDetectPortDlg::TDetectPortDlg(TProgramState &state, IOperator *op, QWidget *parent)
    : QDialog(parent), State(state), Operator(op) {
    Build(TSerialPostInfo(state.SettingsPath()).Names());
}

TDetectPortDlg::TDetectPortDlg(TProgramState &state, IOperator *op, const QStringList &portNames,
                               QWidget *parent)
    : QDialog(parent), State(state), Operator(op) {
    Build(portNames);
}

void TDetectPortDlg::Build(const QStringList &portNames) {
    setObjectName("DetectPortDlg");
    setWindowTitle("Detect port");
    Names = portNames;
    for (const QString &name : portNames) PortList += "," + name;

    auto *grid = new QGridLayout;
    for (int i = 0; i < 10; ++i) {
        auto *label = new QLabel(QStringLiteral("COM%1 :").arg(i + 1), this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        Edits[i] = new QLineEdit(this);
        Edits[i]->setObjectName(i == 9 ? QStringLiteral("edit10")
                                       : QStringLiteral("Edit%1").arg(i + 1));
        Edits[i]->setReadOnly(true);
        label->setBuddy(Edits[i]);
        grid->addWidget(label, i % 5, (i / 5) * 2);
        grid->addWidget(Edits[i], i % 5, (i / 5) * 2 + 1);
    }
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
    all->addLayout(buttons);

    // Its own component, as designed.
    MarvoIBusComm1 = new TMarvoIBusComm(this);
    MarvoIBusComm1->setObjectName("MarvoIBusComm1");
    MarvoIBusComm1->SetBaudIndex(tbr115200);
    MarvoIBusComm1->RetryInterval = 2000;
    MarvoIBusComm1->RetryCount = 10;
}

void TDetectPortDlg::SetField(int n, const QString &text) {
    Edits[n - 1]->setText(text);
    Edits[n - 1]->repaint();
}

void TDetectPortDlg::ShowDetect() {
    for (QLineEdit *e : Edits) e->clear();
    DetectBtn->setEnabled(true);
    Closed = false;
    exec();
}

void TDetectPortDlg::DetectBtnClick() {
    DetectBtn->setEnabled(false);
    Closed = false;
    for (QLineEdit *e : Edits) {
        e->clear();
        e->repaint();
    }
    const TMessageTexts &t = State.Texts.MessageTexts;
    if (Names.isEmpty()) {
        for (int n = 1; n <= 10; ++n) SetField(n, t.sTestERROR);
        DetectBtn->setEnabled(true);
        return;
    }
    bool ok = false;
    int first = Names.first().mid(3).toInt(&ok);
    if (!ok) first = 1;

    const TPortOpener opener(State.SettingsPath(), t);
    for (int n = 1; n <= 10; ++n) {
        const QString name = QStringLiteral("COM%1").arg(n);
        // A plain search in the list text, as it always was: COM1 is also
        // "found" in a list holding only COM12, and then n < first rules it out.
        if (!PortList.contains(name) || n < first) {
            SetField(n, t.sTestERROR);
            continue;
        }
        SetField(n, t.sTest);
        bool found = false;
        const TOpenOutcome open = opener.Open(*MarvoIBusComm1, PortName(n));
        if (open.Ok) {
            found = MarvoIBusComm1->Connect(TerminalId, false) == TLinkResult::Ok;
            MarvoIBusComm1->ClosePort();
        } else if (Operator) {
            Operator->Error(open.Error);
        }
        if (found) {
            SetField(n, t.sTestOK);
            if (Operator && Operator->Question(t.sApply) == TAnswer::Yes) {
                State.PortNo = n;
                TIniFile ini(State.SettingsPath());
                if (!ini.WriteInteger(appkeys::Comm, appkeys::Port, n))
                    Operator->Error(t.sSettingsNotSaved.arg(ini.FileName(), ini.LastError()));
            }
            break;
        }
        if (Closed) break;
        SetField(n, t.sTestERROR);
    }
    DetectBtn->setEnabled(true);
}

void TDetectPortDlg::CloseBtnClick() {
    Closed = true;
    MarvoIBusComm1->Abort();
    QDialog::reject();
}

void TDetectPortDlg::reject() {
    CloseBtnClick();
}
