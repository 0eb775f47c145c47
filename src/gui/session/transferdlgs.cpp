/*
 * Provides the shared base of the upload and download dialogs and the two dialogs built on it.
 * TTransferDlg builds a checkable item list, a PLU range and OK/Cancel. Prepare fills the list
 * before each showing, and accept asks the subclass's FormCloseQuery for a reason to refuse, shows
 * it through the operator messages and keeps the dialog open. TDownloadDlg adds backup and verify
 * boxes, a warning about empty PLU rows in the range and a summary of known changes, refreshed
 * whenever a tick or the range changes. TUploadDlg adds verify and greys out items the model
 * lacks. Request maps row i of the list to entry i of the matching item table.
 */
#include "transferdlgs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "items/selectionchecks.h"
#include "lang/languageapplier.h"
#include "session/changeddownload.h"
#include "session/programstate.h"
#include "session/registercopy.h"
#include "session/sessions.h"
#include "text/helpers.h"
#include "text/operator.h"

TTransferDlg::TTransferDlg(TProgramState &state, IOperator *messages, const QString &caption,
                           QWidget *parent)
    : QDialog(parent), Messages(messages), State(state) {
    setWindowTitle(caption);
    ItemCheckList = new QListWidget(this);
    ItemCheckList->setObjectName("CheckListBox1");
    PLURangeGroupBox = new QGroupBox("PLU range", this);
    PLURangeGroupBox->setObjectName("PLURangeGroupBox");
    RangeBeginEdit = new QSpinBox(PLURangeGroupBox);
    RangeBeginEdit->setObjectName("RangeBeginEdit");
    RangeEndEdit = new QSpinBox(PLURangeGroupBox);
    RangeEndEdit->setObjectName("RangeEndEdit");
    // This range holds only until Prepare sets the maximum to the model's PLU count before each
    // showing.
    for (QSpinBox *s : {RangeBeginEdit, RangeEndEdit}) s->setRange(1, 10000);
    RangeBeginEdit->setValue(1);
    RangeEndEdit->setValue(10);
    auto *range = new QGridLayout(PLURangeGroupBox);
    const auto label = [this](const char *name, const char *text) {
        auto *l = new QLabel(text, PLURangeGroupBox);
        l->setObjectName(name);
        return l;
    };
    range->addWidget(label("Label1", "PLU No."), 0, 0, 1, 2);
    range->addWidget(label("Label2", "From:"), 1, 0);
    range->addWidget(RangeBeginEdit, 1, 1);
    range->addWidget(label("Label3", "To:"), 2, 0);
    range->addWidget(RangeEndEdit, 2, 1);

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    // OK goes through the overridden accept, so FormCloseQuery can refuse it.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(PLURangeGroupBox);
    side->addStretch();
    side->addWidget(OKBtn);
    side->addWidget(CancelBtn);
    // Subclasses take this box layout from layout() and move ItemCheckList out of it into a column
    // of their own.
    auto *row = new QHBoxLayout(this);
    row->addWidget(ItemCheckList, 1);
    row->addLayout(side);
}

// Clearing rebuilds every item unticked, so earlier ticks do not carry over. Lowering the maximum
// also clamps a range value above it.
void TTransferDlg::Prepare(const QStringList &names) {
    const int max = State.Model.PLUCount;
    for (QSpinBox *s : {RangeBeginEdit, RangeEndEdit}) s->setMaximum(max);
    ItemCheckList->clear();
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, ItemCheckList);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
}

// Items without ItemIsEnabled (items the model lacks) cannot be ticked even from code, and an
// index with no item is ignored.
void TTransferDlg::SetTicked(int item, bool ticked) {
    if (QListWidgetItem *i = ItemCheckList->item(item))
        if (i->flags() & Qt::ItemIsEnabled) i->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// False for an index with no item.
bool TTransferDlg::Ticked(int item) const {
    const QListWidgetItem *i = ItemCheckList->item(item);
    return i && i->checkState() == Qt::Checked;
}

int TTransferDlg::TickedCount() const {
    int n = 0;
    for (int i = 0; i < ItemCheckList->count(); ++i) n += Ticked(i) ? 1 : 0;
    return n;
}

// An empty message means the selection can be accepted. Otherwise the dialog stays open, and with
// no Messages nothing is shown.
void TTransferDlg::accept() {
    const QString message = FormCloseQuery();
    if (!message.isEmpty()) {
        if (Messages) Messages->Information(message);
        return;
    }
    QDialog::accept();
}

TDownloadDlg::TDownloadDlg(TProgramState &state, IOperator *messages, QWidget *parent)
    : TTransferDlg(state, messages, "Download data", parent) {
    setObjectName("DownloadDlg");
    BackupBox = new QCheckBox("Back up the register first", this);
    BackupBox->setObjectName("BackupBox");
    BackupBox->setChecked(true);
    VerifyBox = new QCheckBox("Verify after download", this);
    VerifyBox->setObjectName("VerifyBox");
    ClearsLabel = new QLabel(this);
    ClearsLabel->setObjectName("ClearsLabel");
    ClearsLabel->setWordWrap(true);
    ClearsLabel->setStyleSheet("color: #a00000");
    // Stays hidden until UpdateClearsLabel finds PLU rows to clear.
    ClearsLabel->hide();
    MarkFilledText(ClearsLabel);  // a count, from the shared texts
    // layout() is the QHBoxLayout the base built, so the cast holds. The new column takes the
    // list's place at position 0 with its stretch.
    auto *outer = static_cast<QBoxLayout *>(layout());
    auto *column = new QVBoxLayout;
    column->addWidget(ItemCheckList, 1);
    column->addWidget(BackupBox);
    column->addWidget(VerifyBox);
    column->addWidget(ClearsLabel);
    outer->removeWidget(ItemCheckList);
    outer->insertLayout(0, column, 1);
    // The warning is worked out again at every tick change and every range change.
    connect(ItemCheckList, &QListWidget::itemChanged, this, &TDownloadDlg::UpdateClearsLabel);
    for (QSpinBox *s : {RangeBeginEdit, RangeEndEdit})
        connect(s, &QSpinBox::valueChanged, this, &TDownloadDlg::UpdateClearsLabel);

    const TMessageTexts &t = State.Texts.MessageTexts;
    ChangesLabel = new QLabel(this);
    ChangesLabel->setObjectName("ChangesLabel");
    ChangesLabel->setWordWrap(true);
    MarkFilledText(ChangesLabel);  // counts and a date, from the shared texts
    ShowChangesBtn = new QPushButton(t.sShowChanges, this);
    ShowChangesBtn->setObjectName("ShowChangesBtn");
    OnlyChangesBox = new QCheckBox(t.sSendOnlyChanges, this);
    OnlyChangesBox->setObjectName("OnlyChangesBox");
    auto *changes = new QHBoxLayout;
    changes->addWidget(ChangesLabel, 1);
    changes->addWidget(ShowChangesBtn);
    column->addLayout(changes);
    column->addWidget(OnlyChangesBox);
    // The changes row stays hidden until UpdateChanges finds that changes are known.
    for (QWidget *w :
         std::initializer_list<QWidget *>{ChangesLabel, ShowChangesBtn, OnlyChangesBox})
        w->hide();
    connect(ShowChangesBtn, &QPushButton::clicked, this, [this] {
        // Shows the shortened list of change lines that UpdateChanges built.
        if (Messages) Messages->Information(Changes.join('\n'));
    });
    connect(ItemCheckList, &QListWidget::itemChanged, this, &TDownloadDlg::UpdateChanges);
    for (QSpinBox *s : {RangeBeginEdit, RangeEndEdit})
        connect(s, &QSpinBox::valueChanged, this, &TDownloadDlg::UpdateChanges);
}

void TDownloadDlg::UpdateChanges() {
    // The request is reduced by the items ItemsWithoutData names before KnownChanges is asked.
    // ChangesKnown then decides whether the label and box are shown at all, and SendOnlyChanges
    // reads it.
    TDownloadRequest request = Request();
    request.Items = request.Items.Without(ItemsWithoutData(State, request.Items));
    const TKnownChanges known = KnownChanges(State, request);
    ChangesKnown = known.Known;
    Changes.clear();
    for (const TKnownDifference &d : known.Plan.Differences) Changes << d.Line;
    // The list of a few thousand lines is cut: the count says the rest.
    if (Changes.size() > 40) Changes = Changes.mid(0, 40) << "...";
    // Fills in the PLU and department counts and the date since which changes are known, in the
    // locale's short format.
    ChangesLabel->setText(Fill(State.Texts.MessageTexts.sChangesKnown, int(known.Plan.PLU.size()),
                               int(known.Plan.Departments.size()),
                               QLocale().toString(known.Since, QLocale::ShortFormat)));
    for (QWidget *w : std::initializer_list<QWidget *>{ChangesLabel, OnlyChangesBox})
        w->setVisible(ChangesKnown);
    // The button is shown only when there is at least one line to show.
    ShowChangesBtn->setVisible(ChangesKnown && !Changes.isEmpty());
}

bool TDownloadDlg::SendOnlyChanges() const {
    // The box counts only while changes are known; ticked but hidden, it gives false.
    return ChangesKnown && OnlyChangesBox->isChecked();
}

void TDownloadDlg::UpdateClearsLabel() {
    // Empty PLU rows in the range are counted only when item 0, the PLU item, is ticked. Example:
    // a range of 1-10 with three empty rows shows the warning with 3; zero hides it.
    const int n = Ticked(0) ? EmptyRowsInRange(State.Tables.PLU, RangeBeginEdit->value(),
                                               RangeEndEdit->value())
                            : 0;
    ClearsLabel->setText(State.Texts.MessageTexts.sClearsPLUs.arg(n));
    ClearsLabel->setVisible(n > 0);
}

TPLURange TTransferDlg::Range() const {
    return {RangeBeginEdit->value(), RangeEndEdit->value()};
}

bool TDownloadDlg::ShowDownloadDialog() {
    // Order matters: Prepare rebuilds the list unticked, and the warning and changes are then
    // worked out for that state. The changes box is ticked again at every showing.
    Prepare(State.Texts.DownloadItemNames.mid(0, 7));
    UpdateClearsLabel();
    OnlyChangesBox->setChecked(true);
    UpdateChanges();
    return exec() == QDialog::Accepted;
}

TDownloadRequest TDownloadDlg::Request() const {
    // Row i stands for DownloadItemTable[i].
    TDownloadRequest request;
    // The list shows the first seven items in their order.
    for (int i = 0; i < ItemCheckList->count(); ++i)
        if (Ticked(i)) request.Items.insert(DownloadItemTable[size_t(i)].Item);
    request.Range = Range();
    return request;
}

QString TDownloadDlg::FormCloseQuery() {
    // The same check the multi-download dialog makes: whether the PLU and department rows are
    // ticked, plus the range. The text is empty when the selection is fine.
    const TPLURange range = Range();
    return CheckDownloadSelection(State.Tables, State.Texts.MessageTexts, Ticked(0), Ticked(1),
                                  range.First, range.Last, State.Model.PLUCount);
}

TUploadDlg::TUploadDlg(TProgramState &state, IOperator *messages, QWidget *parent)
    : TTransferDlg(state, messages, "Upload data", parent) {
    setObjectName("UploadDlg");
    VerifyBox = new QCheckBox("Verify the reading (every block read twice)", this);
    VerifyBox->setObjectName("VerifyBox");
    auto *outer = static_cast<QBoxLayout *>(layout());
    auto *column = new QVBoxLayout;
    column->addWidget(ItemCheckList, 1);
    column->addWidget(VerifyBox);
    outer->removeWidget(ItemCheckList);
    outer->insertLayout(0, column, 1);
}

bool TUploadDlg::ShowUploadDialog() {
    Prepare(State.Texts.UploadItemNames);
    // What the model does not have is shown but cannot be ticked.
    for (const TUploadItemInfo &info : UploadItemTable)
        if (!ModelHasItem(State.Model.ModelNo, info.Item))
            if (QListWidgetItem *i = ItemCheckList->item(int(info.Item)))
                i->setFlags(Qt::ItemIsUserCheckable);
    if (exec() != QDialog::Accepted) return false;
    // OK with nothing ticked counts as not accepted.
    return !Request().Items.isEmpty();
}

TUploadRequest TUploadDlg::Request() const {
    TUploadRequest request;
    for (int i = 0; i < ItemCheckList->count(); ++i)
        if (Ticked(i)) request.Items.insert(UploadItemTable[size_t(i)].Item);
    request.Range = Range();
    request.Verify = VerifyBox->isChecked();
    return request;
}

QString TUploadDlg::FormCloseQuery() {
    const TPLURange range = Range();
    // Only the range is checked here, so any item selection passes, even none; ShowUploadDialog
    // turns an empty selection into false.
    return CheckUploadRange(State.Texts.MessageTexts, range.First, range.Last);
}
