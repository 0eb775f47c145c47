/*
 * Paints a text three times in one rect: a light copy shifted up-left, a shadow copy down-right,
 * then the painter's own pen on top.
 */
#include "drawshadowtext.h"

void DrawShadowText(QPainter &canvas, const QString &text, const QRect &rect, int flags,
                    const QColor &light, int lightDx, int lightDy, const QColor &shadow,
                    int shadowDx, int shadowDy) {
    const QPen fontPen = canvas.pen();
    const QBrush brush = canvas.brush();
    canvas.setBrush(Qt::NoBrush);
    // An offset pair adding up to zero or less skips that copy; the pen and brush are restored
    // afterwards.
    if (lightDx + lightDy > 0) {
        canvas.setPen(light);
        canvas.drawText(rect.translated(-lightDx, -lightDy), flags, text);
    }
    if (shadowDx + shadowDy > 0) {
        canvas.setPen(shadow);
        canvas.drawText(rect.translated(shadowDx, shadowDy), flags, text);
    }
    canvas.setPen(fontPen);
    canvas.drawText(rect, flags, text);
    canvas.setBrush(brush);
}
