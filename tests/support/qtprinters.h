/*
 * Gives gtest PrintTo overloads so failed assertions show Qt strings, string lists and byte arrays
 * readably, along with the project's item sets, link results and fast-key records.
 */
#pragma once
// Readable gtest output for Qt values. Included into every test source.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os) {
    *os << '{';
    // Only the first element goes without the leading comma, so a two-entry list prints as {"a",
    // "b"}.
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << '}';
}
inline void PrintTo(const QByteArray &b, std::ostream *os) {
    *os << "hex[" << b.toHex(' ').toStdString() << ']';
}
#include "model/transferitems.h"
template <typename Item>
void PrintTo(const TItemSet<Item> &s, std::ostream *os) {
    *os << "items{mask " << s.Mask() << '}';
}
#include "link/linkresult.h"
inline void PrintTo(TLinkResult r, std::ostream *os) {
    *os << LinkResultName(r);
}
#include "fastkeys/fastkeys.h"
inline void PrintTo(const TSign &k, std::ostream *os) {
    *os << "{" << k.Index << ", \"" << k.Barcode.toStdString() << "\", " << k.Sign << "}";
}
inline void PrintTo(const TSignEJ &k, std::ostream *os) {
    *os << "{" << k.DepNo << ", kind " << k.KeyType << ", sign " << k.Sign << ", codes";
    for (const QString &c : k.Barcode) *os << " \"" << c.toStdString() << '"';
    *os << "}";
}
