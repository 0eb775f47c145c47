// The main window's item tables: the grids, the report box, the recycling
// dialog, and the window's part of the item commands (what the document
// controller asks of the grids).
#include <QBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextDocument>

#include "items/itemdialogs.h"
#include "items/itemgrid.h"
#include "items/recyform.h"
#include "mainform.h"
#include "progressform.h"
#include "status.h"

void TMainForm::InitGrids() {
    QWidget *central = centralWidget();
    PLUGrid = new TItemGrid(State.Tables, State.Tables.PLU, central);
    PLUGrid->setObjectName("PLUGrid");
    DeptGrid = new TItemGrid(State.Tables, State.Tables.Dept, central);
    DeptGrid->setObjectName("DeptmentGrid");
    for (TItemGrid *grid : {PLUGrid, DeptGrid}) {
        connect(grid->Model, &TItemTableModel::OperatorChanged, this, &TMainForm::UpdateCaption);
        connect(grid, &TEditGrid::KeyRefused, this, [this, grid](int, int col, QChar key) {
            StatusLine->SetCaption(State.Texts.MessageTexts.sKeyRefused.arg(
                grid->Model->Table.Title(col), QString(key)));
        });
    }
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
    BottomRow = new QWidget(central);
    BottomRow->setObjectName("BottomRow");
    BottomPlace = new QHBoxLayout(BottomRow);
    BottomPlace->setContentsMargins(0, 0, 0, 0);
    BottomPlace->addWidget(ReportView, 1);
    ReportPlace->addWidget(BottomRow);
    ArrangeGrids();

    RecyForm = new TRecyForm(State.Tables, this);
    InitEditing();
    CreatePriceCommand();
    SetItemSeams(ProgressForm, DocumentCtl->Dialogs());
}

void TMainForm::SetItemSeams(IOperator *messages, TItemDialogs *dialogs) {
    DocumentCtl->SetSeams(messages, dialogs);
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
        // Another name width: the columns fit it (the first show fits them
        // to the grid font).
        if (Shown) grid->FitToFont(grid->font());
    }
    if (Shown) ArrangeGrids();
    DocumentCtl->FitHistoryToTables();
}

void TMainForm::ArrangeGrids() {
    if (!BottomRow) return;
    // The window's width less its margins and the grids' frames.
    const int room = width() - 8;
    const int plu = PLUGrid->ColumnsWidth(), dept = DeptGrid->ColumnsWidth();
    const bool stack = plu + GridSplitter->handleWidth() + dept > room;
    // The department grid shows its eight rows without scrolling.
    const int deptHeight = DeptGrid->horizontalHeader()->sizeHint().height() +
                           DeptGrid->verticalHeader()->length() + 2 * DeptGrid->frameWidth() +
                           (dept > room ? DeptGrid->horizontalScrollBar()->sizeHint().height() : 0);
    Stacked = stack;
    if (stack != (DeptGrid->parentWidget() == BottomRow)) {
        if (stack) {
            BottomPlace->insertWidget(0, DeptGrid);
        } else {
            GridSplitter->addWidget(DeptGrid);
            GridSplitter->setStretchFactor(1, 0);
        }
        DeptGrid->show();
    }
    if (stack) {
        DeptGrid->setMinimumWidth(0);
        // All its rows show: no room for a scroll bar.
        DeptGrid->setFixedWidth(
            std::min(dept - DeptGrid->verticalScrollBar()->sizeHint().width(), room));
        DeptGrid->setFixedHeight(deptHeight);
        ReportView->setFixedHeight(deptHeight);
    } else {
        DeptGrid->setMinimumSize(0, 0);
        DeptGrid->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        ReportView->setFixedHeight(110);
        // The department grid as wide as its columns; the PLU grid takes the rest.
        const int grids = GridSplitter->width() > 0 ? GridSplitter->width() : room;
        GridSplitter->setSizes({grids - dept - GridSplitter->handleWidth(), dept});
    }
}

bool TMainForm::CheckActiveGrid() {
    QWidget *focused = focusWidget();
    for (TItemGrid *grid : {PLUGrid, DeptGrid})
        if (focused && (focused == grid || grid->isAncestorOf(focused)))
            return grid->CheckCurrentCell();
    return true;
}

bool TMainForm::CheckBothGrids() {
    for (TItemGrid *grid : {PLUGrid, DeptGrid}) {
        if (!grid->CheckCurrentCell()) {
            grid->setFocus();
            return false;
        }
    }
    return true;
}

void TMainForm::CloseGridEditors() {
    for (TItemGrid *grid : {PLUGrid, DeptGrid}) grid->CloseEditor();
}

void TMainForm::ReportSaveAsItemClick() {
    QStringList lines;
    const QTextDocument *doc = ReportView->document();
    if (!doc->isEmpty()) {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines << b.text();
        // A text that ends with a line break has no further line.
        if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    }
    DocumentCtl->SaveReportAs(lines);
}

void TMainForm::RecyItemClick() {
    EditRecycling(State.Tables, *RecyForm,
                  [this](QDialog &d) { return DocumentCtl->Dialogs()->Exec(d); });
    UpdateCaption();
}

void TMainForm::PrintItemClick() {
    DocumentCtl->Print(PLUGrid->font());
}
