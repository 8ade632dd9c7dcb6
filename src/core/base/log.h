#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <utility>

namespace kovrat {

// The program's one log format: a plain line on standard output, "KOVRAT event key=value ...", no levels.
// Never pass secrets, tokens or tickets as values.
class Log {
public:
    using Field = std::pair<QString, QVariant>;
    using Sink = std::function<void(const QString &line)>;

    static constexpr const char *PREFIX = "KOVRAT";

    // Writes "KOVRAT <event> key=value ...".
    static void event(const QString &event, std::initializer_list<Field> fields = {});
    // Writes "<prefix> <event> key=value ..." for the few writers with a prefix of their own.
    static void write(const QString &prefix, const QString &event, std::initializer_list<Field> fields = {});
    // The formatted line, without writing it.
    static QString format(const QString &prefix, const QString &event, std::initializer_list<Field> fields);

    // Replaces standard output (tests capture lines with it); an empty sink restores standard output.
    static void set_sink(Sink sink);
};

}  // namespace kovrat
