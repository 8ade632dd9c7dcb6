/*
 * Feeds argument lists to ServerOptions::parse and checks the value it returns, so no server is
 * started and no state passes from one test to the next. Each list begins with the program name,
 * as argv does, and parse never throws its verdict away: outcome says whether to run, show help,
 * store a promo code or stop with an error. Accepted input is checked field by field. Refused
 * input is checked by the ERROR outcome and, in two of the tests, by the text in message as well.
 */
#include "server/server_options.h"

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

// One row of the table: the arguments after the program name and what parse must make of them. The
// ports and data are compared only when outcome is RUN, so the HELP and ERROR rows fill them with
// 0 and an empty string that nothing reads.
struct OptionsCase {
    QStringList arguments;
    ServerOptions::Action outcome;
    quint16 port;
    quint16 release_port;
    QString data;
};

TEST(ServerOptionsTest, CommandLineTable) {
    using O = ServerOptions::Action;
    // Asked from the code under test, so the rows follow a changed default. base + 1 is computed
    // as an int, and the cast lets it into the quint16 member, as braces do not narrow a
    // non-constant int.
    const quint16 base = ServerOptions::default_port();
    // Without --release-port the release port is the one after --port: 9000 gives 9001, while an
    // explicit 9100 is kept. Port 0 is the exception and gives 0, not 1, since it asks the system
    // for a free port and has no known successor. Among the refused rows, 70000 does not fit 16
    // bits, 80x shows that the whole text must be a number, and an empty --data is an error
    // although leaving --data out is not.
    const QList<OptionsCase> cases{
        {{}, O::RUN, base, quint16(base + 1), {}},
        {{"--port", "9000"}, O::RUN, 9000, 9001, {}},
        {{"--port", "9000", "--release-port", "9100"}, O::RUN, 9000, 9100, {}},
        {{"--port", "0"}, O::RUN, 0, 0, {}},
        {{"--data", "/srv/k"}, O::RUN, base, quint16(base + 1), "/srv/k"},
        {{"--help"}, O::HELP, 0, 0, {}},
        {{"--verbose"}, O::ERROR, 0, 0, {}},
        {{"--port"}, O::ERROR, 0, 0, {}},
        {{"--port", "70000"}, O::ERROR, 0, 0, {}},
        {{"--port", "-1"}, O::ERROR, 0, 0, {}},
        {{"--port", "80x"}, O::ERROR, 0, 0, {}},
        {{"--data", ""}, O::ERROR, 0, 0, {}},
    };
    for (const OptionsCase &c : cases) {
        // The rows share the same EXPECT lines, so without the trace a failure would not tell
        // which arguments caused it.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ServerOptions options = ServerOptions::parse(QStringList{"kovrat-server"} + c.arguments);
        EXPECT_EQ(options.outcome, c.outcome);
        if (c.outcome == O::RUN) {
            EXPECT_EQ(options.port, c.port);
            EXPECT_EQ(options.release_port, c.release_port);
            EXPECT_EQ(options.data_folder, c.data);
        } else {
            // Both outcomes that do not run must carry the usage text, whether help was asked for
            // or an argument was refused.
            EXPECT_TRUE(options.message.contains("Usage: kovrat-server"));
        }
    }
}

TEST(ServerOptionsTest, TheVoiceUrlIsOneAClientAccepts) {
    // An empty voice_url means the option was not given. An empty value given on purpose is
    // refused, as the last entry of the bad list shows, so the two cannot be confused.
    EXPECT_TRUE(ServerOptions::parse({"kovrat-server"}).voice_url.isEmpty());
    const ServerOptions given = ServerOptions::parse({"kovrat-server", "--voice-url", "wss://voice.example.org:443/rtc"});
    EXPECT_EQ(given.outcome, ServerOptions::Action::RUN);
    EXPECT_EQ(given.voice_url, "wss://voice.example.org:443/rtc");
    // A server on this machine's test port can be named in its grants.
    EXPECT_EQ(ServerOptions::parse({"kovrat-server", "--voice-url", "wss://127.0.0.1:38211/voice"}).outcome,
              ServerOptions::Action::RUN);
    // Refused are the unencrypted ws scheme, port 8443 on a named host, a user name before the
    // host, an https address with a query, and the empty value. Port 38211 passed above on the
    // loopback address, so a port other than 443 is not refused in every case.
    for (const char *bad : {"ws://voice.example.org", "wss://voice.example.org:8443", "wss://a@voice.example.org",
                            "https://voice.example.org/rtc?x=1", ""}) {
        EXPECT_EQ(ServerOptions::parse({"kovrat-server", "--voice-url", bad}).outcome, ServerOptions::Action::ERROR)
            << bad;
    }
}

TEST(ServerOptionsTest, TheVoiceModeIsDirectOrLobby) {
    // Not giving the option leaves the mode empty rather than filling in one of the two names, so
    // code that reads it has three cases to handle.
    EXPECT_TRUE(ServerOptions::parse({"kovrat-server"}).voice_mode.isEmpty());
    EXPECT_EQ(ServerOptions::parse({"kovrat-server", "--voice-mode", "lobby"}).voice_mode, "lobby");
    EXPECT_EQ(ServerOptions::parse({"kovrat-server", "--voice-mode", "direct"}).voice_mode, "direct");
    // The names are matched exactly: "Lobby" fails on its capital letter alone.
    for (const char *bad : {"", "Lobby", "peer"}) {
        EXPECT_EQ(ServerOptions::parse({"kovrat-server", "--voice-mode", bad}).outcome, ServerOptions::Action::ERROR)
            << bad;
    }
}

TEST(ServerOptionsTest, QueueTimesAreReadWithinTheirBounds) {
    // The five values differ from each other, so one stored in the wrong field would show. The 0
    // for the cool-down is a valid value, while the same 0 for the offer is refused below: each
    // option has its own lower bound.
    const ServerOptions set = ServerOptions::parse({"kovrat-server", "--queue-offer-ms", "2000", "--queue-cooldown-ms", "0",
                                                    "--queue-intro-ms", "750", "--queue-bot-after-ms", "300",
                                                    "--queue-match-seconds", "3"});
    ASSERT_EQ(set.outcome, ServerOptions::Action::RUN) << set.message.toStdString();
    EXPECT_EQ(set.queue.offer_ms, 2000);
    EXPECT_EQ(set.queue.cooldown_ms, 0);
    EXPECT_EQ(set.queue.intro_ms, 750);
    EXPECT_EQ(set.queue.bot_fill_after_ms, 300);
    EXPECT_EQ(set.queue.match_seconds, 3);
    const ServerOptions plain = ServerOptions::parse({"kovrat-server"});
    // The default offer is also the longest one allowed: 15000 is used here and 15001 is refused
    // below. Raising the default alone would put it outside its own bounds.
    EXPECT_EQ(plain.queue.offer_ms, 15000);
    EXPECT_EQ(plain.queue.bot_fill_after_ms, 0) << "no bots unless asked";
    // An offer longer than the clients accept, a zero offer, and numbers that are not whole are refused.
    for (const QStringList &bad : {QStringList{"--queue-offer-ms", "15001"}, QStringList{"--queue-offer-ms", "0"},
                                   QStringList{"--queue-intro-ms", "-1"}, QStringList{"--queue-match-seconds", "2.5"},
                                   QStringList{"--queue-cooldown-ms"}}) {
        // The last list ends right after the option's name, so parse has to see that a value
        // follows before it reads one.
        EXPECT_EQ(ServerOptions::parse(QStringList{"kovrat-server"} + bad).outcome, ServerOptions::Action::ERROR)
            << bad.join(' ').toStdString();
    }
}

// The ranked and cup times: an option of theirs is taken with its value, and one without a value or with a value
// out of its bounds stops the server with the reason, never running on a default.
TEST(ServerOptionsTest, CompetitionTimesAreTakenWithinTheirBoundsOrRefusedWithTheReason) {
    const ServerOptions set = ServerOptions::parse({"kovrat-server", "--ranked-offer-ms", "4000", "--cup-period-seconds", "8",
                                                    "--cup-checkin-seconds", "600", "--cup-ceremony-ms", "0",
                                                    "--cup-match-seconds", "30", "--port", "9000"});
    ASSERT_EQ(set.outcome, ServerOptions::Action::RUN) << set.message.toStdString();
    EXPECT_EQ(set.competition.ranked_offer_ms, 4000);
    EXPECT_EQ(set.competition.cup_period_s, 8);
    EXPECT_EQ(set.competition.cup_checkin_s, 600);
    EXPECT_EQ(set.competition.cup_ceremony_ms, 0);
    EXPECT_EQ(set.competition.cup_match_seconds, 30);
    EXPECT_EQ(set.port, 9000) << "the options after them are read on";
    // reason is the beginning of the expected message: it names the option and, where a value was
    // given, repeats that value as typed.
    struct Bad {
        QStringList arguments;
        const char *reason;
    };
    // Several rows sit right at a bound. A cup period of 8 is accepted above and 7 is refused
    // here, so 8 is the smallest; a ceremony of 0 is accepted and -1 refused, so 0 is. "+5" is
    // refused for its sign, although the number itself would be a plain 5.
    const Bad cases[] = {
        {{"--ranked-offer-ms"}, "--ranked-offer-ms needs a value"},
        {{"--ranked-offer-ms", "15001"}, "bad value for --ranked-offer-ms: 15001"},
        {{"--cup-period-seconds", "7"}, "bad value for --cup-period-seconds: 7"},
        {{"--cup-checkin-seconds", "+5"}, "bad value for --cup-checkin-seconds: +5"},
        {{"--cup-ceremony-ms", "-1"}, "bad value for --cup-ceremony-ms: -1"},
        {{"--cup-match-seconds", "ten"}, "bad value for --cup-match-seconds: ten"},
    };
    for (const Bad &bad : cases) {
        SCOPED_TRACE(bad.arguments.join(' ').toStdString());
        const ServerOptions options = ServerOptions::parse(QStringList{"kovrat-server"} + bad.arguments);
        EXPECT_EQ(options.outcome, ServerOptions::Action::ERROR);
        // Only the start is compared, because the message goes on after the reason: the table test
        // above expects the usage text in it too.
        EXPECT_TRUE(options.message.startsWith(QString::fromLatin1(bad.reason))) << options.message.toStdString();
    }
}

TEST(ServerOptionsTest, MatchThreadsDefaultToOnePerCoreAndAreBounded) {
    EXPECT_EQ(ServerOptions::parse({"kovrat-server"}).match_threads, 0) << "0: one per core";
    const ServerOptions set = ServerOptions::parse({"kovrat-server", "--match-threads", "8"});
    ASSERT_EQ(set.outcome, ServerOptions::Action::RUN) << set.message.toStdString();
    EXPECT_EQ(set.match_threads, 8);
    // -1 lies below the range and 257 above it. "+4" fails for its sign alone, so this option
    // reads numbers as strictly as the cup times do.
    for (const QStringList &bad : {QStringList{"--match-threads", "-1"}, QStringList{"--match-threads", "257"},
                                   QStringList{"--match-threads", "+4"}, QStringList{"--match-threads", "two"},
                                   QStringList{"--match-threads"}}) {
        EXPECT_EQ(ServerOptions::parse(QStringList{"kovrat-server"} + bad).outcome, ServerOptions::Action::ERROR)
            << bad.join(' ').toStdString();
    }
}

TEST(ServerOptionsTest, PromoCodesAreReadWithTheirAmounts) {
    // The option takes three values in a fixed order: code, coins, hearts. Its outcome is
    // ADD_PROMO_CODE and not RUN, which keeps storing a code apart from serving. The code is
    // trimmed and put in capitals, so " yeniyil27 " becomes "YENIYIL27" with a plain I, whatever
    // the language of the machine.
    const ServerOptions set = ServerOptions::parse({"kovrat-server", "--add-promo-code", " yeniyil27 ", "600", "0"});
    ASSERT_EQ(set.outcome, ServerOptions::Action::ADD_PROMO_CODE) << set.message.toStdString();
    EXPECT_EQ(set.promo_code, QStringLiteral("YENIYIL27")) << "stored in the form redemption reads";
    EXPECT_EQ(set.promo_coins, 600);
    EXPECT_EQ(set.promo_hearts, 0);
    struct Bad { const char *why; QStringList arguments; };
    // The accepted code above has 0 hearts, so one zero amount is fine and only two zeros are
    // worth nothing. In the negative row the 1 heart does not make up for -5 coins: each amount is
    // checked by itself.
    const QList<Bad> refused{
        {"missing hearts", {"--add-promo-code", "KOD", "600"}},
        {"not letters or digits", {"--add-promo-code", "KOD-1", "600", "0"}},
        {"dotted I is not A-Z", {"--add-promo-code", QStringLiteral("KODİ"), "600", "0"}},
        {"33 characters", {"--add-promo-code", QString(33, QLatin1Char('K')), "600", "0"}},
        {"worth nothing", {"--add-promo-code", "KOD", "0", "0"}},
        {"negative", {"--add-promo-code", "KOD", "-5", "1"}},
        {"above the cap", {"--add-promo-code", "KOD", "1000001", "0"}},
        {"not whole", {"--add-promo-code", "KOD", "1.5", "0"}},
    };
    for (const Bad &bad : refused) {
        EXPECT_EQ(ServerOptions::parse(QStringList{"kovrat-server"} + bad.arguments).outcome,
                  ServerOptions::Action::ERROR)
            << bad.why;
    }
}

}  // namespace
}  // namespace kovrat::server
