/*
 * Draws bevelled panels and labels by hand and builds the status bar from them. DrawBevel and
 * DrawBorder paint rings inward and shrink the rectangle they are given. Calling them in turn
 * nests outer bevel, border and inner bevel, and the caller fills and writes text in what is left.
 * TStatus holds four labels: date and time, key states and tips docked to the right, and the
 * caption filling the rest. A 500 ms timer refreshes their texts. Setters and font changes only
 * raise Relayout, and the widths are recomputed on the next refresh.
 */
#include "status.h"

#include "lang/languageapplier.h"

#include <dlfcn.h>

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

// Raised draws light top and left edges and dark bottom and right ones; bvLowered swaps them. Each
// ring shrinks rect by one pixel on every side, so width 2 turns 100x20 into 96x16, and the loop
// stops once rect has no area.
void DrawBevel(QPainter &p, QRect &rect, int bevel, int width) {
    if (bevel == bvNone) return;
    const QPalette pal = QApplication::palette();
    QColor topLeft = pal.color(QPalette::Light), bottomRight = pal.color(QPalette::Dark);
    if (bevel == bvLowered) std::swap(topLeft, bottomRight);
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        p.setPen(topLeft);
        p.drawLine(rect.topLeft(), rect.topRight());
        p.drawLine(rect.topLeft(), rect.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(rect.bottomLeft(), rect.bottomRight());
        p.drawLine(rect.topRight(), rect.bottomRight());
        rect.adjust(1, 1, -1, -1);
    }
}

namespace {
void DrawBorder(QPainter &p, QRect &rect, const QColor &color, int width) {
    p.setPen(color);
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        // With a one-pixel pen, drawRect covers one pixel more to the right and bottom, so the
        // adjusted rect keeps the ring inside rect.
        p.drawRect(rect.adjusted(0, 0, -1, -1));
        rect.adjust(1, 1, -1, -1);
    }
}
}  // namespace

// --- TMyPanel ---------------------------------------------------------------

TMyPanel::TMyPanel(QWidget *parent) : QFrame(parent) {}

void TMyPanel::SetHasCaption(bool v) {
    // Returning early leaves the window flags untouched when nothing changes.
    if (FHasCaption == v) return;
    FHasCaption = v;
    // A caption bar in the tool-window style means a window of its own.
    setWindowFlag(Qt::Tool, v);
}

void TMyPanel::SetText(const QString &text) {
    FText = text;
    update();
}

void TMyPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QRect r = rect();
    // A background handler replaces all painting, bevels and text included, and gets the whole
    // rect.
    if (OnDrawBkGround) {
        OnDrawBkGround(this, p, r);
        return;
    }
    DrawBevel(p, r, BevelOuter, BevelWidth);
    DrawBorder(p, r, palette().color(QPalette::Window), BorderWidth);
    DrawBevel(p, r, BevelInner, BevelWidth);
    // The fill is skipped only for a translucent panel without auto fill.
    if (autoFillBackground() || !testAttribute(Qt::WA_TranslucentBackground))
        p.fillRect(r, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, int(Alignment | Qt::AlignVCenter) | Qt::TextSingleLine, FText);
}

void TMyPanel::mousePressEvent(QMouseEvent *event) {
    // windowHandle is null until the top-level window has a native window; without one, or without
    // CanMove, the press goes to QFrame.
    if (CanMove && event->button() == Qt::LeftButton && window()->windowHandle()) {
        // The window manager drags the whole top-level window, and the press is not passed on.
        window()->windowHandle()->startSystemMove();
        return;
    }
    QFrame::mousePressEvent(event);
}

// --- TMyLabel ---------------------------------------------------------------

TMyLabel::TMyLabel(QWidget *parent) : QLabel(parent) {}

void TMyLabel::SetBevelInner(TLabelBevel v) {
    FBevelInner = v;
    update();
}
void TMyLabel::SetBevelOuter(TLabelBevel v) {
    FBevelOuter = v;
    update();
}
void TMyLabel::SetBevelWidth(int v) {
    FBevelWidth = v;
    update();
}
void TMyLabel::SetBorderWidth(int v) {
    FBorderWidth = v;
    update();
}

void TMyLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QRect r = rect();
    // Uses the same layering as the panel. Transparent leaves the inside unfilled, and because the
    // text is drawn here, only QLabel's alignment and word wrap affect it.
    DrawBevel(p, r, FBevelOuter, FBevelWidth);
    DrawBorder(p, r, palette().color(QPalette::Window), FBorderWidth);
    DrawBevel(p, r, FBevelInner, FBevelWidth);
    if (!Transparent) p.fillRect(r, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    int flags = int(alignment());
    if (wordWrap()) flags |= Qt::TextWordWrap;
    p.drawText(r, flags, text());
}

// --- TLabel3D ---------------------------------------------------------------

TLabel3D::TLabel3D(const QString &text, QWidget *parent)
    : QLabel(text, parent), FShadowColor(QApplication::palette().color(QPalette::Light)) {}

void TLabel3D::SetShadowColor(const QColor &c) {
    FShadowColor = c;
    update();
}

void TLabel3D::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (!Transparent) p.fillRect(rect(), palette().color(QPalette::Window));
    const QString caption = text().isEmpty() ? QString(" ") : text();
    const int flags = int(alignment());
    // The shadow goes first, one pixel right and down, so the text drawn over it leaves only its
    // lower right edge visible.
    p.setPen(FShadowColor);
    p.drawText(rect().translated(1, 1), flags, caption);
    p.setPen(isEnabled() ? palette().color(QPalette::WindowText)
                         : palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(rect(), flags, caption);
}

// --- key states -------------------------------------------------------------

namespace {

// Num Lock and Caps Lock from the X keyboard extension, looked up at run time
// so that the program needs no X11 headers and runs on any platform plugin.
bool X11Indicators(unsigned &state) {
#if QT_CONFIG(xcb)
    // nativeInterface gives null when the application does not run on X11, so other platforms
    // report no indicators.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return false;
    using Fn = int (*)(void *, unsigned, unsigned *);
    // The library is opened and the symbol looked up once, on the first call; the handle stays
    // open afterwards.
    static const Fn fn = [] {
        void *lib = dlopen("libX11.so.6", RTLD_LAZY);
        return lib ? reinterpret_cast<Fn>(dlsym(lib, "XkbGetIndicatorState")) : nullptr;
    }();
    constexpr unsigned XkbUseCoreKbd = 0x0100;
    // XkbGetIndicatorState returns 0 on success, and only then does the caller use state.
    return fn && fn(x11->display(), XkbUseCoreKbd, &state) == 0;
#else
    Q_UNUSED(state);
    return false;
#endif
}

}  // namespace

TKeyStates SystemKeyStates() {
    TKeyStates s;
    unsigned state = 0;
    // Bit 0 is read as Caps Lock and bit 1 as Num Lock; without X11 state, both keep the values
    // TKeyStates gives them.
    if (X11Indicators(state)) {
        s.CapsLock = state & 0x1;
        s.NumLock = state & 0x2;
    }
    return s;
}

// --- TStatus ----------------------------------------------------------------

TStatus::TStatus(QWidget *parent) : TMyPanel(parent) {
    // KeyStates can be replaced; this default adds the panel's own Insert toggle to the system's
    // lock states.
    KeyStates = [this] {
        TKeyStates s = SystemKeyStates();
        s.Insert = InsertOn;
        return s;
    };
    // An application-wide filter sees key presses for every window, not only those sent to the
    // status bar.
    if (qApp) qApp->installEventFilter(this);
    setObjectName("Status1");
    setFixedHeight(19);
    BevelInner = bvNone;
    BevelOuter = bvRaised;
    setFocusPolicy(Qt::NoFocus);
    QFont f("Arial");
    f.setPixelSize(11);
    setFont(f);

    auto makeArea = [this](const char *name) {
        auto *l = new TMyLabel(this);
        l->setObjectName(name);
        l->SetBevelInner(lbvLowered);
        l->SetBevelOuter(lbvNone);
        l->setAlignment(Qt::AlignCenter);
        MarkFilledText(l);  // the date, the keys and the program's lines
        return l;
    };
    DateTimeArea = makeArea("DateTimeArea");
    KeyArea = makeArea("KeyArea");
    TipsArea = makeArea("TipsArea");
    CaptionArea = makeArea("CaptionArea");
    CaptionArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A width for a long sample text, used until a relayout in Refresh recomputes it.
    DateTimeArea->setFixedWidth(TextWidth("  0000/00/00 00:00:00 am  "));

    Timer = new QTimer(this);
    connect(Timer, &QTimer::timeout, this, &TStatus::Refresh);
    Timer->start(500);
    // An immediate refresh fills the areas before the first tick, half a second later.
    Refresh();
}

int TStatus::TextWidth(const QString &text) const {
    return QFontMetrics(font()).horizontalAdvance(text);
}

void TStatus::SetShowDate(bool v) {
    // The setters only raise Relayout; widths change on the next Refresh, at most 500 ms later.
    FShowDate = v;
    Relayout = true;
}
void TStatus::SetShowTime(bool v) {
    FShowTime = v;
    Relayout = true;
}
void TStatus::SetShowKeys(bool v) {
    FShowKeys = v;
    Relayout = true;
}
void TStatus::SetShowTips(bool v) {
    FShowTips = v;
    Relayout = true;
}
void TStatus::SetTipsWidth(int v) {
    FTipsWidth = v;
    Relayout = true;
}
void TStatus::SetCaption(const QString &text) {
    CaptionArea->setText(text);
}
void TStatus::SetTips(const QString &text) {
    TipsArea->setText(text);
}

bool TStatus::eventFilter(QObject *watched, QEvent *event) {
    // Each key press reaches its window first: counting there counts it once.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Auto-repeat is ignored, so holding Insert down toggles it once.
        if (k->key() == Qt::Key_Insert && !k->isAutoRepeat()) InsertOn = !InsertOn;
    }
    return TMyPanel::eventFilter(watched, event);
}

void TStatus::changeEvent(QEvent *event) {
    // A new font changes every text width.
    if (event->type() == QEvent::FontChange) Relayout = true;
    TMyPanel::changeEvent(event);
}

void TStatus::Refresh() {
    const QLocale &locale = DateLocale;
    const QDateTime now = QDateTime::currentDateTime();
    QString dateTime;
    if (FShowDate && FShowTime)
        dateTime = locale.toString(now.date(), QLocale::ShortFormat) + ' ' +
                   locale.toString(now.time(), QLocale::LongFormat);
    else if (FShowDate)
        dateTime = locale.toString(now.date(), QLocale::ShortFormat);
    else if (FShowTime)
        dateTime = locale.toString(now.time(), QLocale::LongFormat);
    DateTimeArea->setText(dateTime);

    // With keys hidden, the old key text stays, but its area gets zero width.
    if (FShowKeys) {
        const TKeyStates k = KeyStates ? KeyStates() : TKeyStates{};
        KeyArea->setText(QString(k.NumLock ? " Num " : "") + (k.CapsLock ? " Cap " : "") +
                         (k.Insert ? " Ins " : ""));
    }
    if (Relayout) {
        // Widths come from the current text padded by two spaces on each side and then stay fixed,
        // so a text that grows later may no longer fit until the next relayout.
        DateTimeArea->setFixedWidth(dateTime.isEmpty() ? 0 : TextWidth("  " + dateTime + "  "));
        // The keys area is sized for all three tokens, so its width does not change as keys
        // toggle.
        KeyArea->setFixedWidth(FShowKeys ? TextWidth("  Num Cap Ins  ") : 0);
        TipsArea->setFixedWidth(FShowTips ? FTipsWidth : 0);
        Relayout = false;
    }
    // Layout runs on every tick so new fixed widths take effect at once.
    LayoutAreas();
}

void TStatus::resizeEvent(QResizeEvent *event) {
    TMyPanel::resizeEvent(event);
    LayoutAreas();
}

void TStatus::LayoutAreas() {
    // Right-docked areas from the right edge: date and time, keys, tips; the
    // caption fills the rest.
    int right = width();
    // A width of 600 with areas 150, 90 and 200 wide puts date and time at 450, keys at 360, tips
    // at 160, and the caption from 0 to 160; a zero-width area takes no room.
    for (TMyLabel *area : {DateTimeArea, KeyArea, TipsArea}) {
        right -= area->width();
        area->setGeometry(right, 0, area->width(), height());
    }
    // max keeps the caption's width from going negative when the right-docked areas are wider than
    // the panel.
    CaptionArea->setGeometry(0, 0, std::max(0, right), height());
}
