#pragma once
// The logo as the register will print it, before it is sent: one bit per
// pixel at its real size, black on white, with its size, and the buttons
// Send and Cancel.

#include <QByteArray>
#include <QDialog>

struct TMessageTexts;
class QLabel;
class QPushButton;

class TLogoPreviewDlg : public QDialog {
    Q_OBJECT
  public:
    // `caption`: "Head Logo" or "Tail Logo"; the size line in `texts`' words
    // (English without).
    TLogoPreviewDlg(const QByteArray &record, const QString &caption, QWidget *parent = nullptr,
                    const TMessageTexts *texts = nullptr);

    QLabel *LogoImg;  // the logo, one screen pixel per printed dot
    QLabel *SizeLbl;  // "W x H pixels, n bytes in b blocks"
    QPushButton *SendBtn, *CancelBtn;
};
