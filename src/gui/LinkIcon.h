#pragma once
// Connection pictures of the main window, drawn rather than loaded so they stay
// sharp at any scale: the radio rune (connected), the rune with a strike
// (link lost) and a plug (cable, never shown with radio instruments).
#include <QWidget>

namespace oxel::gui {

class LinkIcon : public QWidget {
    Q_OBJECT
public:
    enum Kind { Bluetooth, BluetoothLost, Usb };
    explicit LinkIcon(Kind kind, QWidget* parent = nullptr);
    Kind kind() const { return m_kind; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
};

} // namespace oxel::gui
