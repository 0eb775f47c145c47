#pragma once
// The register family's models and the model the program works with.

#include <QString>
#include <QStringList>
#include <array>
#include <span>

#include "model/transferitems.h"

// Which model-dependent commands a model offers (menu items and the toolbar
// buttons of the same commands).
struct TModelMenus {
    bool Logos = false;       // separator LogoSeparator, "Head Logo", "Tail Logo": it prints logos
    bool LoadSDData = false;  // "Load SD Data": it writes its tables to an SD card
    // "Recycling...", "Fast sale buttons...", "Upload PLU Report"; the toolbar's
    // "Fast" and "Recycling..." are enabled by a Test for it.
    bool Recycling = false;
    // "Tariff", "Set Discount...", "Driver Message..."; the toolbar's "Tariff",
    // "CARS", "Discount" and "Drivers" are enabled by a Test for it.
    bool Tariff = false;
};

// The layout of the fast sale buttons' blocks.
enum class TFastKeyLayout {
    Nine,       // eight keys of nine bytes in one block
    Journal64,  // the journal models' table, 64-byte entries
};

// What the parameter dialog shows for a model.
struct TParaDlgShows {
    bool LogoFlags = false;      // Flag27 "PRINT HEAD LOG" and Flag31 "PRINT TAIL LOG"
    bool MiniMenuFlags = false;  // Flag32 "MINI-MENU ACTIVE" and Flag33 "USE EFT POS"
    // The key numbers that the captions of Flag32 and Flag33 name, where a
    // language file writes them in: a caption that names another model's key
    // shows this model's instead.
    int MiniMenuKey = 24;
    int EftPosKey = 25;
    bool RatesAndClerks = true;  // the rates panel and the clerks group
};

// One model of the family: its limits and what it can do. Every difference
// between the models is a column here, so a new model is one new row of the
// table in model.cpp (and its display name in the language files).
struct TModelRecord {
    int Index = 0;              // model number, equal to the row number
    const char *Name = "";      // display name; a language file may replace it
    int HeaderWidth = 0;        // characters per receipt header or trailer line
    int NameWidth = 0;          // characters of a PLU or department name
    QString Title;              // filled when the model is applied
    int PLUCount = 0;           // PLU rows
    bool HasRecycling = false;  // the "Recycling..." item (the menu rules overrule it)
    int DeptCount = 0;          // departments

    int TypeCode = -1;         // what its status block reports; -1: none
    bool WideRecords = false;  // PLU and department records with 40-character names
    bool Journal = false;      // keeps an electronic journal
    TModelMenus Menus;         // the commands it offers
    TFastKeyLayout FastKeys = TFastKeyLayout::Nine;  // the fast sale buttons' table and blocks
    bool UploadsRecycling = true;  // its recycling area and fast sale buttons can be read
    TParaDlgShows Para;            // what the parameter dialog shows
};

// The number of models, and the table, one row per model number.
extern const int ModelCount;
std::span<const TModelRecord> ModelTable();

// Row n of the table; row 0 for a number outside it.
const TModelRecord &ModelRow(int modelNo);

// Models that keep an electronic journal.
inline bool HasJournal(int modelNo) {
    return ModelRow(modelNo).Journal;
}

// The register's type code in its status block, mapped to a model number;
// -1 for a code the program does not know.
int ModelOfTypeCode(int typeCode);

TModelMenus ModelMenus(int modelNo);

// Whether a model has what an item transfers, from its columns: the tariff
// table only where the tariff commands are, a logo only where it prints logos;
// its recycling area and fast sale buttons are read back only where
// UploadsRecycling says. Every other item every model has.
bool ModelHasItem(int modelNo, TDownloadItem item);
bool ModelHasItem(int modelNo, TUploadItem item);

// The display names of the models, by model number, before any language file.
QStringList ModelDisplayNames();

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
