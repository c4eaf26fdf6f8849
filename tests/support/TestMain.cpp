// Shared main for the core test programs: a QCoreApplication exists so that
// event loops, timers and signals work, and no display is needed.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
