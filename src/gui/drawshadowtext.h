#pragma once
#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

// Draws a text with an optional light edge (up and left) and shadow (down and
// right) under it; the grids paint their cells with it.
void DrawShadowText(QPainter &canvas, const QString &text, const QRect &rect, int flags,
                    const QColor &light, int lightDx, int lightDy, const QColor &shadow,
                    int shadowDx, int shadowDy);
