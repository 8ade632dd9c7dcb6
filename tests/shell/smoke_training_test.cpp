#include "core/records/match_journal.h"
#include "support/temp_data_dir.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace kovrat {
namespace {

class SmokeTrainingTest : public testing::TempDataDir {};

// The program started headless with --smoke-training plays one bot match to its result page, records it and
// ends by itself.
TEST_F(SmokeTrainingTest, TheProgramPlaysAMatchHeadlessToItsEnd) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KOVRAT_DATA_DIR"), path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KOVRAT_APP), {QStringLiteral("--smoke-training")});
    ASSERT_TRUE(program.waitForFinished(120000)) << "the smoke run did not end";
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("KOVRAT match transition: stop finished=true"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("KOVRAT smoke_training result="))) << output.toStdString();
    MatchJournal journal(path(QStringLiteral("match-history.json")));
    ASSERT_TRUE(journal.load_history());
    ASSERT_EQ(journal.entries.size(), 1);
    EXPECT_EQ(journal.entries.first().toMap().value(QStringLiteral("source")), QVariant(QStringLiteral("training")));
}

}  // namespace
}  // namespace kovrat
