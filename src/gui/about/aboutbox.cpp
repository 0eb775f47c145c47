/*
 * Shows a fixed-size dialog with a drawn register picture, the current model's title, the program
 * version, the build date, and a company line that is hidden when the company name is empty. The
 * constructor only builds the widgets and the layout. Execute calls Refresh before exec, so the
 * texts are read from the program state on each show and pick up any language or model change made
 * since the last one.
 */
#include "aboutbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "lang/languageapplier.h"
#include "session/programstate.h"
#include "status.h"

#ifndef VELTRANO_VERSION
// Without a build-time definition, the version reads "Version 0".
#define VELTRANO_VERSION "0"
#endif
#ifndef VELTRANO_BUILD_DATE
#define VELTRANO_BUILD_DATE ""
#endif

namespace {

// A cash register drawn in a few strokes: the program's picture.
QPixmap RegisterPicture() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.setBrush(QColor(220, 228, 240));
    p.drawRoundedRect(6, 26, 52, 30, 4, 4);  // the body
    p.setBrush(QColor(40, 90, 40));
    p.drawRect(14, 8, 36, 14);  // the display
    p.setBrush(QColor(0, 0, 128));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col) p.drawRect(12 + col * 11, 32 + row * 10, 6, 5);
    return pixmap;
}

}  // namespace

TAboutBox::TAboutBox(TProgramState &state, QWidget *parent) : QDialog(parent), State(state) {
    setObjectName("AboutBox");
    setWindowTitle("About...");
    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setPixmap(RegisterPicture());
    ProgramIcon->setAlignment(Qt::AlignTop);

    NameLabel = new TLabel3D(QString(), this);
    NameLabel->setObjectName("NameLabel");
    QFont big = NameLabel->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    NameLabel->setFont(big);
    Version = new QLabel(this);
    Version->setObjectName("Version");
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label3D1 = new TLabel3D(QString(), this);
    Label3D1->setObjectName("Label3D1");
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Filled in on every show; their texts are shared texts.
    for (QLabel *l :
         {static_cast<QLabel *>(NameLabel), Version, Label1, static_cast<QLabel *>(Label3D1)})
        MarkFilledText(l);

    auto *texts = new QVBoxLayout;
    texts->addWidget(NameLabel);
    texts->addWidget(Version);
    texts->addWidget(Label1);
    texts->addSpacing(8);
    texts->addWidget(Label3D1);
    texts->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(ProgramIcon);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    // SetFixedSize keeps the dialog at its layout's size hint, so it follows the length of the
    // texts set in Refresh and cannot be resized by hand.
    all->setSizeConstraint(QLayout::SetFixedSize);
}

QString TAboutBox::ProgramVersion() {
    return QStringLiteral(VELTRANO_VERSION);
}

QString TAboutBox::BuildDate() {
    return QStringLiteral(VELTRANO_BUILD_DATE);
}

void TAboutBox::Refresh() {
    const TMessageTexts &t = State.Texts.MessageTexts;
    NameLabel->setText(State.Model.CurrentModel.Title);
    Version->setText(t.sVersion.arg(ProgramVersion()));
    Label1->setText(t.sBuild.arg(BuildDate()));
    Label3D1->setText(State.CompanyName);
    // Hides the company line when the name is empty, so no blank line is left between the build
    // line and the button.
    Label3D1->setVisible(!State.CompanyName.isEmpty());
}

void TAboutBox::Execute() {
    Refresh();
    exec();
}
