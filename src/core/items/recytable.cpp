/*
 * Refills all 100 entries with their number and the given price.
 */
#include "recytable.h"

void TRecyTable::Reset(const QString &priceDefault) {
    for (int n = 1; n <= Count; ++n) Entry(n) = {QString::number(n), priceDefault};
    Given = false;
}
