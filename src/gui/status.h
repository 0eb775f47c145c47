#pragma once
// Window furniture of the main window: a panel and a label that draw their own
// bevels, a label with a one-pixel shadow, and the status bar built of them that
// shows the date, the time and the Num Lock, Caps Lock and Insert states.

#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <functional>

class QTimer;

enum TBevel { bvNone, bvLowered, bvRaised };
enum TLabelBevel { lbvNone, lbvLowered, lbvRaised };

// Draws `width` nested one-pixel frames and shrinks the rectangle by them.
void DrawBevel(QPainter &p, QRect &rect, int bevel, int width);

class TMyPanel : public QFrame {
    Q_OBJECT
  public:
    explicit TMyPanel(QWidget *parent = nullptr);

    // When set, it paints the whole panel instead of the built-in painting.
    std::function<void(TMyPanel *sender, QPainter &canvas, const QRect &client)> OnDrawBkGround;
    bool CanMove = false;  // dragging the panel moves the window

    bool HasCaption() const { return FHasCaption; }
    void SetHasCaption(bool v);
    QString Text() const { return FText; }
    void SetText(const QString &text);

    TBevel BevelInner = bvNone;
    TBevel BevelOuter = bvRaised;
    int BevelWidth = 1;
    int BorderWidth = 0;
    Qt::Alignment Alignment = Qt::AlignHCenter;

  protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;

  private:
    bool FHasCaption = false;
    QString FText;
};

class TMyLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TMyLabel(QWidget *parent = nullptr);
    TLabelBevel BevelInner() const { return FBevelInner; }
    TLabelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelInner(TLabelBevel v);
    void SetBevelOuter(TLabelBevel v);
    void SetBevelWidth(int v);
    void SetBorderWidth(int v);
    bool Transparent = true;

  protected:
    void paintEvent(QPaintEvent *) override;

  private:
    TLabelBevel FBevelInner = lbvNone;
    TLabelBevel FBevelOuter = lbvRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
};

class TLabel3D : public QLabel {
    Q_OBJECT
  public:
    explicit TLabel3D(const QString &text = QString(), QWidget *parent = nullptr);
    QColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(const QColor &c);
    bool Transparent = true;

  protected:
    void paintEvent(QPaintEvent *) override;

  private:
    QColor FShadowColor;
};

struct TKeyStates {
    bool NumLock = false;
    bool CapsLock = false;
    bool Insert = false;
};

class TStatus : public TMyPanel {
    Q_OBJECT
  public:
    explicit TStatus(QWidget *parent);

    bool ShowDate() const { return FShowDate; }
    bool ShowTime() const { return FShowTime; }
    bool ShowKeys() const { return FShowKeys; }
    bool ShowTips() const { return FShowTips; }
    int TipsWidth() const { return FTipsWidth; }
    void SetShowDate(bool v);
    void SetShowTime(bool v);
    void SetShowKeys(bool v);
    void SetShowTips(bool v);
    void SetTipsWidth(int v);
    void SetCaption(const QString &text);
    void SetTips(const QString &text);

    // Where the key states come from; the default asks the window system for
    // Num Lock and Caps Lock and takes Insert from the presses the bar counts.
    std::function<TKeyStates()> KeyStates;

    // The refresh the timer makes every 500 ms.
    void Refresh();
    // The date and the time in the words of the window's language (the
    // system's by default).
    QLocale DateLocale;

    TMyLabel *DateTimeArea;
    TMyLabel *KeyArea;
    TMyLabel *TipsArea;
    TMyLabel *CaptionArea;

  protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Counts the Insert presses of the whole application (installed on it).
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // The Insert key toggles an overwrite state that no window system keeps:
    // on after an odd number of presses since the bar was made.
    bool InsertOn = false;
    void LayoutAreas();
    int TextWidth(const QString &text) const;
    bool FShowDate = true, FShowTime = true, FShowKeys = true, FShowTips = false;
    int FTipsWidth = 0;
    bool Relayout = true;
    QTimer *Timer;
};

// Num Lock and Caps Lock as the window system reports them (Insert off: no
// window system keeps it; TStatus counts its presses).
TKeyStates SystemKeyStates();
