// The main window's Edit menu: undo and redo of the item tables (the
// document's history), copy and paste of cell ranges, and the find bar over
// the PLU and department grids.
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "items/itemgrid.h"
#include "items/itemsearch.h"
#include "mainform.h"
#include "settings/inifile.h"
#include "status.h"
#include "text/helpers.h"

namespace {

// Escape closes the find bar wherever the focus is in the main window, once
// no cell editor is open (the editor's Escape drops what was typed first).
class TFindEscapeFilter : public QObject {
  public:
    TFindEscapeFilter(TMainForm *form, QWidget *bar, std::function<bool()> editing,
                      std::function<void()> close)
        : QObject(form),
          Form(form),
          Bar(bar),
          Editing(std::move(editing)),
          Close(std::move(close)) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress || !Bar->isVisible()) return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != Form || Editing()) return false;
        Close();
        return true;
    }

  private:
    TMainForm *Form;
    QWidget *Bar;
    std::function<bool()> Editing;
    std::function<void()> Close;
};

// [Grid] of SYSTEM.CFG: the column widths the operator dragged, per grid.
const QString kGridSection = "Grid";
const QString kPLUWidths = "PLUColumns", kDeptWidths = "DeptColumns";

}  // namespace

void TMainForm::CreateEditMenu() {
    EditMenu = menuBar()->addMenu("&Edit");
    EditMenu->setObjectName("EditMenu");
    const auto item = [this](const char *name, const QString &caption, QKeySequence key) {
        QAction *a = EditMenu->addAction(caption);
        a->setObjectName(name);
        a->setShortcut(key);
        return a;
    };
    UndoItem = item("UndoItem", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoItem = item("RedoItem", "&Redo", QKeySequence(Qt::CTRL | Qt::Key_Y));
    RedoItem->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    EditMenu->addSeparator();
    CopyItem = item("CopyItem", "&Copy", QKeySequence::Copy);
    PasteItem = item("PasteItem", "&Paste", QKeySequence::Paste);
    EditMenu->addSeparator();
    FindItem = item("FindItem", "&Find...", QKeySequence::Find);
    // Copy and paste act on the grid with the focus; the cell editor and other
    // fields keep their own.
    for (QAction *a : {CopyItem, PasteItem}) a->setShortcutContext(Qt::WidgetShortcut);
    // The document's history enables them (WireCommands).
    UndoItem->setEnabled(false);
    RedoItem->setEnabled(false);
    connect(CopyItem, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(ActiveGrid()->SelectedText()); });
    connect(PasteItem, &QAction::triggered, this, [this] {
        TItemGrid *grid = ActiveGrid();
        grid->CloseEditor();
        grid->PasteText(QGuiApplication::clipboard()->text());
    });
    connect(FindItem, &QAction::triggered, this, &TMainForm::ShowFindBar);
}

void TMainForm::InitEditing() {
    // Every change to a table passes the document's history.
    PLUGrid->Model->History = DocumentCtl->History(TTableKind::PLU);
    DeptGrid->Model->History = DocumentCtl->History(TTableKind::Dept);

    FindBar = new QWidget(centralWidget());
    FindBar->setObjectName("FindBar");
    FindEdit = new QLineEdit(FindBar);
    FindEdit->setObjectName("FindEdit");
    FindEdit->setPlaceholderText("Number, barcode or name");
    FindEdit->setClearButtonEnabled(true);
    FindPrevBtn = new QPushButton("Previous", FindBar);
    FindPrevBtn->setObjectName("FindPrevBtn");
    FindNextBtn = new QPushButton("Next", FindBar);
    FindNextBtn->setObjectName("FindNextBtn");
    FilterBox = new QCheckBox("Only matching rows", FindBar);
    FilterBox->setObjectName("FilterBox");
    auto *close = new QPushButton("Close", FindBar);
    close->setObjectName("FindCloseBtn");
    auto *row = new QHBoxLayout(FindBar);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel("Find:", FindBar);
    label->setObjectName("FindLabel");
    row->addWidget(label);
    row->addWidget(FindEdit, 1);
    row->addWidget(FindPrevBtn);
    row->addWidget(FindNextBtn);
    row->addWidget(FilterBox);
    row->addWidget(close);
    static_cast<QBoxLayout *>(centralWidget()->layout())->insertWidget(1, FindBar);
    FindBar->hide();
    connect(FindNextBtn, &QPushButton::clicked, this, [this] { FindNext(false); });
    connect(FindPrevBtn, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(FindEdit, &QLineEdit::returnPressed, this, [this] { FindNext(false); });
    connect(FindEdit, &QLineEdit::textChanged, this, &TMainForm::ApplyFilter);
    connect(FilterBox, &QCheckBox::toggled, this, &TMainForm::ApplyFilter);
    connect(close, &QPushButton::clicked, this, &TMainForm::CloseFindBar);
    qApp->installEventFilter(new TFindEscapeFilter(
        this, FindBar, [this] { return PLUGrid->Editor() || DeptGrid->Editor(); },
        [this] { CloseFindBar(); }));
    for (TItemGrid *grid : {PLUGrid, DeptGrid})
        connect(grid->Model, &QAbstractItemModel::modelReset, this, &TMainForm::ApplyFilter);

    // The widths the operator gave the columns, kept in the settings a moment
    // after the last drag.
    const TIniFile ini(State.SettingsPath());
    PLUGrid->SetOperatorWidths(ini.ReadString(kGridSection, kPLUWidths, QString()));
    DeptGrid->SetOperatorWidths(ini.ReadString(kGridSection, kDeptWidths, QString()));
    auto *save = new QTimer(this);
    save->setSingleShot(true);
    save->setInterval(500);
    connect(save, &QTimer::timeout, this, &TMainForm::SaveColumnWidths);
    for (TItemGrid *grid : {PLUGrid, DeptGrid})
        connect(grid, &TItemGrid::OperatorWidthsChanged, save, qOverload<>(&QTimer::start));
}

bool TMainForm::SaveColumnWidths() {
    TIniFile ini(State.SettingsPath());
    TIniFile::Batch batch(ini);
    ini.WriteString(kGridSection, kPLUWidths, PLUGrid->OperatorWidthsText());
    ini.WriteString(kGridSection, kDeptWidths, DeptGrid->OperatorWidthsText());
    // Widths are no data: a settings file that cannot take them costs the
    // operator nothing but the widths, and is told when data is saved.
    return batch.Commit();
}

TItemGrid *TMainForm::ActiveGrid() const {
    QWidget *focused = QApplication::focusWidget();
    if (focused && (focused == DeptGrid || DeptGrid->isAncestorOf(focused))) return DeptGrid;
    return PLUGrid;
}

TItemGrid *TMainForm::SearchGrid() const {
    return SearchInDept ? DeptGrid : PLUGrid;
}

void TMainForm::ShowFindBar() {
    SearchInDept = ActiveGrid() == DeptGrid;
    FindBar->show();
    FindEdit->setFocus();
    FindEdit->selectAll();
}

void TMainForm::CloseFindBar() {
    FilterBox->setChecked(false);
    FindBar->hide();
    SearchGrid()->setFocus();
}

bool TMainForm::FindNext(bool backwards) {
    TItemGrid *grid = SearchGrid();
    const TItemTable &table = grid->Model->Table;
    const QString query = FindEdit->text();
    int row = grid->CurrentRow();
    // With the filter on, hidden rows are passed over.
    for (int tries = 0; tries < table.LastRow(); ++tries) {
        row = FindRow(table, row, query, backwards);
        if (row == 0 || !grid->isRowHidden(row - 1)) break;
    }
    if (row == 0) {
        QApplication::beep();
        NotFoundLine = Fill(State.Texts.MessageTexts.sFindNotFound, query);
        StatusLine->SetCaption(NotFoundLine);
        return false;
    }
    // A match ends what the last search said, and nothing else.
    if (!NotFoundLine.isEmpty() && StatusLine->CaptionArea->text() == NotFoundLine)
        StatusLine->SetCaption(QString());
    NotFoundLine.clear();
    grid->SetCurrentCell(row, std::max(1, grid->CurrentCol()));
    return true;
}

void TMainForm::ApplyFilter() {
    if (!FindBar) return;
    const bool filter = FilterBox->isChecked() && FindBar->isVisible();
    const QString query = FindEdit->text();
    for (TItemGrid *grid : {PLUGrid, DeptGrid}) {
        const bool searched = grid == SearchGrid();
        const TItemTable &table = grid->Model->Table;
        grid->setUpdatesEnabled(false);
        for (int r = 1; r <= table.LastRow(); ++r)
            grid->setRowHidden(r - 1, filter && searched && !RowMatches(table, r, query));
        grid->setUpdatesEnabled(true);
    }
}
