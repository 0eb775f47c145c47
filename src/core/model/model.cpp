#include "model.h"

const std::array<TModelRecord, ModelCount> &ModelTable() {
    // Index, HeaderWidth, NameWidth, Title, PLUCount, HasRecycling, DeptCount
    static const std::array<TModelRecord, ModelCount> table = {{
        {0, 24, 24, QString(), 5000, true, 8},
        {1, 48, 40, QString(), 7000, true, 8},
        {2, 24, 24, QString(), 5000, true, 8},
        {3, 48, 40, QString(), 7000, true, 8},
        {4, 48, 40, QString(), 1000, true, 8},
    }};
    return table;
}

int ModelOfTypeCode(int typeCode) {
    return typeCode >= 10 && typeCode <= 13 ? typeCode - 10 : -1;
}

TModelMenus ModelMenus(int modelNo) {
    TModelMenus m;
    m.Logos = modelNo == 1 || modelNo == 3 || modelNo == 4;
    m.LoadSDData = modelNo == 1 || modelNo == 3;
    m.Recycling = modelNo != 4;
    m.Tariff = modelNo == 4;
    return m;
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
