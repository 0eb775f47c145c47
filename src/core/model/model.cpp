#include "model.h"

namespace {
// Menu columns: Logos, LoadSDData, Recycling, Tariff.
constexpr TModelMenus PlainMenus{false, false, true, false};
constexpr TModelMenus JournalMenus{true, true, true, false};
constexpr TModelMenus TaxiMenus{true, false, false, true};
constexpr auto Nine = TFastKeyLayout::Nine;
constexpr auto Journal64 = TFastKeyLayout::Journal64;
}  // namespace

const std::array<TModelRecord, ModelCount> &ModelTable() {
    // Index, HeaderWidth, NameWidth, Title, PLUCount, HasRecycling, DeptCount,
    // TypeCode, WideRecords, Journal, Menus, FastKeys, UploadsRecycling
    static const std::array<TModelRecord, ModelCount> table = {{
        {0, 24, 24, QString(), 5000, true, 8, 10, false, false, PlainMenus, Nine, true},
        {1, 48, 40, QString(), 7000, true, 8, 11, true, true, JournalMenus, Journal64, true},
        {2, 24, 24, QString(), 5000, true, 8, 12, false, false, PlainMenus, Nine, true},
        {3, 48, 40, QString(), 7000, true, 8, 13, true, true, JournalMenus, Journal64, true},
        {4, 48, 40, QString(), 1000, true, 8, -1, true, false, TaxiMenus, Journal64, false},
    }};
    return table;
}

const TModelRecord &ModelRow(int modelNo) {
    return ModelTable()[modelNo >= 0 && modelNo < ModelCount ? size_t(modelNo) : 0];
}

int ModelOfTypeCode(int typeCode) {
    for (const TModelRecord &m : ModelTable())
        if (m.TypeCode >= 0 && m.TypeCode == typeCode) return m.Index;
    return -1;
}

TModelMenus ModelMenus(int modelNo) {
    return ModelRow(modelNo).Menus;
}

bool TModelState::SelectModel(int n) {
    if (n >= 0 && n < ModelCount) CurrentModel = ModelTable()[size_t(n)];
    return true;
}

void TModelState::ApplyModel(const QStringList &modelNames) {
    ModelNo = CurrentModel.Index;
    const QString name = modelNames.value(ModelNo);
    CurrentModel.Title = QString("Veltrano " + name).left(50);
    PLUCount = CurrentModel.PLUCount;
    DeptCount = CurrentModel.DeptCount;
    NameWidth = CurrentModel.NameWidth;
    HeaderWidth = CurrentModel.HeaderWidth;
    AppliedModelNo = ModelNo;
}
