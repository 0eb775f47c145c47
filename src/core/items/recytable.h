#pragma once
// The recycling table: the register's 100 recycling packages, each with its
// number text and its package price text (two decimals, the locale's decimal
// separator). A PLU refers to a package by its number in its "Recycle" cell.

#include <QString>
#include <array>

struct TRecy {
    QString No;     // "1" .. "100"
    QString Price;  // the price default at start
    bool operator==(const TRecy &) const = default;
};

class TRecyTable {
  public:
    static constexpr int Count = 100;

    explicit TRecyTable(const QString &priceDefault) { Reset(priceDefault); }

    // Every entry back to its place number and the price default; the table
    // is no longer given.
    void Reset(const QString &priceDefault);

    // Entries 1 .. 100.
    TRecy &Entry(int n) { return Entries[size_t(n - 1)]; }
    const TRecy &Entry(int n) const { return Entries[size_t(n - 1)]; }

    // The same entries (whether they were given does not count).
    bool operator==(const TRecyTable &other) const { return Entries == other.Entries; }

    std::array<TRecy, Count> Entries;
    // Whether the entries are the operator's: read from a file, confirmed in
    // the recycling dialog, uploaded, imported from an SD card or filled with
    // test data. The start and New leave a table that is not given, and a
    // download does not send it: the register keeps its own prices.
    bool Given = false;
};
