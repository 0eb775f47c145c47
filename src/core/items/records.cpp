#include "records.h"

#include <QLocale>
#include <cmath>
#include <cstring>

#include "items/itemtable.h"
#include "text/bytes.h"
#include "text/cp1250.h"
#include "text/helpers.h"

int64_t CellInteger(const QString &text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

int64_t CellScaled(const QString &text, int64_t factor) {
    bool ok = false;
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return 0;
    // nearbyint rounds a half to the even integer in the default rounding mode.
    return int64_t(std::nearbyint(v * double(factor)));
}

QString FormatNumber(double value, int decimals) {
    QString s = QString::number(value, 'f', decimals);
    const QChar sep = DecimalSeparator();
    if (sep != u'.') s.replace(u'.', sep);
    return s;
}

QString RecordText(const unsigned char *field, int width) {
    int n = 0;
    while (n < width && field[n] != 0) ++n;
    return cp1250::Decode(reinterpret_cast<const char *>(field), n);
}

void SetRecordText(unsigned char *field, int width, const QString &text) {
    const QByteArray b = cp1250::Encode(text).left(width);
    std::memcpy(field, b.constData(), size_t(b.size()));
}

void BuildPLURecord(const TItemTable &plu, int row, const TRecordLayout &l, int decimals,
                    unsigned char *r) {
    const int64_t priceFactor = IntPower(10, decimals);
    Int64ToBcd(CellInteger(plu.Cell(row, pcBarcode)), TRecordLayout::BarcodeDigits,
               r + TRecordLayout::Barcode);
    SetRecordText(r + TRecordLayout::Name, l.W, plu.Cell(row, pcName));
    bytes::SetU32le(r + l.Price(), uint32_t(CellScaled(plu.Cell(row, pcPrice), priceFactor)));
    r[l.Dept()] = uint8_t(CellInteger(plu.Cell(row, pcDept)) - 1);
    bytes::SetU32le(r + l.Stock(), uint32_t(CellScaled(plu.Cell(row, pcStock), 1000)));
    r[l.Recycle()] = uint8_t(CellInteger(plu.Cell(row, pcRecycle)));
    bytes::SetU16le(r + l.Number(), uint32_t(row));
    r[l.Alcohol()] = uint8_t(CellInteger(plu.Cell(row, pcAlcohol)));
}

void BuildDeptRecord(const TItemTable &dept, int row, const TRecordLayout &l, int decimals,
                     unsigned char *r) {
    SetRecordText(r, l.W, dept.Cell(row, dcName));
    r[l.DeptTax()] = uint8_t(CellInteger(dept.Cell(row, dcTax)) - 1);
    bytes::SetU32be(r + l.DeptPrice(),
                    uint32_t(CellScaled(dept.Cell(row, dcPrice), IntPower(10, decimals))));
}

void StorePLURecord(TItemTable &plu, int row, const TRecordLayout &l, int decimals,
                    const unsigned char *r) {
    if (r[0] == 0xFF) {
        for (int col = pcBarcode; col <= pcUpdate; ++col) plu.SetCell(row, col, plu.Default(col));
        return;
    }
    const double priceFactor = double(IntPower(10, decimals));
    plu.SetCell(
        row, pcBarcode,
        QString::number(BcdToInt64(r + TRecordLayout::Barcode, TRecordLayout::BarcodeDigits)));
    plu.SetCell(row, pcName, RecordText(r + TRecordLayout::Name, l.W));
    plu.SetCell(row, pcPrice, FormatNumber(bytes::I32le(r + l.Price()) / priceFactor, 2));
    plu.SetCell(row, pcDept, QString::number(r[l.Dept()] + 1));
    plu.SetCell(row, pcStock, FormatNumber(bytes::I32le(r + l.Stock()) / 1000.0, 3));
    plu.SetCell(row, pcRecycle, QString::number(r[l.Recycle()]));
    plu.SetCell(row, pcAlcohol, QString::number(r[l.Alcohol()]));
}

void StoreDeptRecord(TItemTable &dept, int row, const TRecordLayout &l, int decimals,
                     const unsigned char *r, const QString &defaultName) {
    const bool unnamed = r[0] == 0xFF || r[0] == 0;
    dept.SetCell(row, dcName,
                 unnamed ? QString("%1 %2").arg(defaultName).arg(row) : RecordText(r, l.W));
    dept.SetCell(row, dcTax, QString::number(r[l.DeptTax()] + 1));
    dept.SetCell(row, dcPrice,
                 FormatNumber(bytes::I32be(r + l.DeptPrice()) / double(IntPower(10, decimals)), 2));
}
