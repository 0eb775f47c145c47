/*
 * Shows the fleet download dialog and drives one TFleetDownload run at a time. The register and
 * group lists come from the register list read from the settings file at construction. The items,
 * PLU range and option boxes start from the Download dialog's last choice. StartRun checks the
 * selection with Problem, builds the options, creates the run and fills one progress row per
 * ticked register. The run's RegisterChanged signal updates a row through ShowRegister, and
 * Finished unlocks the controls through RunFinished. While a run goes, Cancel, reject and closing
 * only cancel it; CloseWhenDone lets the dialog close once the run has ended.
 */
#include "multidownloaddlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "items/selectionchecks.h"
#include "lang/languageapplier.h"
#include "link/linkengine.h"
#include "session/fleetdownload.h"
#include "session/programstate.h"
#include "session/registercopy.h"
#include "session/transferdlgs.h"
#include "settings/inifile.h"
#include "text/helpers.h"
#include "text/operator.h"

namespace {

// The progress table's columns.
enum { ColRegister, ColProgress, ColResult, ColSent, ColRight, ColTime, ColDetail, ColCount };

// Adds an unticked checkable item. The flags leave out ItemIsSelectable, so rows can be ticked but
// are never highlighted.
QListWidgetItem *CheckItem(const QString &text, QListWidget *list) {
    auto *item = new QListWidgetItem(text, list);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(Qt::Unchecked);
    return item;
}

}  // namespace

TMultiDownloadDlg::TMultiDownloadDlg(TProgramState &state, TDownloadDlg &download,
                                     const TLinkTiming &timing, QWidget *window)
    // Not a child of the window: the window is disabled while a run goes on.
    : QDialog(nullptr), State(state), Window(window), Timing(timing) {
    setObjectName("MultiDownloadDlg");
    const TMessageTexts &t = State.Texts.MessageTexts;
    setWindowTitle(t.sMultiCaption);
    // With no parent, application modality blocks input to every other window of the program.
    setWindowModality(Qt::ApplicationModal);
    // The register list is read once here; changes made to the settings file later are not seen by
    // this dialog.
    List = TRegisterList::Read(TIniFile(State.SettingsPath()));

    RegisterList = new QListWidget(this);
    RegisterList->setObjectName("RegisterList");
    for (const TRegisterEntry &r : List.Registers)
        CheckItem(Fill(QString("%1   %2"), r.Name, r.Address), RegisterList);
    GroupList = new QListWidget(this);
    GroupList->setObjectName("GroupList");
    for (const TRegisterGroup &g : List.Groups)
        CheckItem(Fill(QString("%1   (%2)"), g.Name, g.Members.join(", ")), GroupList);
    // Ticking a group ticks (or unticks) its registers.
    connect(GroupList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // Group rows match List.Groups by index, as the loop above added them. Member names match
        // register names regardless of case, and each match takes the group's new state, so
        // unticking a group unticks its registers even when another ticked group holds them too.
        const TRegisterGroup &g = List.Groups[GroupList->row(item)];
        for (int i = 0; i < List.Registers.size(); ++i)
            for (const QString &m : g.Members)
                if (m.compare(List.Registers[i].Name, Qt::CaseInsensitive) == 0)
                    SetRegisterTicked(i, item->checkState() == Qt::Checked);
    });

    // The items as the Download dialog offers them, its last choice ticked.
    ItemList = new QListWidget(this);
    ItemList->setObjectName("ItemList");
    // Request reads the Download dialog's current ticks and range, so its last choice is what is
    // offered here.
    const TDownloadRequest last = download.Request();
    // These are the same first seven names the Download dialog shows, so row i stands for
    // DownloadItemTable[i] in Problem and StartRun.
    const QStringList names = State.Texts.DownloadItemNames.mid(0, 7);
    for (int i = 0; i < names.size(); ++i)
        CheckItem(names[i], ItemList)
            ->setCheckState(last.Items.contains(DownloadItemTable[size_t(i)].Item) ? Qt::Checked
                                                                                   : Qt::Unchecked);
    auto *range = new QGroupBox(download.PLURangeGroupBox->title(), this);
    RangeBeginEdit = new QSpinBox(range);
    RangeBeginEdit->setObjectName("RangeBeginEdit");
    RangeEndEdit = new QSpinBox(range);
    RangeEndEdit->setObjectName("RangeEndEdit");
    // Both boxes run from 1 to the model's PLU count; QSpinBox clamps a copied value that lies
    // outside that range.
    for (QSpinBox *s : {RangeBeginEdit, RangeEndEdit}) s->setRange(1, State.Model.PLUCount);
    RangeBeginEdit->setValue(download.RangeBeginEdit->value());
    RangeEndEdit->setValue(download.RangeEndEdit->value());
    auto *rangeRow = new QHBoxLayout(range);
    // The captions are taken from the Download dialog's labels by their object names Label2 and
    // Label3.
    rangeRow->addWidget(new QLabel(download.findChild<QLabel *>("Label2")->text(), range));
    rangeRow->addWidget(RangeBeginEdit);
    rangeRow->addWidget(new QLabel(download.findChild<QLabel *>("Label3")->text(), range));
    rangeRow->addWidget(RangeEndEdit);
    BackupBox = new QCheckBox(download.BackupBox->text(), this);
    BackupBox->setObjectName("BackupBox");
    BackupBox->setChecked(download.BackupBox->isChecked());
    VerifyBox = new QCheckBox(download.VerifyBox->text(), this);
    VerifyBox->setObjectName("VerifyBox");
    VerifyBox->setChecked(download.VerifyBox->isChecked());
    OnlyChangesBox = new QCheckBox(t.sSendOnlyChanges, this);
    OnlyChangesBox->setObjectName("OnlyChangesBox");
    // Sending only changes starts ticked at every opening, whatever the Download dialog's box
    // shows.
    OnlyChangesBox->setChecked(true);

    ProgressTable = new QTableWidget(0, ColCount, this);
    ProgressTable->setObjectName("ProgressTable");
    // The header captions are one shared text split on '|', one caption per column in the enum's
    // order.
    ProgressTable->setHorizontalHeaderLabels(t.sMultiColumns.split('|'));
    ProgressTable->verticalHeader()->hide();
    ProgressTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProgressTable->setSelectionMode(QAbstractItemView::NoSelection);
    ProgressTable->horizontalHeader()->setStretchLastSection(true);
    ProgressTable->setWordWrap(false);
    // ColDetail is left out because the last section stretches to fill the table.
    for (const auto &[column, width] :
         {std::pair{ColRegister, 90}, std::pair{ColProgress, 140}, std::pair{ColResult, 140},
          std::pair{ColSent, 60}, std::pair{ColRight, 100}, std::pair{ColTime, 60}})
        ProgressTable->setColumnWidth(column, width);
    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName("SummaryLabel");
    MarkFilledText(SummaryLabel);

    StartBtn = new QPushButton(t.sMultiStart, this);
    StartBtn->setObjectName("StartBtn");
    StartBtn->setDefault(true);
    // During a run the button carries the Download dialog's Cancel caption; when no run goes it
    // reads sMultiClose.
    CancelText = download.CancelBtn->text();
    CancelBtn = new QPushButton(t.sMultiClose, this);
    CancelBtn->setObjectName("CancelBtn");
    connect(StartBtn, &QPushButton::clicked, this, &TMultiDownloadDlg::StartRun);
    // The click goes to the overridden reject, so during a run it cancels instead of closing.
    connect(CancelBtn, &QPushButton::clicked, this, &TMultiDownloadDlg::reject);

    auto *registers = new QVBoxLayout;
    registers->addWidget(new QLabel(t.sMultiRegisters, this));
    registers->addWidget(RegisterList, 2);
    registers->addWidget(new QLabel(t.sMultiGroups, this));
    registers->addWidget(GroupList, 1);
    auto *items = new QVBoxLayout;
    items->addWidget(new QLabel(t.sMultiItems, this));
    items->addWidget(ItemList, 1);
    items->addWidget(range);
    items->addWidget(BackupBox);
    items->addWidget(VerifyBox);
    items->addWidget(OnlyChangesBox);
    auto *top = new QHBoxLayout;
    top->addLayout(registers, 1);
    top->addLayout(items, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SummaryLabel, 1);
    buttons->addWidget(StartBtn);
    buttons->addWidget(CancelBtn);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top, 1);
    outer->addWidget(ProgressTable, 1);
    outer->addLayout(buttons);
    resize(1000, 640);
}

TMultiDownloadDlg::~TMultiDownloadDlg() {
    // A run that still goes is cancelled and waited for.
    Fleet.reset();
    // The window is enabled again here too, in case the dialog goes away before Finished has
    // reached RunFinished.
    if (Window) Window->setEnabled(true);
}

// A row with no item is ignored.
void TMultiDownloadDlg::SetRegisterTicked(int row, bool ticked) {
    if (QListWidgetItem *i = RegisterList->item(row))
        i->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// setCheckState fires itemChanged, so ticking a group this way also ticks its registers through
// the constructor's handler.
void TMultiDownloadDlg::SetGroupTicked(int row, bool ticked) {
    if (QListWidgetItem *i = GroupList->item(row))
        i->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QList<TRegisterEntry> TMultiDownloadDlg::TickedRegisters() const {
    QList<TRegisterEntry> ticked;
    // Row i of RegisterList is List.Registers[i], in the order the constructor added them.
    for (int i = 0; i < RegisterList->count(); ++i)
        if (RegisterList->item(i)->checkState() == Qt::Checked) ticked << List.Registers[i];
    return ticked;
}

bool TMultiDownloadDlg::Running() const {
    // False before the first Start, when no run object exists yet.
    return Fleet && Fleet->Running();
}

// Checks run in this order: problems of the register list itself, an empty list, no register
// ticked, no item ticked, then the Download dialog's selection checks. The first that fails gives
// the text.
QString TMultiDownloadDlg::Problem() const {
    const TMessageTexts &t = State.Texts.MessageTexts;
    if (const QStringList problems = List.Problems(t); !problems.isEmpty())
        return problems.join('\n');
    if (List.Registers.isEmpty()) return Fill(t.sMultiNoRegisters, State.SettingsPath());
    if (TickedRegisters().isEmpty()) return t.sMultiNoneTicked;
    // Rows 0 and 1 are the PLU and department items, the two flags the selection check needs.
    bool plu = false, dept = false, any = false;
    for (int i = 0; i < ItemList->count(); ++i)
        if (ItemList->item(i)->checkState() == Qt::Checked) {
            any = true;
            plu |= i == 0;
            dept |= i == 1;
        }
    if (!any) return t.sMultiNoItems;
    // The checks the Download dialog makes before anything is sent.
    return CheckDownloadSelection(State.Tables, t, plu, dept, RangeBeginEdit->value(),
                                  RangeEndEdit->value(), State.Model.PLUCount);
}

bool TMultiDownloadDlg::StartRun() {
    if (Running()) return false;
    if (const QString why = Problem(); !why.isEmpty()) {
        SummaryLabel->setText(why);
        return false;
    }
    TRegisterDownloadOptions options;
    for (int i = 0; i < ItemList->count(); ++i)
        if (ItemList->item(i)->checkState() == Qt::Checked)
            options.Request.Items.insert(DownloadItemTable[size_t(i)].Item);
    options.Request.Range = {RangeBeginEdit->value(), RangeEndEdit->value()};
    options.ChangedOnly = OnlyChangesBox->isChecked();
    options.Backup = BackupBox->isChecked();
    options.BackupRoot = DefaultBackupRoot(State);
    options.Verify = VerifyBox->isChecked();
    // The current time in milliseconds, cut to 32 bits, seeds the run.
    options.Seed = quint32(QDateTime::currentMSecsSinceEpoch());
    const QList<TRegisterEntry> registers = TickedRegisters();

    // Running was false above, so any earlier run has ended. Destroying it also drops its signal
    // connections to this dialog.
    Fleet.reset();
    // The tables are taken now: every register gets this snapshot.
    Fleet = std::make_unique<TFleetDownload>(State, registers, options);
    Fleet->Timing = Timing;
    connect(Fleet.get(), &TFleetDownload::RegisterChanged, this, &TMultiDownloadDlg::ShowRegister);
    connect(Fleet.get(), &TFleetDownload::Finished, this, &TMultiDownloadDlg::RunFinished);

    // Setting the count to 0 first removes every old row, with its progress bar and items, before
    // the new rows are made.
    ProgressTable->setRowCount(0);
    ProgressTable->setRowCount(int(registers.size()));
    for (int i = 0; i < registers.size(); ++i) {
        auto *bar = new QProgressBar(ProgressTable);
        // A range of 0 to 1 at 0 shows an empty bar until ShowRegister learns the register's
        // total.
        bar->setRange(0, 1);
        bar->setValue(0);
        ProgressTable->setCellWidget(i, ColProgress, bar);
        for (int c = 0; c < ColCount; ++c)
            if (c != ColProgress) ProgressTable->setItem(i, c, new QTableWidgetItem);
        ProgressTable->item(i, ColRegister)->setText(registers[i].Name);
        ProgressTable->item(i, ColDetail)->setText(State.Texts.MessageTexts.sMultiWaiting);
    }
    SummaryLabel->clear();
    for (QWidget *w : std::initializer_list<QWidget *>{RegisterList, GroupList, ItemList,
                                                       RangeBeginEdit, RangeEndEdit, BackupBox,
                                                       VerifyBox, OnlyChangesBox, StartBtn})
        w->setEnabled(false);
    CancelBtn->setText(CancelText);
    // Editing stays locked while any session runs.
    if (Window) Window->setEnabled(false);
    // Start comes last, after the rows exist, so the first RegisterChanged finds its row.
    Fleet->Start();
    return true;
}

void TMultiDownloadDlg::ShowRegister(int i) {
    // Row i of the table is register i of the run, in ticked order.
    const TFleetRegister &r = Fleet->Register(i);
    auto *bar = static_cast<QProgressBar *>(ProgressTable->cellWidget(i, ColProgress));
    if (r.Phase == TFleetRegister::TPhase::Ended) {
        const QStringList row = Fleet->SummaryRow(i);
        // The result's word in the window's language.
        static const QStringList english{"ok",
                                         "failed",
                                         "not sent",
                                         "records refused",
                                         "differs after verify",
                                         "register changed",
                                         "cancelled",
                                         "not started"};
        const QStringList words = State.Texts.MessageTexts.sMultiResults.split('|');
        // SummaryRow puts the English result word in field 1. Its position in the list above picks
        // the word at the same position in the '|'-separated text, and the English word stays when
        // it is not in the list or the text is too short. Example: "cancelled" is at index 6, so
        // the seventh word is shown.
        const qsizetype w = english.indexOf(row[1]);
        ProgressTable->item(i, ColResult)->setText(w >= 0 && w < words.size() ? words[w] : row[1]);
        ProgressTable->item(i, ColSent)->setText(row[2]);
        ProgressTable->item(i, ColRight)->setText(row[3]);
        ProgressTable->item(i, ColTime)->setText(row[4]);
        ProgressTable->item(i, ColDetail)->setText(row[5]);
        ProgressTable->item(i, ColDetail)->setToolTip(row[5]);
        if (bar) {
            bar->setRange(0, 1);
            // An ended register shows a full bar only when it succeeded.
            bar->setValue(r.Succeeded() ? 1 : 0);
        }
        const QColor colour = r.Succeeded() ? QColor(0, 110, 0) : QColor(170, 0, 0);
        ProgressTable->item(i, ColResult)->setForeground(colour);
        return;
    }
    if (bar) {
        // A total of 0 or less counts as 1, so the range is never empty, and progress is capped at
        // that maximum. Example: Total 50 and Progress 60 show 50 of 50; Total 0 shows 0 of 1.
        bar->setRange(0, std::max(1, r.Total));
        bar->setValue(std::min(r.Progress, std::max(1, r.Total)));
    }
    // When a running register reports no status, the detail column keeps its last text.
    if (r.Phase == TFleetRegister::TPhase::Running && !r.Status.isEmpty())
        ProgressTable->item(i, ColDetail)->setText(r.Status);
}

void TMultiDownloadDlg::RunFinished() {
    if (Window) Window->setEnabled(true);
    // The summary gives successes out of the number of registers; the controls and the Close
    // caption come back so a new run can start.
    SummaryLabel->setText(
        Fill(State.Texts.MessageTexts.sMultiSummary, Fleet->Succeeded(), Fleet->Count()));
    for (QWidget *w : std::initializer_list<QWidget *>{RegisterList, GroupList, ItemList,
                                                       RangeBeginEdit, RangeEndEdit, BackupBox,
                                                       VerifyBox, OnlyChangesBox, StartBtn})
        w->setEnabled(true);
    CancelBtn->setText(State.Texts.MessageTexts.sMultiClose);
    // Set by CancelAndClose: that close waited for the run to end.
    if (CloseWhenDone) QDialog::reject();
}

void TMultiDownloadDlg::CancelAndClose() {
    // The flag is set first, so RunFinished closes the dialog once the cancelled run has ended.
    CloseWhenDone = true;
    if (Running())
        Fleet->Cancel();
    else
        QDialog::reject();
}

void TMultiDownloadDlg::reject() {
    // Cancel during a run cancels every session; the dialog stays until
    // they have ended and shows what each did.
    if (Running()) {
        Fleet->Cancel();
        return;
    }
    QDialog::reject();
}

void TMultiDownloadDlg::closeEvent(QCloseEvent *event) {
    // A close during a run is refused for now and turned into cancel, then close.
    if (Running()) {
        event->ignore();
        CancelAndClose();
        return;
    }
    QDialog::closeEvent(event);
}
