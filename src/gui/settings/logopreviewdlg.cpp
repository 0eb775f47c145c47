/*
 * Shows a logo record as the picture it decodes to, on white framed paper inside a scroll area.
 * Below it sits a line giving the picture's size, the record's length and, when there is more than
 * one block, the block count. Send accepts the dialog and Cancel rejects it.
 */
#include "logopreviewdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "lang/languageapplier.h"
#include "logo/logo.h"
#include "text/helpers.h"
#include "text/sharedtexts.h"

TLogoPreviewDlg::TLogoPreviewDlg(const QByteArray &record, const QString &caption, QWidget *parent,
                                 const TMessageTexts *texts)
    : QDialog(parent) {
    setObjectName("LogoPreviewDlg");
    setWindowTitle(caption);
    MarkFilledText(this);  // the item's name
    auto *column = new QVBoxLayout(this);

    auto *hint = new QLabel("The register prints the logo dot for dot as shown:", this);
    hint->setObjectName("HintLbl");
    column->addWidget(hint);

    const QImage image = LogoImage(record);
    LogoImg = new QLabel(this);
    LogoImg->setObjectName("LogoImg");
    LogoImg->setPixmap(QPixmap::fromImage(image));
    // The label is fixed to the image's size so the picture is never scaled, and one dot shows as
    // one pixel.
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
    // The scroll area's minimum is the image plus 40 pixels, capped at 440 by 480. For example, a
    // 384×120 image gives 424×160, and a 600×300 image gives 440×340.
    scroll->setMinimumSize(std::min(image.width() + 40, 440), std::min(image.height() + 40, 480));
    column->addWidget(scroll, 1);

    SizeLbl = new QLabel(this);
    SizeLbl->setObjectName("SizeLbl");
    MarkFilledText(SizeLbl);
    const TMessageTexts english;
    // When no texts are given, a default-constructed TMessageTexts supplies them.
    const TMessageTexts &t = texts ? *texts : english;
    const int blocks = LogoBlockCount(record.size());
    // The size line is built in two steps: first the width and height go in, then the record's
    // byte count, plus the block count when there is more than one block.
    const QString size =
        Fill((blocks == 1 ? t.sLogoSizeOne : t.sLogoSize), image.width(), image.height());
    SizeLbl->setText(blocks == 1 ? size.arg(record.size()) : Fill(size, record.size(), blocks));
    column->addWidget(SizeLbl);

    SendBtn = new QPushButton("Send", this);
    SendBtn->setObjectName("SendBtn");
    // Making Send the default means Enter sends the logo.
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
