/*
 * Shows the progress of one transfer and asks the operator its questions. Showing the window
 * disables the main window and resets the counts and the bar. Hiding it gives the main window
 * back, unless a session holds it with HoldMainWindow. State goes from Running to ErrorShown when
 * an error line swaps Cancel for OK, and to Closed when the operator presses either button.
 * WaitForOperator turns a local event loop until that happens. The message boxes open over
 * whatever window is active.
 */
#include "progressform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "lang/languageapplier.h"

// With no parent the dialog is a top-level window, so disabling the main window does not disable
// it too.
TProgressForm::TProgressForm(QWidget *mainWindow)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      MainWindow(mainWindow) {
    setObjectName("ProgressForm");
    // It does not block input by being modal; showEvent disables the main window instead, which
    // leaves this window usable.
    setModal(false);
    auto *grid = new QGridLayout;
    auto caption = [this](const char *name, const char *text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName("StatusLabel");
    StatusLabel->setMinimumWidth(260);
    CurLabel = new QLabel("0", this);
    CurLabel->setObjectName("CurLabel");
    TotalLabel = new QLabel("0", this);
    TotalLabel->setObjectName("TotalLabel");
    grid->addWidget(caption("Label1", "Status:"), 0, 0);
    grid->addWidget(StatusLabel, 0, 1);
    grid->addWidget(caption("Label2", "Current package:"), 1, 0);
    grid->addWidget(CurLabel, 1, 1);
    // A range of 0 to 0 would turn the bar into a busy indicator. With n = 0 the range becomes 0
    // to 1 at value 0, so the bar shows empty instead.
    grid->addWidget(caption("Label3", "Total Packages:"), 2, 0);
    grid->addWidget(TotalLabel, 2, 1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setTextVisible(false);
    grid->addWidget(ProgressBar1, 3, 0, 1, 2);

    // OK and Cancel share one place: an error line swaps Cancel for OK.
    OKBtn = new QPushButton("&OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->hide();
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch();
    grid->addLayout(buttons, 4, 0, 1, 2);
    setLayout(grid);
    // The caption and these lines follow the transfer.
    for (QObject *o : {static_cast<QObject *>(this), static_cast<QObject *>(StatusLabel),
                       static_cast<QObject *>(CurLabel), static_cast<QObject *>(TotalLabel)})
        MarkFilledText(o);
    connect(OKBtn, &QPushButton::clicked, this, &TProgressForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TProgressForm::CancelBtnClick);
}

void TProgressForm::ShowProgress() {
    adjustSize();
    // Centred on the primary screen's free area; with no screen it shows where it last was.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
}

void TProgressForm::showEvent(QShowEvent *event) {
    // Each show starts a fresh transfer at 0 of 0 and Running, even when the last one ended
    // Closed.
    if (MainWindow) MainWindow->setEnabled(false);
    SetTotal(0);
    SetProgress(0);
    State = TProgressState::Running;
    QDialog::showEvent(event);
}

void TProgressForm::FormClose() {
    hide();
    // While held, the main window stays disabled here; HoldMainWindow(false) enables it later.
    if (MainWindow && !MainWindowHeld) MainWindow->setEnabled(true);
}

void TProgressForm::HoldMainWindow(bool hold) {
    MainWindowHeld = hold;
    // If the window still shows, FormClose enables the main window when it hides.
    if (!hold && MainWindow && !isVisible()) MainWindow->setEnabled(true);
}

void TProgressForm::CloseProgress() {
    FormClose();
}

void TProgressForm::keyPressEvent(QKeyEvent *event) {
    if (event->key() != Qt::Key_Escape) return QDialog::keyPressEvent(event);
    CloseAsOperator();
}

void TProgressForm::closeEvent(QCloseEvent *event) {
    // Hiding the window alone would leave the transfer running and the main
    // window disabled.
    if (isVisible()) CloseAsOperator();
    // CloseAsOperator has already hidden the window, so accepting the close only confirms it.
    event->accept();
}

void TProgressForm::CloseAsOperator() {
    // The visible button tells the state: Cancel while running, OK while an error line waits.
    if (CancelBtn->isVisible())
        CancelBtnClick();
    else
        OKBtnClick();
}

void TProgressForm::ShowStatus(bool error, const QString &text) {
    // Once the operator has closed the window, later status lines are dropped until the next show
    // resets the state.
    if (State == TProgressState::Closed) return;
    StatusLabel->setText(text);
    setWindowTitle(text);
    if (!error) {
        StatusLabel->setStyleSheet(QString());
        OKBtn->hide();
        CancelBtn->show();
        State = TProgressState::Running;
    } else {
        QApplication::beep();
        StatusLabel->setStyleSheet("color: red");
        CancelBtn->hide();
        OKBtn->show();
        OKBtn->setFocus();
        State = TProgressState::ErrorShown;
    }
    // Paints at once, so the line shows even before control gets back to the event loop.
    StatusLabel->repaint();
}

void TProgressForm::SetTotal(int n) {
    CurLabel->setText("0");
    TotalLabel->setText(n > 0 ? QString::number(n) : "0");
    ProgressBar1->setRange(0, n > 0 ? n : 1);
    ProgressBar1->setValue(0);
}

void TProgressForm::SetProgress(int i) {
    CurLabel->setText(QString::number(i));
    ProgressBar1->setValue(i);
}

void TProgressForm::WaitForOperator() {
    // Returns at once if the operator has already closed the window; otherwise it checks every 20
    // ms whether the state is Closed or the window is hidden.
    if (State == TProgressState::Closed) return;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (State == TProgressState::Closed || !isVisible()) loop.quit();
    });
    poll.start(20);
    loop.exec();
    // Set here too, because hiding the window by other means ends the wait without setting the
    // state.
    State = TProgressState::Closed;
}

void TProgressForm::OKBtnClick() {
    FormClose();
    State = TProgressState::Closed;
}

void TProgressForm::CancelBtnClick() {
    Cancel();
    FormClose();
    State = TProgressState::Closed;
}

void TProgressForm::Information(const QString &text) {
    QMessageBox::information(QApplication::activeWindow(), QString(), text);
}

void TProgressForm::Error(const QString &text) {
    QMessageBox::critical(QApplication::activeWindow(), QString(), text);
}

TAnswer TProgressForm::Question(const QString &text, bool withCancel) {
    auto buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) buttons |= QMessageBox::Cancel;
    switch (QMessageBox::question(QApplication::activeWindow(), QString(), text, buttons)) {
        case QMessageBox::Yes:
            return TAnswer::Yes;
        case QMessageBox::No:
            return TAnswer::No;
        // Any other result, such as the Cancel button, counts as Cancel.
        default:
            return TAnswer::Cancel;
    }
}

bool TProgressForm::Confirm(const QString &text) {
    QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setObjectName("ConfirmBox");
    // No is both the default and the escape button, so only a click on Yes confirms.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TProgressForm::Beep() {
    QApplication::beep();
}
