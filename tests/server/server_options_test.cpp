#include "server/server_options.h"

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

struct OptionsCase {
    QStringList arguments;
    ServerOptions::Outcome outcome;
    quint16 port;
    quint16 release_port;
    QString data;
};

TEST(ServerOptionsTest, CommandLineTable) {
    using O = ServerOptions::Outcome;
    const quint16 base = ServerOptions::default_port();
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
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ServerOptions options = ServerOptions::parse(QStringList{"kovrat-server"} + c.arguments);
        EXPECT_EQ(options.outcome, c.outcome);
        if (c.outcome == O::RUN) {
            EXPECT_EQ(options.port, c.port);
            EXPECT_EQ(options.release_port, c.release_port);
            EXPECT_EQ(options.data_folder, c.data);
        } else {
            EXPECT_TRUE(options.message.contains("Usage: kovrat-server"));
        }
    }
}

}  // namespace
}  // namespace kovrat::server
