#pragma once
// The checks of the transfer selection dialogs before they close with OK: the
// rows about to be sent must be complete and the PLU range must make sense.

#include <QString>

class TItemTables;
struct TMessageTexts;

// The message that keeps the download dialog open, or an empty text. `plu` and
// `dept` say whether those items are ticked; the range check runs last and
// always. Every cell of every row about to be sent then passes the grid's own
// check (which writes numbers in their checked form), so nothing that is not
// a number, or does not fit its field, goes to the register; a refused cell
// is named by its row and column.
QString CheckDownloadSelection(TItemTables &tables, const TMessageTexts &texts, bool plu, bool dept,
                               int first, int last, int pluCount);

// The upload dialog's range check: PLU numbers 1 to 10000, last not below first.
QString CheckUploadRange(const TMessageTexts &texts, int first, int last);
