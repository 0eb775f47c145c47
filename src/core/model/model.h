#pragma once
// The register family's five models and the model the program works with.

#include <QString>
#include <QStringList>
#include <array>

// Which model-dependent menu items a model shows.
struct TModelMenus {
    bool Logos = false;       // separator N15, "Head Logo", "Tail Logo"
    bool LoadSDData = false;  // "Load SD Data"
    bool Recycling = false;   // "Recycling...", "Fast sale buttons...", "Upload PLU Report"
    bool Tariff = false;      // "Tariff", "Set Discount...", "Driver Message..."
};

// The layout of the fast sale buttons' blocks.
enum class TFastKeyLayout {
    Nine,       // eight keys of nine bytes in one block
    Journal64,  // the journal models' table, 64-byte entries
};

// One model of the family: its limits and what it can do. Every difference
// between the models is a column here, so a new model is one new row.
struct TModelRecord {
    int Index = 0;
    int HeaderWidth = 0;  // characters per receipt header or trailer line
    int NameWidth = 0;    // characters of a PLU or department name
    QString Title;        // filled when the model is applied
    int PLUCount = 0;
    bool HasRecycling = false;
    int DeptCount = 0;

    int TypeCode = -1;         // what its status block reports; -1: none
    bool WideRecords = false;  // PLU and department records with 40-character names
    bool Journal = false;      // keeps an electronic journal
    TModelMenus Menus;         // the menu items it shows
    TFastKeyLayout FastKeys = TFastKeyLayout::Nine;
    bool UploadsRecycling = true;  // its recycling area and fast sale buttons can be read
};

constexpr int ModelCount = 5;
const std::array<TModelRecord, ModelCount> &ModelTable();

// Row n of the table; row 0 for a number outside it.
const TModelRecord &ModelRow(int modelNo);

// Models that keep an electronic journal (the wide fast-key editor, SD cards).
inline bool HasJournal(int modelNo) {
    return ModelRow(modelNo).Journal;
}

// The register's type code in its status block, mapped to a model number;
// -1 for a code the program does not know.
int ModelOfTypeCode(int typeCode);

TModelMenus ModelMenus(int modelNo);

// The current model and the limits published to the rest of the program.
class TModelState {
  public:
    int ModelNo = 0;
    TModelRecord CurrentModel;  // all zero until the first SelectModel
    int AppliedModelNo = -1;    // -1 while a Test runs: any model is accepted

    // Limits of the applied model.
    int PLUCount = 5000;
    int DeptCount = 8;
    int NameWidth = 24;
    int HeaderWidth = 24;

    // Copies row n into CurrentModel; any other n copies nothing.
    bool SelectModel(int n);

    // The data half of applying a model: model number, title and the published
    // limits. The window half (caption, grid rows, menus) is the main window's.
    void ApplyModel(const QStringList &modelNames);
};
