#include "core/base/build_identity.h"
#include "core/records/match_journal.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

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

// Without a display and without --smoke-training there is nothing the program can do: it says so in one line,
// ends with a failure code and leaves the user data folder as it was.
TEST_F(SmokeTrainingTest, WithoutADisplayTheProgramStopsWithAFailureAndWritesNothing) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KOVRAT_DATA_DIR"), path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KOVRAT_APP), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_TRUE(output.startsWith(QStringLiteral("KOVRAT: ekran yok"))) << output.toStdString();
    EXPECT_EQ(output.count(QLatin1Char('\n')), 1) << output.toStdString();
    EXPECT_TRUE(QDir(path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << QDir(path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toStdString();
}

// One version everywhere: what --version prints is the version the pages and the server show, a plain
// three-part number (release metadata accepts nothing else).
TEST_F(SmokeTrainingTest, TheVersionOptionPrintsTheBuildsOneVersion) {
    const QString version = QString::fromLatin1(BuildIdentity::BUILD_VERSION);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,4}\\.\\d{1,4}\\.\\d{1,4}$")).match(version).hasMatch())
        << version.toStdString();
    QProcess program;
    program.start(QStringLiteral(KOVRAT_APP), {QStringLiteral("--version")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardOutput()).startsWith(QStringLiteral("kovrat ") + version + u' '));
}

}  // namespace
}  // namespace kovrat
