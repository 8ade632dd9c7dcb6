#pragma once

#include <QObject>

class QSocketNotifier;

namespace kovrat::server {

// SIGTERM and SIGINT as a Qt signal: the handler only writes one byte to a pipe of its own (all a signal
// handler may safely do), and the pipe's other end, watched by the event loop, emits requested() on the thread
// that installed it. A second signal while the first is being handled is taken as the same request.
class StopSignal : public QObject {
    Q_OBJECT

public:
    explicit StopSignal(QObject *parent = nullptr);
    ~StopSignal() override;

    // Whether the handlers are in place.
    bool installed() const { return notifier != nullptr; }

signals:
    void requested(int signal_number);

private:
    void _read();

    QSocketNotifier *notifier = nullptr;
};

}  // namespace kovrat::server
