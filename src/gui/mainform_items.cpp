// The main window's item table commands: files, recycling, printing, the
// report box, and the grids.
#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QTextDocument>

#include "items/itemdialogs.h"
#include "items/itemfiles.h"
#include "items/itemgrid.h"
#include "items/recyform.h"
#include "mainform.h"
#include "progressform.h"
#include "text/sharedtexts.h"

namespace {

// The wait cursor for the length of a command.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void TMainForm::InitGrids() {
    QWidget *central = centralWidget();
    PLUGrid = new TItemGrid(State.Tables, State.Tables.PLU, central);
    PLUGrid->setObjectName("PLUGrid");
    DeptGrid = new TItemGrid(State.Tables, State.Tables.Dept, central);
    DeptGrid->setObjectName("DeptmentGrid");
    for (TItemGrid *grid : {PLUGrid, DeptGrid})
        connect(grid->Model, &TItemTableModel::OperatorChanged, this, &TMainForm::UpdateCaption);
    // The operator moves the border between the grids; the first show
    // gives the PLU grid the room it needs first.
    GridSplitter = new QSplitter(Qt::Horizontal, central);
    GridSplitter->setObjectName("GridSplitter");
    GridSplitter->addWidget(PLUGrid);
    GridSplitter->addWidget(DeptGrid);
    GridSplitter->setStretchFactor(0, 1);
    GridSplitter->setStretchFactor(1, 0);
    GridSplitter->setChildrenCollapsible(false);
    GridPlace->addWidget(GridSplitter, 1);

    ReportView = new QPlainTextEdit(central);
    ReportView->setObjectName("RptEd");
    ReportView->setReadOnly(true);
    ReportView->setLineWrapMode(QPlainTextEdit::NoWrap);
    ReportView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ReportView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ReportView->setFixedHeight(110);
    ReportPlace->addWidget(ReportView);

    RecyForm = new TRecyForm(State.Tables, this);
    InitEditing();
    SetItemSeams(ProgressForm, new TItemDialogs(this));
}

void TMainForm::SetItemSeams(IOperator *messages, TItemDialogs *dialogs) {
    ItemMessages = messages;
    ItemDialogs = dialogs;
    if (dialogs && !dialogs->Texts) dialogs->Texts = &State.Texts.MessageTexts;
    for (TEditGrid *grid : {static_cast<TEditGrid *>(PLUGrid), static_cast<TEditGrid *>(DeptGrid),
                            RecyForm->RecyGrid})
        grid->Messages = messages;
}

void TMainForm::ApplyModelToGrids() {
    // The program state has sized the tables (PLUCount + 1 and DeptCount + 1
    // rows); the grids follow through their models. The name limits are read
    // from the shared texts when a key is typed.
    for (TItemGrid *grid : {PLUGrid, DeptGrid}) {
        if (grid->CurrentRow() == 0) grid->SetCurrentCell(1, 1);
        grid->TitlesChanged();
    }
    // Steps recorded over tables of another size do not fit these.
    if (PLUHistory && PLUHistoryRows != State.Tables.PLU.RowCount()) ResetHistory();
    PLUHistoryRows = State.Tables.PLU.RowCount();
}

bool TMainForm::CheckActiveGrid() {
    QWidget *focused = focusWidget();
    for (TItemGrid *grid : {PLUGrid, DeptGrid})
        if (focused && (focused == grid || grid->isAncestorOf(focused)))
            return grid->CheckCurrentCell();
    return true;
}

void TMainForm::FillTestData() {
    State.Tables.FillTestData();
}

namespace {

QString ItemCaption(const QString &title, const QString &file) {
    return file.isEmpty() ? title : title + "~[" + file + "]";
}

}  // namespace

void TMainForm::UpdateCaption() {
    // The model's title, the item file, and a star while there are unsaved edits.
    const QString caption = ItemCaption(State.Model.CurrentModel.Title, ItemFileName);
    setWindowTitle(State.Tables.Modified ? caption + " *" : caption);
}

bool TMainForm::AskToSave() {
    if (!State.Tables.Modified) return true;
    switch (ItemDialogs->AskToSave(this, State.Texts.MessageTexts.sFileNotSaved)) {
        case TAnswer::Cancel:
            return false;
        case TAnswer::No:
            return true;
        case TAnswer::Yes:
            // Only when the tables are really written may the command go on
            // and replace them.
            return SaveDocument();
    }
    return false;
}

void TMainForm::NewDocument() {
    TWaitCursor wait;
    for (TItemGrid *grid : {PLUGrid, DeptGrid}) grid->CloseEditor();
    State.Tables.NewDocument();
    ResetHistory();
    ItemFileName.clear();
    UpdateCaption();
}

bool TMainForm::WriteItemFiles(const QString &path) {
    bool saved;
    {
        TWaitCursor wait;
        saved = ::WriteItemFiles(State.Tables, path, *ItemMessages);
    }
    UpdateCaption();
    return saved;
}

bool TMainForm::ReadItemFiles(const QString &path) {
    bool complete;
    {
        TWaitCursor wait;
        ItemFileName = QFileInfo(path).absoluteFilePath();
        complete = ::ReadItemFiles(State.Tables, path, *ItemMessages);
    }
    ResetHistory();
    // A set that was read only in part must not be saved over the file it
    // came from: Save asks for a name.
    if (!complete) ItemFileName.clear();
    UpdateCaption();
    return complete;
}

bool TMainForm::SaveDocument() {
    if (!CheckActiveGrid()) return false;
    if (ItemFileName.isEmpty()) return SaveDocumentAs();
    return WriteItemFiles(ItemFileName);
}

bool TMainForm::SaveDocumentAs() {
    if (!CheckActiveGrid()) return false;
    QString path = ItemDialogs->SaveItemFile(this);
    if (path.isEmpty()) return false;
    path = QFileInfo(WithDefaultExtension(path, ".PLU")).absoluteFilePath();
    if (!WriteItemFiles(path)) return false;
    ItemFileName = path;
    UpdateCaption();
    return true;
}

void TMainForm::NewItemClick() {
    if (AskToSave()) NewDocument();
}

void TMainForm::OpenItemClick() {
    if (!AskToSave()) return;
    const QString path = ItemDialogs->OpenItemFile(this);
    if (path.isEmpty()) return;
    NewDocument();
    ReadItemFiles(path);
}

void TMainForm::SaveItemClick() {
    SaveDocument();
}

void TMainForm::SaveasItemClick() {
    SaveDocumentAs();
}

void TMainForm::ReportSaveAsItemClick() {
    QString path = ItemDialogs->SaveReportFile(this);
    if (path.isEmpty()) return;
    path = WithDefaultExtension(path, ".txt");
    QStringList lines;
    const QTextDocument *doc = ReportView->document();
    if (!doc->isEmpty()) {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines << b.text();
        // A text that ends with a line break has no further line.
        if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    }
    const TFileResult r = WriteTextLines(lines, path, State.Texts.MessageTexts);
    if (!r.Ok) ItemMessages->Error(r.Error);
}

void TMainForm::RecyItemClick() {
    EditRecycling(State.Tables, *RecyForm, [this](QDialog &d) { return ItemDialogs->Exec(d); });
    UpdateCaption();
}

void TMainForm::PrintItemClick() {
    QString error;
    bool printed;
    {
        TWaitCursor wait;
        printed = ItemDialogs->Print(this, State.Tables.PrintLines(), PLUGrid->font(), error);
    }
    if (!printed) ItemMessages->Error(error);
}
