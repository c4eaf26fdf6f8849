#pragma once
// Battery display: the glyph letters "J" (full), "K" (medium) and "L" (low)
// drawn as a battery with three, two or one bars, so no symbol font is needed.
#include <QChar>
#include <QColor>
#include <QWidget>

namespace oxel::gui {

class BatteryIcon : public QWidget {
    Q_OBJECT
public:
    explicit BatteryIcon(QWidget* parent = nullptr);

    // glyph 'J', 'K' or 'L'; anything else draws an empty outline.
    void setGlyph(QChar glyph, const QColor& colour);
    QChar glyph() const { return m_glyph; }
    QColor colour() const { return m_colour; }
    // The glyph as the caption text ("J", "K", "L" or empty).
    QString text() const { return m_glyph.isNull() ? QString() : QString(m_glyph); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QChar m_glyph;
    QColor m_colour;
};

// Colours of the three levels; "L" is pure red.
QColor BatteryColour(QChar glyph);

} // namespace oxel::gui
