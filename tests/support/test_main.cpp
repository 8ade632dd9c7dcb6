#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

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
    // A test that runs no fresh data folder of its own still never reads or writes a shared one: test processes
    // run side by side, and a settings file one of them writes would reach the others.
    QTemporaryDir process_data;
    if (qEnvironmentVariableIsEmpty("KOVRAT_DATA_DIR") && process_data.isValid()) {
        qputenv("KOVRAT_DATA_DIR", QFile::encodeName(process_data.path()));
    }
    QApplication::setApplicationName(QStringLiteral("kovrat-tests"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
