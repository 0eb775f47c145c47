// Edit > Change prices...: the prices of the selected rows of the grid with
// the focus (or of all its rows) changed at once, as one undo step.
#include <QMenu>
#include <algorithm>

#include "items/itemdialogs.h"
#include "items/itemgrid.h"
#include "items/pricechangedlg.h"
#include "mainform.h"
#include "status.h"
#include "text/helpers.h"

void TMainForm::CreatePriceCommand() {
    ChangePricesItem = EditMenu->addAction("C&hange prices...");
    ChangePricesItem->setObjectName("ChangePricesItem");
    connect(ChangePricesItem, &QAction::triggered, this, &TMainForm::ChangePricesItemClick);
}

TPriceChangeDlg *TMainForm::PriceChangeDialog() {
    if (!PriceChangeDlg) {
        PriceChangeDlg = new TPriceChangeDlg(State.Texts.MessageTexts, this);
        Translate(PriceChangeDlg);
    }
    return PriceChangeDlg;
}

void TMainForm::ChangePricesItemClick() {
    TItemGrid *grid = ActiveGrid();
    // What is being typed counts: the cell is checked first.
    if (!grid->CheckCurrentCell()) return;
    QList<int> rows;
    for (const QModelIndex &i : grid->selectionModel()->selectedIndexes())
        if (!grid->isRowHidden(i.row()) && !rows.contains(i.row() + 1)) rows << i.row() + 1;
    if (rows.isEmpty() && grid->CurrentRow() > 0) rows << grid->CurrentRow();
    std::sort(rows.begin(), rows.end());

    TPriceChangeDlg *dialog = PriceChangeDialog();
    TItemTable &table = grid->Model->Table;
    dialog->Setup(table, rows, SessionCtl->PriceDecimals());
    if (DocumentCtl->Dialogs()->Exec(*dialog) != QDialog::Accepted) return;
    const TPriceChangePlan plan = dialog->Plan();
    grid->Model->Checkpoint("Edit");  // what came before is a step of its own
    if (!ApplyPriceChange(table, plan)) return;
    grid->Model->OperatorEdited();
    grid->Model->Checkpoint("Change prices");
    StatusLine->SetCaption(Fill(State.Texts.MessageTexts.sPriceChangeDone, plan.Changes.size()));
}
