#include <QApplication>

#include <gtest/gtest.h>

// Every test executable runs inside a QApplication so that event loops, signals, fonts and GL work as in the
// program. Tests without the gl label run on the offscreen platform (set by CTest).
int main(int argc, char **argv) {
    // Test discovery and a plain `ctest` outside the virtual display run without a display: stay headless then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication::setApplicationName(QStringLiteral("kovrat-tests"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
