/*
 * Paints one of three connection pictures on a 24-unit grid, scaled to the widget's smaller side
 * and centred. All kinds share a rounded square that is grey when the link is lost and blue
 * otherwise. Usb draws a white plug; the other kinds draw the white rune, and BluetoothLost adds a
 * red strike across it.
 */
#include "LinkIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace oxel::gui {

LinkIcon::LinkIcon(Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkIcon::sizeHint() const
{
    // A square of text height plus 6.
    const int h = fontMetrics().height() + 6;
    return QSize(h, h);
}

void LinkIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = qMin(width(), height());
    p.translate((width() - s) / 2.0, (height() - s) / 2.0);
    // For example, a 30 by 40 widget gives s = 30, a downward shift of 5 and a scale of 1.25.
    p.scale(s / 24.0, s / 24.0);

    const QColor blue(0, 76, 151);
    const QColor grey(130, 130, 130);
    const bool lost = m_kind == BluetoothLost;
    p.setPen(Qt::NoPen);
    p.setBrush(lost ? grey : blue);
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);

    QPen pen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (m_kind == Usb) {
        // A plug: prongs, body and cable.
        p.drawLine(QPointF(9, 4), QPointF(9, 8));
        p.drawLine(QPointF(15, 4), QPointF(15, 8));
        p.drawRoundedRect(QRectF(7, 8, 10, 7), 1.5, 1.5);
        p.drawLine(QPointF(12, 15), QPointF(12, 20));
        // The plug ends the painting before the rune.
        return;
    }
    // The rune is one open path of six points, drawn with the white pen.
    QPainterPath rune;
    rune.moveTo(7.5, 8);
    rune.lineTo(16, 16);
    rune.lineTo(12, 20);
    rune.lineTo(12, 4);
    rune.lineTo(16, 8);
    rune.lineTo(7.5, 16);
    p.drawPath(rune);
    if (lost) {
        // The strike runs from the lower left to the upper right corner, over the rune.
        p.setPen(QPen(QColor(214, 61, 61), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
    }
}

} // namespace oxel::gui
