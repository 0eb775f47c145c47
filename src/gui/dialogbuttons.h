#pragma once
// The OK and Cancel buttons at the foot of a dialog.

#include <QHBoxLayout>
#include <QPushButton>

// Makes `OKBtn` (the default button) and `CancelBtn`, Cancel rejecting the
// dialog, and returns them right-aligned in a row. What OK does is the
// caller's.
inline QHBoxLayout *OkCancelRow(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel) {
    ok = new QPushButton("OK", dialog);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    cancel = new QPushButton("Cancel", dialog);
    cancel->setObjectName("CancelBtn");
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
