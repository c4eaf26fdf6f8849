#include <QtTest>
class tst_bluez_window : public QObject { Q_OBJECT };
QTEST_MAIN(tst_bluez_window)
#include "tst_bluez_window.moc"
