/*
 * Turns an event and its fields into one line and hands it to the installed sink, or to standard
 * output when there is none. event() supplies the usual prefix and passes on to write(), which
 * formats the line before it takes the lock. One mutex guards both the sink and the output, so
 * lines written here from several threads do not mix.
 */
#include "core/base/log.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace kovrat {
namespace {

QMutex &sink_mutex() {
    static QMutex mutex;
    return mutex;
}

Log::Sink &sink() {
    static Log::Sink current;
    return current;
}

QString value_text(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 10);
    default:
        return value.toString();
    }
}

}  // namespace

QString Log::format(const QString &prefix, const QString &event, std::initializer_list<Field> fields) {
    QString line = prefix + QLatin1Char(' ') + event;
    for (const Field &field : fields) {
        line += QLatin1Char(' ') + field.first + QLatin1Char('=') + value_text(field.second);
    }
    return line;
}

void Log::event(const QString &event, std::initializer_list<Field> fields) {
    write(QString::fromLatin1(PREFIX), event, fields);
}

void Log::write(const QString &prefix, const QString &event, std::initializer_list<Field> fields) {
    const QString line = format(prefix, event, fields);
    QMutexLocker lock(&sink_mutex());
    if (sink()) {
        // The lock is still held while the sink runs, and the mutex is not recursive: a sink must
        // not write log lines or call set_sink() itself.
        sink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Log::set_sink(Sink new_sink) {
    QMutexLocker lock(&sink_mutex());
    sink() = std::move(new_sink);
}

}  // namespace kovrat
