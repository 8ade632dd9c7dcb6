#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>

// Every test executable runs inside a QApplication so that event loops, signals, fonts and GL work as in the
// program. Tests without the gl label run on the offscreen platform (set by CTest).
int main(int argc, char **argv) {
    // A plain `ctest` outside the virtual display runs without a display: stay headless then. Listing the tests
    // (CTest's discovery, which runs without the tests' environment) never needs one either, and the display's
    // event thread would only give the ThreadSanitizer build Qt's own races to report.
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && (listing || qEnvironmentVariableIsEmpty("DISPLAY"))) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication::setApplicationName(QStringLiteral("kovrat-tests"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
