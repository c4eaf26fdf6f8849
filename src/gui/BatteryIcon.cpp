/*
 * Draws the battery level as a painted picture instead of a font glyph. setGlyph stores a letter
 * and a colour and schedules a repaint. paintEvent draws the outline, the nub, and three, two or
 * one bars for 'J', 'K' and 'L', filled with the stored colour. BatteryColour gives the matching
 * colour for each letter.
 */
#include "BatteryIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace oxel::gui {

QColor BatteryColour(QChar glyph)
{
    switch (glyph.unicode()) {
    case 'J':
        return QColor(0, 140, 60);
    case 'K':
        return QColor(222, 140, 0);
    case 'L':
        return QColor(255, 0, 0);
    default:
        // Any other letter, including a null character, gets grey.
        return QColor(130, 130, 130);
    }
}

BatteryIcon::BatteryIcon(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BatteryIcon::setGlyph(QChar glyph, const QColor& colour)
{
    m_glyph = glyph;
    m_colour = colour;
    update();
}

QSize BatteryIcon::sizeHint() const
{
    const int h = fontMetrics().height();
    // The width is twice the font height plus 4; for example, a height of 16 gives 36 by 16.
    return QSize(h * 2 + 4, h);
}

void BatteryIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1, 2, -1, -2);
    // The nub is 7% of the width but at least 2 px; for example, a 34 px area gives a 2.38 px nub.
    const qreal nubW = qMax<qreal>(2.0, area.width() * 0.07);
    const QRectF body(area.left(), area.top(), area.width() - nubW, area.height());
    const QRectF nub(body.right(), area.top() + area.height() * 0.3, nubW, area.height() * 0.4);

    const QColor outline = palette().color(QPalette::WindowText);
    p.setPen(QPen(outline, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(outline);
    p.drawRoundedRect(nub, 1, 1);

    int bars = 0;
    if (m_glyph == QLatin1Char('J'))
        bars = 3;
    else if (m_glyph == QLatin1Char('K'))
        bars = 2;
    else if (m_glyph == QLatin1Char('L'))
        bars = 1;
    const QRectF inner = body.adjusted(2.5, 2.5, -2.5, -2.5);
    const qreal gap = 1.5;
    // The inner width is split into three bar slots with two gaps; for example, an inner width of
    // 20 gives bars of (20 − 3) / 3 ≈ 5.67.
    const qreal barW = (inner.width() - 2 * gap) / 3.0;
    // An invalid colour falls back to the outline colour, so the bars stay visible.
    p.setBrush(m_colour.isValid() ? m_colour : outline);
    for (int i = 0; i < bars; ++i)
        p.drawRect(QRectF(inner.left() + i * (barW + gap), inner.top(), barW, inner.height()));
}

} // namespace oxel::gui
