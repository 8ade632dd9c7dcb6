/*
 * Feeds argument lists to LaunchOptions::parse() and compares the options it returns, then checks
 * the texts shown to the user. Parsing starts nothing itself: it yields an action, the flags it
 * read and, for a refusal, the text that was not accepted. The lists start with the first real
 * argument, without the program name.
 */
#include "platform/launch_options.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

TEST(LaunchOptionsTest, ArgumentsChooseWhatTheProgramDoes) {
    using Action = LaunchOptions::Action;
    // The last two members have defaults, so rows that do not concern them can leave them out and
    // still expect no return and a team of 1.
    struct Case {
        QStringList arguments;
        Action action;
        bool smoke_training;
        QString refused;
        bool smoke_return = false;
        int smoke_team = 1;
    };
    // Team sizes 3 and 5 are taken, while 0, 6 and a word are refused together with the option, as
    // in "--smoke-team 6". Flags read before the refused argument keep their value, so that row
    // still expects smoke_training to be true, and the team stays at 1. Option names must match in
    // full: neither --smoke-returns nor --help=1 is taken for the option it resembles.
    const Case cases[] = {
        {{}, Action::Run, false, {}},
        {{"--smoke-training"}, Action::Run, true, {}},
        {{"--help"}, Action::Help, false, {}},
        {{"-h"}, Action::Help, false, {}},
        {{"--version"}, Action::Version, false, {}},
        {{"--smoke-training", "--version"}, Action::Version, true, {}},
        {{"--smoke-training", "--smoke-return"}, Action::Run, true, {}, true},
        {{"--smoke-returns"}, Action::Refuse, false, "--smoke-returns"},
        {{"--smoke-training", "--smoke-team", "5"}, Action::Run, true, {}, false, 5},
        {{"--smoke-team", "3", "--smoke-training"}, Action::Run, true, {}, false, 3},
        {{"--smoke-training", "--smoke-team", "6"}, Action::Refuse, true, "--smoke-team 6"},
        {{"--smoke-training", "--smoke-team", "0"}, Action::Refuse, true, "--smoke-team 0"},
        {{"--smoke-team", "beş"}, Action::Refuse, false, "--smoke-team beş"},
        {{"--smoke-training", "--smoke-team"}, Action::Refuse, true, "--smoke-team"},
        {{"--smok-training"}, Action::Refuse, false, "--smok-training"},
        {{"--smoke-training", "extra"}, Action::Refuse, true, "extra"},
        {{"--help=1"}, Action::Refuse, false, "--help=1"},
        {{""}, Action::Refuse, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const LaunchOptions options = LaunchOptions::parse(c.arguments);
        EXPECT_EQ(options.action, c.action);
        EXPECT_EQ(options.smoke_training, c.smoke_training);
        EXPECT_EQ(options.refused, c.refused);
        EXPECT_EQ(options.smoke_return, c.smoke_return);
        EXPECT_EQ(options.smoke_team, c.smoke_team);
    }
}

TEST(LaunchOptionsTest, ServerIsTakenOnlyWhenItPassesTheAddressRule) {
    struct Case {
        QStringList arguments;
        bool run;
        QString server;
        bool smoke_online;
    };
    const Case cases[] = {
        {{"--smoke-online", "--server", "http://127.0.0.1:8787"}, true, "http://127.0.0.1:8787", true},
        {{"--server", "https://oyun.example.com"}, true, "https://oyun.example.com", false},
        {{"--server", "http://example.com:80"}, false, {}, false},
        {{"--server", "https://oyun.example.com/yol"}, false, {}, false},
        {{"--server", "http://127.0.0.1:8787/"}, false, {}, false},
        {{"--server"}, false, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const LaunchOptions options = LaunchOptions::parse(c.arguments);
        EXPECT_EQ(options.action == LaunchOptions::Action::Run, c.run);
        // After a refusal the server stays empty, so a rejected address cannot be picked up from
        // the options by mistake.
        EXPECT_EQ(options.server, c.server);
        EXPECT_EQ(options.smoke_online, c.smoke_online);
    }
}

TEST(LaunchOptionsTest, UsageNamesEveryOptionAndTheDataFolder) {
    const QString usage = LaunchOptions::usage();
    // An option added to the parser belongs in this list too, or its absence from the usage text
    // goes unnoticed.
    for (const char *option : {"--smoke-training", "--smoke-return", "--smoke-team", "--smoke-online", "--server", "--version", "--help", "KOVRAT_DATA_DIR"}) {
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
    }
    EXPECT_EQ(LaunchOptions::version_line("0.1.0", "Release"), "kovrat 0.1.0 (Release)");
    // Where no display is available, the message points to an option by name, so it has to change
    // along with that option.
    EXPECT_TRUE(LaunchOptions::no_display_line().contains("--smoke-training"));
}

}  // namespace
}  // namespace kovrat
