#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

// Every test executable runs inside a QApplication so that event loops, signals, fonts and GL work as in the
// program. Tests without the gl label run on the offscreen platform (set by CTest).
int main(int argc, char **argv) {
    // A plain `ctest` outside the virtual display runs without a display: stay headless then. Listing the tests
    // (CTest's discovery, which runs without the tests' environment) never needs one either, and the display's
    // event thread would only give the ThreadSanitizer build Qt's own races to report. An executable without
    // the gl label (CTest marks those with KOVRAT_TEST=1; their names end in "_gl_tests") is headless however it
    // is started, as CTest runs it: started by hand under the virtual display it would otherwise take the
    // display, and the shell's work that belongs to a display (start-up requests, the access page asking for
    // the server's options) would run inside tests written for a headless run.
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    }
    const bool draws = qEnvironmentVariable("KOVRAT_TEST") == u"1" ||
                       (argc > 0 && std::string_view(argv[0]).ends_with("_gl_tests"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && (listing || !draws || qEnvironmentVariableIsEmpty("DISPLAY"))) {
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
