/*
 * Builds the data range dialog: a hexadecimal base field, a decimal count field and a ROM/RAM
 * choice, and turns them into a TDumpRange. Execute focuses and selects the base field, runs the
 * dialog modally and only after OK asks Range to convert. The event filter on Edit1 sees only key
 * presses, so Range checks every character of both texts again before DumpRangeProblem judges the
 * converted range.
 */
#include "datadlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogbuttons.h"

namespace {

// True only for ASCII 0-9, A-F and a-f. Other Unicode digits that QChar::isDigit accepts are
// refused here.
bool IsHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

}  // namespace

TDataDlg::TDataDlg(QWidget *parent) : QDialog(parent) {
    setObjectName("DataDlg");
    setWindowTitle("Data range");

    // The fields start at base 0 and count 8. The filter installed here is eventFilter below.
    Edit1 = new QLineEdit("0", this);
    Edit1->setObjectName("Edit1");
    Edit1->installEventFilter(this);
    Edit2 = new QLineEdit("8", this);
    Edit2->setObjectName("Edit2");
    auto *form = new QFormLayout;
    auto *label1 = new QLabel("Base addr(hex):", this);
    label1->setObjectName("Label1");
    auto *label2 = new QLabel("Package count::", this);
    label2->setObjectName("Label2");
    form->addRow(label1, Edit1);
    form->addRow(label2, Edit2);

    RadioGroup1 = new QGroupBox(this);
    RadioGroup1->setObjectName("RadioGroup1");
    AreaButtons = new QButtonGroup(this);
    auto *areas = new QHBoxLayout(RadioGroup1);
    // Each button's id is the number of buttons added before it, so ROM gets 0 and RAM gets 1, the
    // ids Range reads through checkedId.
    for (const char *name : {"ROM", "RAM"}) {
        auto *r = new QRadioButton(name, RadioGroup1);
        r->setObjectName(QString("RadioGroup1Item%1").arg(AreaButtons->buttons().size()));
        areas->addWidget(r);
        AreaButtons->addButton(r, AreaButtons->buttons().size());
    }
    // ROM is checked so that a choice exists from the first showing.
    AreaButtons->button(0)->setChecked(true);

    auto *column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(RadioGroup1);
    // OkCancelRow sets OKBtn and CancelBtn; only OK's click is connected in this constructor.
    column->addLayout(OkCancelRow(this, OKBtn, CancelBtn));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // The dialog cannot be resized: its width is at least 260 pixels and its height is the
    // layout's.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

bool TDataDlg::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys without a character (arrows, Delete) and control characters
        // (Backspace, Return) do their usual work; of the rest only the
        // hexadecimal digits get through.
        if (text.size() == 1 && text[0].unicode() >= 32 && !IsHexDigit(text[0])) return true;
    }
    // Every other event, and every other watched object, goes on to the base class unchanged.
    return QDialog::eventFilter(watched, event);
}

// Converts into a local TDumpRange and writes the caller's range only when every check passes, so
// on false the range is left as it was. Example: base "1F", count "8" and RAM give BasePage 31,
// PageCount 8, Area 1.
bool TDataDlg::Range(TDumpRange &range) const {
    bool baseOk = false, countOk = false;
    const QString base = Edit1->text().trimmed(), count = Edit2->text().trimmed();
    TDumpRange r;
    r.BasePage = base.toInt(&baseOk, 16);
    r.PageCount = count.toInt(&countOk, 10);
    r.Area = AreaButtons->checkedId() == 1 ? 1 : 0;
    // Signs and prefixes are no part of the numbers typed here.
    for (QChar c : base) baseOk = baseOk && IsHexDigit(c);
    for (QChar c : count) countOk = countOk && c.isDigit();
    // Any non-empty text from DumpRangeProblem counts as failure, just as a text that does not
    // convert does.
    if (!baseOk || !countOk || !DumpRangeProblem(r).isEmpty()) return false;
    range = r;
    return true;
}

bool TDataDlg::Execute(TDumpRange &range) {
    // What was typed last time stays; the base address is typed first.
    Edit1->setFocus();
    Edit1->selectAll();
    // Range is asked only after OK; Cancel returns false before range is touched.
    if (exec() != QDialog::Accepted) return false;
    if (!Range(range)) {
        QApplication::beep();
        return false;
    }
    return true;
}
