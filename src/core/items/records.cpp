#include "records.h"

#include <cmath>

#include "items/itemnumbers.h"
#include "items/itemtable.h"
#include "text/cp1250.h"
#include "text/helpers.h"

int64_t CellInteger(const QString &text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

int64_t CellScaled(const QString &text, int decimals) {
    int64_t v = 0;
    return ParseDecimal(text, decimals, v) ? v : 0;
}

QString FormatNumber(double value, int decimals) {
    QString s = QString::number(value, 'f', decimals);
    const QChar sep = DecimalSeparator();
    if (sep != u'.') s.replace(u'.', sep);
    return s;
}

void BuildPLURecord(const TItemTable &plu, int row, const TRecordLayout &l, int decimals,
                    TByteView r) {
    r.SetBcd(TRecordLayout::Barcode, TRecordLayout::BarcodeDigits,
             CellInteger(plu.Cell(row, pcBarcode)));
    r.SetText(TRecordLayout::Name, l.W, plu.Cell(row, pcName));
    r.SetU32le(l.Price(), uint32_t(CellScaled(plu.Cell(row, pcPrice), decimals)));
    r.SetU8(l.Dept(), uint32_t(CellInteger(plu.Cell(row, pcDept)) - 1));
    r.SetU32le(l.Stock(), uint32_t(CellScaled(plu.Cell(row, pcStock), 3)));
    r.SetU8(l.Recycle(), uint32_t(CellInteger(plu.Cell(row, pcRecycle))));
    r.SetU16le(l.Number(), uint32_t(row));
    r.SetU8(l.Alcohol(), uint32_t(CellInteger(plu.Cell(row, pcAlcohol))));
}

void BuildDeptRecord(const TItemTable &dept, int row, const TRecordLayout &l, int decimals,
                     TByteView r) {
    r.SetText(0, l.W, dept.Cell(row, dcName));
    r.SetU8(l.DeptTax(), uint32_t(CellInteger(dept.Cell(row, dcTax)) - 1));
    r.SetU32be(l.DeptPrice(), uint32_t(CellScaled(dept.Cell(row, dcPrice), decimals)));
}

void StorePLURecord(TItemTable &plu, int row, const TRecordLayout &l, int decimals,
                    const TByteView r) {
    if (r.U8(0) == 0xFF) {
        for (int col = pcBarcode; col <= pcUpdate; ++col) plu.SetCell(row, col, plu.Default(col));
        return;
    }
    const double priceFactor = double(IntPower(10, decimals));
    plu.SetCell(row, pcBarcode,
                QString::number(r.Bcd(TRecordLayout::Barcode, TRecordLayout::BarcodeDigits)));
    plu.SetCell(row, pcName, r.Text(TRecordLayout::Name, l.W));
    plu.SetCell(row, pcPrice, FormatNumber(r.I32le(l.Price()) / priceFactor, 2));
    plu.SetCell(row, pcDept, QString::number(r.U8(l.Dept()) + 1));
    plu.SetCell(row, pcStock, FormatNumber(r.I32le(l.Stock()) / 1000.0, 3));
    plu.SetCell(row, pcRecycle, QString::number(r.U8(l.Recycle())));
    plu.SetCell(row, pcAlcohol, QString::number(r.U8(l.Alcohol())));
}

void StoreDeptRecord(TItemTable &dept, int row, const TRecordLayout &l, int decimals,
                     const TByteView r, const QString &defaultName) {
    const bool unnamed = r.U8(0) == 0xFF || r.U8(0) == 0;
    dept.SetCell(row, dcName, unnamed ? Fill(QString("%1 %2"), defaultName, row) : r.Text(0, l.W));
    dept.SetCell(row, dcTax, QString::number(r.U8(l.DeptTax()) + 1));
    dept.SetCell(row, dcPrice,
                 FormatNumber(r.I32be(l.DeptPrice()) / double(IntPower(10, decimals)), 2));
}
