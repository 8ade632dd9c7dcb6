#include "shell/online_smoke.h"
#include "support/server_process.h"
#include "support/temp_data_dir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

class SmokeOnlineTest : public kovrat::testing::TempDataDir {
protected:
    // Runs the program headless with `arguments`; its exit code, with everything it printed in `printed`.
    int run(const QStringList &arguments, QString *printed) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KOVRAT_DATA_DIR"), path());
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(KOVRAT_APP), arguments);
        program.waitForFinished(int(OnlineSmoke::DEADLINE_MS) + 30000);
        *printed = QString::fromUtf8(program.readAll());
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }
};

// The program plays the quick match road on its own against a real server, which fills the other seat with a
// bot: every step is printed in order and the run ends with 0.
TEST_F(SmokeOnlineTest, EveryStepOfTheQuickMatchRoadHappensAgainstTheServer) {
    ServerProcess server;
    ASSERT_TRUE(server.start({"--queue-bot-after-ms", "300", "--queue-intro-ms", "500"})) << server.output().toStdString();
    QString printed;
    const int code = run({"--smoke-online", "--server", server.origin()}, &printed);
    EXPECT_EQ(code, 0) << printed.toStdString();
    qsizetype at = 0;
    for (const QString &step : OnlineSmoke::STEPS) {
        const qsizetype found = printed.indexOf(QStringLiteral("KOVRAT smoke_online step=%1 ").arg(step), at);
        EXPECT_GE(found, 0) << "step " << step.toStdString() << " missing or out of order";
        if (found >= 0) at = found;
    }
}

// Without a server to reach the run fails, naming the step it did not reach, and a bad address is refused
// before anything starts.
TEST_F(SmokeOnlineTest, TheRunFailsWhenAStepCannotHappen) {
    QString printed;
    EXPECT_EQ(run({"--smoke-online", "--server", "http://example.com"}, &printed), 2) << printed.toStdString();
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    const QString origin = server.origin();
    server.stop();
    EXPECT_EQ(run({"--smoke-online", "--server", origin}, &printed), 1) << printed.toStdString();
    EXPECT_TRUE(printed.contains("KOVRAT smoke_online failed=")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("step=admitted"));
}

}  // namespace
}  // namespace kovrat
