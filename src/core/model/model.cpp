/*
 * Holds the fixed table of models and the lookups over it: by number (falling back to row 0), by
 * the type code a status block reports, and by which menus and transfer items a model has.
 * TModelState works in two steps. SelectModel copies a row into CurrentModel, and ApplyModel then
 * publishes that row's number, title and limits. The published values therefore change only when
 * ApplyModel runs after a selection.
 */
#include "model.h"

#include <iterator>

namespace {

// Short names for the fast key layouts the rows below use.
constexpr auto Nine = TFastKeyLayout::Nine;
constexpr auto Journal64 = TFastKeyLayout::Journal64;

// The models, one row per model number. A new model is one new row (and its
// display name, section "CaptionItem Titles", in the language files).
constinit const TModelRecord Rows[] = {
    {.Index = 0,
     .Name = "Kalmiron Plus",
     .HeaderWidth = 24,
     .NameWidth = 24,
     .Title = {},
     .PLUCount = 5000,
     .HasRecycling = true,
     .DeptCount = 8,
     .TypeCode = 10,
     .WideRecords = false,
     .Journal = false,
     .Menus = {.Logos = false, .LoadSDData = false, .Recycling = true, .Tariff = false},
     .FastKeys = Nine,
     .UploadsRecycling = true,
     .Para = {.LogoFlags = false,
              .MiniMenuFlags = false,
              .MiniMenuKey = 24,
              .EftPosKey = 25,
              .RatesAndClerks = true}},
    {.Index = 1,
     .Name = "KALMIRON E",
     .HeaderWidth = 48,
     .NameWidth = 40,
     .Title = {},
     .PLUCount = 7000,
     .HasRecycling = true,
     .DeptCount = 8,
     .TypeCode = 11,
     .WideRecords = true,
     .Journal = true,
     .Menus = {.Logos = true, .LoadSDData = true, .Recycling = true, .Tariff = false},
     .FastKeys = Journal64,
     .UploadsRecycling = true,
     .Para = {.LogoFlags = true,
              .MiniMenuFlags = true,
              .MiniMenuKey = 24,
              .EftPosKey = 25,
              .RatesAndClerks = true}},
    {.Index = 2,
     .Name = "Tessik Plus",
     .HeaderWidth = 24,
     .NameWidth = 24,
     .Title = {},
     .PLUCount = 5000,
     .HasRecycling = true,
     .DeptCount = 8,
     .TypeCode = 12,
     .WideRecords = false,
     .Journal = false,
     .Menus = {.Logos = false, .LoadSDData = false, .Recycling = true, .Tariff = false},
     .FastKeys = Nine,
     .UploadsRecycling = true,
     .Para = {.LogoFlags = false,
              .MiniMenuFlags = true,
              .MiniMenuKey = 22,
              .EftPosKey = 23,
              .RatesAndClerks = true}},
    {.Index = 3,
     .Name = "Tessik E",
     .HeaderWidth = 48,
     .NameWidth = 40,
     .Title = {},
     .PLUCount = 7000,
     .HasRecycling = true,
     .DeptCount = 8,
     .TypeCode = 13,
     .WideRecords = true,
     .Journal = true,
     .Menus = {.Logos = true, .LoadSDData = true, .Recycling = true, .Tariff = false},
     .FastKeys = Journal64,
     .UploadsRecycling = true,
     .Para = {.LogoFlags = true,
              .MiniMenuFlags = true,
              .MiniMenuKey = 24,
              .EftPosKey = 25,
              .RatesAndClerks = true}},
    // The taxi register: tariffs, cars and drivers instead of the recycling
    // table and the fast sale buttons; its status block names no model.
    {.Index = 4,
     .Name = "VODEN T",
     .HeaderWidth = 48,
     .NameWidth = 40,
     .Title = {},
     .PLUCount = 1000,
     .HasRecycling = true,
     .DeptCount = 8,
     .TypeCode = -1,
     .WideRecords = true,
     .Journal = false,
     .Menus = {.Logos = true, .LoadSDData = false, .Recycling = false, .Tariff = true},
     .FastKeys = Journal64,
     .UploadsRecycling = false,
     .Para = {.LogoFlags = true,
              .MiniMenuFlags = true,
              .MiniMenuKey = 24,
              .EftPosKey = 25,
              .RatesAndClerks = false}},
};

}  // namespace

// Counted from the array itself, so adding a row raises the count. ModelRow and SelectModel test
// model numbers against it.
const int ModelCount = int(sizeof(Rows) / sizeof(Rows[0]));

// A span over the static rows, which stay valid for the whole run of the program.
std::span<const TModelRecord> ModelTable() {
    return Rows;
}

const TModelRecord &ModelRow(int modelNo) {
    // Any number outside 0..ModelCount-1, such as -1 or 5, gives row 0.
    return Rows[modelNo >= 0 && modelNo < ModelCount ? modelNo : 0];
}

int ModelOfTypeCode(int typeCode) {
    // Rows with TypeCode -1 are skipped, so a reported code of -1 does not match the row whose
    // status block names no model.
    for (const TModelRecord &m : Rows)
        if (m.TypeCode >= 0 && m.TypeCode == typeCode) return m.Index;
    // -1 when no row reports this code, for example 14.
    return -1;
}

TModelMenus ModelMenus(int modelNo) {
    return ModelRow(modelNo).Menus;
}

bool ModelHasItem(int modelNo, TDownloadItem item) {
    const TModelRecord &m = ModelRow(modelNo);
    // Only the tariff table and the logo depend on the model; every other download item exists on
    // each model.
    switch (item) {
        case TDownloadItem::Tariff:
            return m.Menus.Tariff;
        case TDownloadItem::Logo:
            return m.Menus.Logos;
        default:
            return true;
    }
}

bool ModelHasItem(int modelNo, TUploadItem item) {
    const TModelRecord &m = ModelRow(modelNo);
    // Both items follow UploadsRecycling. Row 4 has it false, so neither can be read back from
    // that model.
    switch (item) {
        case TUploadItem::Recycling:
        case TUploadItem::FastSaleButton:
            return m.UploadsRecycling;
        default:
            return true;
    }
}

QStringList ModelDisplayNames() {
    QStringList names;
    // The names as the table writes them, in row order, so position n of the list is model n.
    for (const TModelRecord &m : Rows) names << QString::fromUtf8(m.Name);
    return names;
}

bool TModelState::SelectModel(int n) {
    // An n outside the table leaves CurrentModel as it was, and the call returns true either way.
    if (n >= 0 && n < ModelCount) CurrentModel = Rows[n];
    return true;
}

void TModelState::ApplyModel(const QStringList &modelNames) {
    // The model number comes from the row SelectModel last copied, not from an argument.
    ModelNo = CurrentModel.Index;
    // value() gives an empty name when the list is shorter than the model number, which leaves
    // only the prefix in the title.
    const QString name = modelNames.value(ModelNo);
    // The title is cut to at most 50 characters.
    CurrentModel.Title = QString("Veltrano " + name).left(50);
    PLUCount = CurrentModel.PLUCount;
    DeptCount = CurrentModel.DeptCount;
    NameWidth = CurrentModel.NameWidth;
    HeaderWidth = CurrentModel.HeaderWidth;
    // AppliedModelNo now names this model instead of the -1 that accepts any model.
    AppliedModelNo = ModelNo;
}
