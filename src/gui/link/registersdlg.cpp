/*
 * Edits the register list in a working copy and writes it to the settings file only on OK. Load
 * reads the list and fills one tree row per register; row n of the tree, Registers.Registers[n]
 * and FileNames[n] always describe the same register, so every add or remove changes all three
 * together. Each user edit changes the copy, repaints its row with ShowRow and recomputes the
 * problems, which decide whether OK is enabled. Filling is raised around every change the code
 * makes itself, so the signal handlers ignore those changes. Store writes the copy, carries the
 * window's chosen register over renames and removals, moves each renamed register's known data,
 * and then reloads.
 */
#include "registersdlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "lang/languageapplier.h"
#include "session/knownimage.h"
#include "session/programstate.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "text/helpers.h"

namespace rk = registerkeys;

namespace {

// What is wrong with one register by itself (the list's own problems name
// the rest: a name given twice, a group).
QString EntryProblem(const TRegisterEntry &e, const TMessageTexts &t) {
    // The checks run name, then address, then session speed; only the first failure is reported,
    // prefixed with the register's name so it can be told apart in the message area.
    if (const QString why = TRegisterList::NameProblem(e.Name, t); !why.isEmpty())
        return e.Name + ": " + why;
    if (const QString why = TRegisterList::AddressProblem(e.Address, t); !why.isEmpty())
        return e.Name + ": " + why;
    // A negative index means the speed is not one of the speeds the combo offers.
    if (SessionSpeedIndex(e.SessionSpeed) < 0) return e.Name + ": " + SessionSpeedProblem(t);
    return QString();
}

}  // namespace

TRegistersDlg::TRegistersDlg(TProgramState &state, QWidget *parent)
    : QDialog(parent), State(state) {
    setObjectName("RegistersDlg");
    setWindowTitle("Registers");

    RegisterList = new QTreeWidget(this);
    RegisterList->setObjectName("RegisterList");
    RegisterList->setRootIsDecorated(false);
    RegisterList->setUniformRowHeights(true);
    RegisterList->setAllColumnsShowFocus(true);
    // The order of these labels must match the ColName … ColReached enum, since rows are filled by
    // those column numbers.
    RegisterList->setHeaderLabels({"Name", "Address", "Session speed", "Model", "Last reached"});
    // The address takes what the others leave; each other column is as wide
    // as its widest cell.
    QHeaderView *header = RegisterList->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColAddress, QHeaderView::Stretch);
    RegisterList->setMinimumSize(640, 180);
    // Selecting another row copies that register into the fields; RowChanged returns early while
    // Filling is set.
    connect(RegisterList, &QTreeWidget::currentItemChanged, this, &TRegistersDlg::RowChanged);

    // Buttons are not auto-default, so Enter in a field goes to OK, the default button, rather
    // than to whichever button had focus last.
    const auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    AddBtn = button("AddBtn", "&Add");
    RemoveBtn = button("RemoveBtn", "&Remove");
    TestBtn = button("TestBtn", "&Test");
    TestBtn->setToolTip("Connects to the register, reads its model and disconnects.");
    connect(AddBtn, &QPushButton::clicked, this, &TRegistersDlg::AddClick);
    connect(RemoveBtn, &QPushButton::clicked, this, &TRegistersDlg::RemoveClick);
    connect(TestBtn, &QPushButton::clicked, this, &TRegistersDlg::TestClick);

    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName("NameEdit");
    NameEdit->setMaxLength(32);
    AddressEdit = new QLineEdit(this);
    AddressEdit->setObjectName("AddressEdit");
    AddressEdit->setPlaceholderText("COM3, /dev/ttyUSB0 or tcp://HOST:PORT");
    SpeedCB = new QComboBox(this);
    SpeedCB->setObjectName("SpeedCB");
    // The combo items follow SessionSpeeds in order, so a combo index is also an index into
    // SessionSpeeds; SpeedChosen and SessionSpeedIndex rely on this.
    for (const int speed : SessionSpeeds) SpeedCB->addItem(QString::number(speed));
    SpeedCB->setToolTip(
        "The speed the register is asked to switch to for the session. Lower it for a register "
        "behind a device server whose serial side is fixed at one speed.");
    const auto label = [this](const char *name, const char *caption, QWidget *buddy) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(name);
        l->setBuddy(buddy);
        return l;
    };
    NameLabel = label("NameLabel", "&Name:", NameEdit);
    AddressLabel = label("AddressLabel", "A&ddress:", AddressEdit);
    SpeedLabel = label("SpeedLabel", "Session &speed:", SpeedCB);
    // textEdited and activated fire only for the user's own input, not for setText or
    // setCurrentIndex.
    connect(NameEdit, &QLineEdit::textEdited, this, &TRegistersDlg::NameEdited);
    connect(AddressEdit, &QLineEdit::textEdited, this, &TRegistersDlg::AddressEdited);
    connect(SpeedCB, &QComboBox::activated, this, &TRegistersDlg::SpeedChosen);

    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName("MessageLabel");
    MessageLabel->setWordWrap(true);
    MessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MarkFilledText(MessageLabel);  // the list's problems and the Test's outcome

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    // OK closes the dialog only when Store succeeds; otherwise the dialog stays open and the
    // reason shows under the list.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (Store()) accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(AddBtn);
    side->addWidget(RemoveBtn);
    side->addSpacing(12);
    side->addWidget(TestBtn);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(RegisterList, 1);
    top->addLayout(side);
    auto *fields = new QGridLayout;
    fields->addWidget(NameLabel, 0, 0);
    fields->addWidget(NameEdit, 0, 1);
    fields->addWidget(SpeedLabel, 0, 2);
    fields->addWidget(SpeedCB, 0, 3);
    fields->addWidget(AddressLabel, 1, 0);
    fields->addWidget(AddressEdit, 1, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(fields);
    all->addWidget(MessageLabel);
    all->addLayout(buttons);
    resize(820, 400);
}

// Reloads everything from the file: the copy, both name lists and the rows. Any unsaved edit and
// any pending name problem are dropped.
void TRegistersDlg::Load() {
    Registers = TRegisterList::Read(TIniFile(State.SettingsPath()));
    FileNames.clear();
    LoadedNames.clear();
    NameProblem.clear();
    // Rows are created with Filling set, so a current-item change during the fill does not reach
    // RowChanged before the rows hold their text.
    Filling = true;
    RegisterList->clear();
    const TMessageTexts &t = State.Texts.MessageTexts;
    for (const TRegisterEntry &e : Registers.Registers) {
        FileNames << e.Name;
        LoadedNames << e.Name;
        auto *item = new QTreeWidgetItem(RegisterList);
        // The last model and the time of the last session are looked up under the name the
        // register has in the file.
        const TReached reached = RegisterReached(State, e.Name);
        item->setText(ColModel, State.Texts.ModelNames.value(reached.ModelNo));
        item->setText(ColReached,
                      reached.Time.isValid()
                          ? QLocale().toString(reached.Time.toLocalTime(), QLocale::ShortFormat)
                          : t.sRegisterNeverReached);
    }
    Filling = false;
    // Name, address and speed are written by ShowRow, the same path every edit uses; the loop
    // above fills only the model and reached columns.
    for (int row = 0; row < Registers.Registers.size(); ++row) ShowRow(row);
    // With an empty list SelectRow does nothing and no signal fires, so RowChanged is called
    // explicitly to clear and disable the fields.
    SelectRow(0);
    RowChanged();
    ShowProblems();
}

bool TRegistersDlg::Execute() {
    Load();
    return exec() == QDialog::Accepted;
}

int TRegistersDlg::CurrentRow() const {
    QTreeWidgetItem *item = RegisterList->currentItem();
    // Returns -1 when no row is current, for example after the list has been emptied.
    return item ? RegisterList->indexOfTopLevelItem(item) : -1;
}

void TRegistersDlg::SelectRow(int row) {
    // An out-of-range row, including -1, has no item and leaves the selection as it was.
    if (QTreeWidgetItem *item = RegisterList->topLevelItem(row)) RegisterList->setCurrentItem(item);
}

void TRegistersDlg::ShowRow(int row) {
    QTreeWidgetItem *item = RegisterList->topLevelItem(row);
    // The two counts differ only in the middle of an add or a remove; the row is then skipped.
    if (!item || row >= Registers.Registers.size()) return;
    const TRegisterEntry &e = Registers.Registers[row];
    item->setText(ColName, e.Name);
    item->setText(ColAddress, e.Address);
    item->setToolTip(ColAddress, e.Address);
    // A speed of zero or less shows as "?".
    item->setText(ColSpeed, e.SessionSpeed > 0 ? QString::number(e.SessionSpeed) : QString("?"));
}

void TRegistersDlg::RowChanged() {
    if (Filling) return;
    // A name typed that could not be one is dropped with its row.
    NameProblem.clear();
    const int row = CurrentRow();
    const bool any = row >= 0 && row < Registers.Registers.size();
    for (QWidget *w :
         std::initializer_list<QWidget *>{NameEdit, AddressEdit, SpeedCB, RemoveBtn, TestBtn,
                                          NameLabel, AddressLabel, SpeedLabel})
        w->setEnabled(any);
    Filling = true;
    const TRegisterEntry e = any ? Registers.Registers[row] : TRegisterEntry{};
    NameEdit->setText(any ? e.Name : QString());
    AddressEdit->setText(any ? e.Address : QString());
    // Index -1 leaves the combo blank, both for no row and for a speed the combo does not offer.
    SpeedCB->setCurrentIndex(any ? SessionSpeedIndex(e.SessionSpeed) : -1);
    Filling = false;
    ShowProblems();
}

void TRegistersDlg::NameEdited(const QString &text) {
    const int row = CurrentRow();
    if (Filling || row < 0) return;
    // A name identical to the current one after trimming is accepted without a rename.
    const QString name = text.trimmed();
    const QString current = Registers.Registers[row].Name;
    QString why;
    // When Rename refuses, the copy keeps the old name and why becomes NameProblem. It is listed
    // until a good name is typed or the row changes.
    if (name == current || Registers.Rename(current, name, &why, State.Texts.MessageTexts)) {
        NameProblem.clear();
        ShowRow(row);
    } else {
        NameProblem = why;
    }
    ShowProblems();
}

void TRegistersDlg::AddressEdited(const QString &text) {
    const int row = CurrentRow();
    if (Filling || row < 0) return;
    // The address is stored trimmed without checking here; a bad address appears only among the
    // list's problems.
    Registers.Registers[row].Address = text.trimmed();
    ShowRow(row);
    ShowProblems();
}

void TRegistersDlg::SpeedChosen(int index) {
    const int row = CurrentRow();
    // The index is bounded before it is used to read SessionSpeeds.
    if (Filling || row < 0 || index < 0 || index >= int(SessionSpeeds.size())) return;
    Registers.Registers[row].SessionSpeed = SessionSpeeds[size_t(index)];
    ShowRow(row);
    ShowProblems();
}

void TRegistersDlg::AddClick() {
    // The first free name of the pattern.
    QString name;
    // Numbering starts after the current count. With three registers it tries pattern 4, then 5
    // and so on, skipping any name that is invalid, already a register or already a group; past
    // 10000 nothing is added.
    for (int n = Registers.Registers.size() + 1;; ++n) {
        name = Fill(State.Texts.MessageTexts.sNewRegisterName, n);
        if (TRegisterList::NameProblem(name).isEmpty() && !Registers.Find(name) &&
            !Registers.FindGroup(name))
            break;
        if (n > 10000) return;
    }
    Registers.Registers << TRegisterEntry{name, QString(), DefaultSessionSpeed};
    // An empty file name marks the register as added here, so Store has no old name to rename
    // from.
    FileNames << QString();
    Filling = true;
    new QTreeWidgetItem(RegisterList);
    Filling = false;
    const int row = int(Registers.Registers.size()) - 1;
    RegisterList->topLevelItem(row)->setText(ColReached,
                                             State.Texts.MessageTexts.sRegisterNeverReached);
    ShowRow(row);
    // Selecting the new row runs RowChanged, which puts the generated name and the default speed
    // into the fields.
    SelectRow(row);
    AddressEdit->setFocus();
}

void TRegistersDlg::RemoveClick() {
    const int row = CurrentRow();
    if (row < 0) return;
    const QString name = Registers.Registers[row].Name;  // a copy: the entry goes
    Registers.Remove(name);
    // Removing the FileNames entry keeps it aligned with the rows. LoadedNames keeps the name,
    // which lets Store see that the window's chosen register was removed.
    FileNames.removeAt(row);
    Filling = true;
    delete RegisterList->takeTopLevelItem(row);
    Filling = false;
    // Selects the row that now holds the same place, or the new last row. RowChanged is called
    // directly because the item was taken out while Filling was set.
    SelectRow(std::min(row, int(Registers.Registers.size()) - 1));
    RowChanged();
}

void TRegistersDlg::TestClick() {
    const int row = CurrentRow();
    // Without a TestRegister handler the Test button does nothing.
    if (row < 0 || !TestRegister) return;
    TRegisterEntry entry = Registers.Registers[row];
    if (const QString why = EntryProblem(entry, State.Texts.MessageTexts); !why.isEmpty())
        return ShowProblems(why);
    // Until OK the register is known by the name it has in the file: its
    // known image, speed and time stay in that folder, and go with a rename
    // when the list is saved.
    if (!FileNames[row].isEmpty()) entry.Name = FileNames[row];
    // TestRegister runs a whole session and may process events, so the dialog's state is checked
    // again before the row is used.
    const TSessionResult result = TestRegister(entry);
    const TMessageTexts &t = State.Texts.MessageTexts;
    // The dialog may have been closed meanwhile (the window closing).
    if (row >= RegisterList->topLevelItemCount()) return;
    QTreeWidgetItem *item = RegisterList->topLevelItem(row);
    // Messages use the name the dialog shows now, even though the session ran under the file name.
    const QString name = Registers.Registers[row].Name;
    if (!result.Ok()) {
        QString line = Fill(t.sRegisterNotAnswered, name);
        // Only the session's last message is appended to the failure line.
        if (!result.Messages.isEmpty()) line += ": " + result.Messages.last();
        return ShowProblems(line);
    }
    const QString model = State.Texts.ModelNames.value(result.ModelNo);
    item->setText(ColModel, model);
    // The reached time is read back under the file name, where the session stored it.
    const TReached reached = RegisterReached(State, entry.Name);
    if (reached.Time.isValid())
        item->setText(ColReached,
                      QLocale().toString(reached.Time.toLocalTime(), QLocale::ShortFormat));
    // The success line is green unless the list also has problems, which turn the whole message
    // red.
    ShowProblems(Fill(t.sRegisterAnswered, name, model), false);
}

QStringList TRegistersDlg::Problems() const {
    QStringList problems;
    // A refused name is listed before the list's own problems.
    if (!NameProblem.isEmpty()) problems << NameProblem;
    problems << Registers.Problems(State.Texts.MessageTexts);
    return problems;
}

void TRegistersDlg::ShowProblems(const QString &extra, bool error) {
    QStringList lines = Problems();
    if (!extra.isEmpty()) lines.prepend(extra);
    MessageLabel->setText(lines.join('\n'));
    // The text is red whenever it is an error or has more than one line. A lone success line is
    // the only green case.
    MessageLabel->setStyleSheet(error || lines.size() > 1 ? "color: #b00000;" : "color: #006000;");
    // OK depends only on the list's problems; an extra line such as a failed Test never disables
    // it.
    OKBtn->setEnabled(Problems().isEmpty());
}

bool TRegistersDlg::Store() {
    const TMessageTexts &t = State.Texts.MessageTexts;
    if (!Problems().isEmpty()) {
        ShowProblems(t.sRegisterListRefused);
        return false;
    }
    TIniFile ini(State.SettingsPath());
    // Every write below goes through this batch, and Discard is called when any of them fails.
    TIniFile::Batch batch(ini);
    // The window's register goes with its rename, and with its removal.
    const QString chosen = ini.ReadString(appkeys::Comm, rk::WindowRegister, QString()).trimmed();
    bool ok = true;
    const auto in = [&](const QStringList &names) {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i].compare(chosen, Qt::CaseInsensitive) == 0) return i;
        return qsizetype(-1);
    };
    // The window's choice is touched only when it named a register the file had, compared without
    // case. If that register has no row now it was removed and the key is deleted. If its row has
    // a new name, that name is written. For example, "Shop" renamed to "Front" writes "Front".
    if (!chosen.isEmpty() && in(LoadedNames) >= 0) {
        const qsizetype at = in(FileNames);
        if (at < 0)
            ok = ini.DeleteKey(appkeys::Comm, rk::WindowRegister);
        else if (Registers.Registers[at].Name != chosen)
            ok = ini.WriteString(appkeys::Comm, rk::WindowRegister, Registers.Registers[at].Name);
    }
    QString error;
    if (ok) ok = Registers.Write(ini, &error);
    if (!ok) {
        batch.Discard();
        // Registers.Write may give its own reason; otherwise the file's last error is shown.
        if (error.isEmpty()) error = ini.LastError();
        ShowProblems(Fill(t.sSettingsNotSaved, ini.FileName(), error));
        return false;
    }
    // What is known of a renamed register goes with it.
    for (int row = 0; row < Registers.Registers.size(); ++row)
        if (!FileNames[row].isEmpty())
            RenameKnownRegister(State, FileNames[row], Registers.Registers[row].Name);
    // Reloading makes the file names equal to the saved names, so a second Store does not repeat
    // these renames.
    Load();
    return true;
}
