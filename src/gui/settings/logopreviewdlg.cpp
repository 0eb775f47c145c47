#include "logopreviewdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "logo/logo.h"

TLogoPreviewDlg::TLogoPreviewDlg(const QByteArray &record, const QString &caption, QWidget *parent)
    : QDialog(parent) {
    setObjectName("LogoPreviewDlg");
    setWindowTitle(caption);
    auto *column = new QVBoxLayout(this);

    auto *hint = new QLabel("The register prints the logo dot for dot as shown:", this);
    hint->setObjectName("HintLbl");
    column->addWidget(hint);

    const QImage image = LogoImage(record);
    LogoImg = new QLabel(this);
    LogoImg->setObjectName("LogoImg");
    LogoImg->setPixmap(QPixmap::fromImage(image));
    LogoImg->setFixedSize(image.size());
    // The paper around the logo: white, with a frame to show where it ends.
    auto *paper = new QWidget(this);
    paper->setObjectName("LogoPaper");
    paper->setStyleSheet("#LogoPaper { background: white; border: 1px solid gray; }");
    auto *paperLayout = new QHBoxLayout(paper);
    paperLayout->setContentsMargins(8, 8, 8, 8);
    paperLayout->addWidget(LogoImg);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(paper);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setMinimumSize(std::min(image.width() + 40, 440), std::min(image.height() + 40, 480));
    column->addWidget(scroll, 1);

    SizeLbl = new QLabel(this);
    SizeLbl->setObjectName("SizeLbl");
    const int blocks = LogoBlockCount(record.size());
    SizeLbl->setText(QString("%1 x %2 pixels, %3 bytes in %4 block%5")
                         .arg(image.width())
                         .arg(image.height())
                         .arg(record.size())
                         .arg(blocks)
                         .arg(blocks == 1 ? "" : "s"));
    column->addWidget(SizeLbl);

    SendBtn = new QPushButton("Send", this);
    SendBtn->setObjectName("SendBtn");
    SendBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(SendBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(SendBtn);
    row->addWidget(CancelBtn);
    column->addLayout(row);
}
