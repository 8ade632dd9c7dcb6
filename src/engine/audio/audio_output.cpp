/*
 * Runs the mixer on a dedicated audio thread, either through a sound device or against a clock
 * when no device can be used. start() looks up the device on the calling thread, moves a worker to
 * the new thread and queues its open() there. From then on the sink pulls the mix through a
 * MixerDevice; after a failure a timer calls the mixer instead and the result is thrown away.
 * stop() blocks until the worker has closed everything on its own thread.
 */
#include "engine/audio/audio_output.h"

#include "core/base/log.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/mixer_device.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <mutex>
#include <vector>

namespace kovrat {
namespace {

std::atomic<bool> &log_mark() {
    static std::atomic<bool> logged{false};
    return logged;
}

// exchange() sets the mark and returns its old value in one step, so when several outputs fail at
// once a single one of them logs.
void log_unavailable(const char *reason) {
    if (!log_mark().exchange(true)) {
        Log::event(QStringLiteral("audio_unavailable"), {{QStringLiteral("reason"), QString::fromLatin1(reason)}});
    }
}

// The media backend explains a missing sound server in lines of its own ("PulseAudioService: ...
// failed"), on any thread. The one audio_unavailable line says it already, so those are dropped; every other
// message goes on to the handler that was there before.
QtMessageHandler previous_message_handler = nullptr;

void quiet_sound_server_messages(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.startsWith(QLatin1String("PulseAudioService:"))) {
        return;
    }
    if (previous_message_handler != nullptr) {
        previous_message_handler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

// Installing twice would make the filter its own previous handler, and each forwarded message
// would then recurse without end. The once_flag rules that out however often an output starts.
void install_quiet_sound_server_messages() {
    static std::once_flag installed;
    std::call_once(installed, [] { previous_message_handler = qInstallMessageHandler(quiet_sound_server_messages); });
}

constexpr int SINK_BUFFER_MS = 40;
constexpr int SILENT_PULL_MS = 10;
constexpr int SILENT_CHUNK_FRAMES = 1024;  // the scratch buffer's size and the most one mix call makes

// Lives on the audio thread and owns everything that runs there.
class OutputWorker : public QObject {
public:
    OutputWorker(AudioMixer *source, std::atomic<bool> *audible_flag) : mixer(source), audible(audible_flag) {}

    void open(const QAudioDevice &device) {
        if (device.isNull()) {
            _go_silent("no_device");
            return;
        }
        QAudioFormat format;
        format.setSampleRate(AudioMixer::OUTPUT_RATE);
        format.setChannelCount(AudioMixer::OUTPUT_CHANNELS);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format)) {
            format.setSampleFormat(QAudioFormat::Int16);
        }
        if (!device.isFormatSupported(format)) {
            _go_silent("unsupported_format");
            return;
        }
        sink = new QAudioSink(device, format, this);
        // bytesForDuration() takes microseconds, hence the factor 1000: 40 ms are 1920 frames, or
        // 15360 bytes in stereo float.
        sink->setBufferSize(format.bytesForDuration(SINK_BUFFER_MS * 1000));
        source_device = new MixerDevice(mixer, format, this);
        source_device->open(QIODevice::ReadOnly);
        QObject::connect(sink, &QAudioSink::stateChanged, this, [this](QAudio::State) {
            if (sink != nullptr && (sink->error() == QAudio::OpenError || sink->error() == QAudio::FatalError)) {
                _go_silent("device_error");
            }
        });
        sink->start(source_device);
        if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
            _go_silent("open_failed");
            return;
        }
        audible->store(true);
    }

    void close() {
        // The sink pulls from source_device, so it is stopped and deleted first.
        if (sink != nullptr) {
            sink->stop();
            delete sink;
            sink = nullptr;
        }
        delete source_device;
        source_device = nullptr;
        delete pull_timer;
        pull_timer = nullptr;
        audible->store(false);
    }

private:
    // No sound, but the mix goes on in real time, so voices still end and report it.
    void _go_silent(const char *reason) {
        log_unavailable(reason);
        audible->store(false);
        if (sink != nullptr) {
            // Disconnecting first keeps the state change caused by stop() from calling this method
            // again. This can run inside the sink's own stateChanged signal, so the sink is
            // deleted later from the event loop instead of here.
            sink->disconnect(this);
            sink->stop();
            sink->deleteLater();
            sink = nullptr;
        }
        if (pull_timer != nullptr) {
            return;
        }
        scratch.assign(SILENT_CHUNK_FRAMES * AudioMixer::OUTPUT_CHANNELS, 0.0f);
        clock.start();
        pulled = 0;
        pull_timer = new QTimer(this);
        pull_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(pull_timer, &QTimer::timeout, this, [this] { _pull(); });
        pull_timer->start(SILENT_PULL_MS);
    }

    void _pull() {
        // Frames owed are counted from the total elapsed time, so late ticks and rounding do not
        // add up to drift: 10 ms give 10000 us, times 48000 / 1000000 = 480 frames. If the next
        // tick comes at 50 ms it owes 2400 - 480 = 1920, mixed as 1024 and 896.
        const qint64 due = clock.nsecsElapsed() / 1000 * AudioMixer::OUTPUT_RATE / 1000000;
        qint64 frames = due - pulled;
        while (frames > 0) {
            const int chunk = static_cast<int>(std::min<qint64>(frames, SILENT_CHUNK_FRAMES));
            mixer->mix(scratch.data(), chunk);
            pulled += chunk;
            frames -= chunk;
        }
    }

    AudioMixer *mixer;
    std::atomic<bool> *audible;
    QAudioSink *sink = nullptr;
    MixerDevice *source_device = nullptr;
    QTimer *pull_timer = nullptr;
    QElapsedTimer clock;
    qint64 pulled = 0;
    std::vector<float> scratch;
};

}  // namespace

AudioOutput::AudioOutput(AudioMixer *source, QObject *parent) : QObject(parent), mixer(source) {}

AudioOutput::~AudioOutput() {
    stop();
}

void AudioOutput::reset_log_mark_for_tests() {
    log_mark().store(false);
}

void AudioOutput::start() {
    if (running || mixer == nullptr) {
        return;
    }
    running = true;
    install_quiet_sound_server_messages();
    // The device is looked up here, on the main thread, where the media backend lives.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    thread = new QThread();
    thread->setObjectName(QStringLiteral("kovrat-audio"));
    // Made without a parent, because Qt refuses to move an object that has one to another thread.
    auto *output_worker = new OutputWorker(mixer, &audible);
    output_worker->moveToThread(thread);
    worker = output_worker;
    thread->start(QThread::TimeCriticalPriority);
    // Queued so that open() runs in the new thread's event loop: the sink, its source and the
    // timer then belong to that thread.
    QMetaObject::invokeMethod(output_worker, [output_worker, device] { output_worker->open(device); },
                              Qt::QueuedConnection);
}

// Must not be called on the audio thread, where the blocking call would wait for itself.
void AudioOutput::stop() {
    if (!running) {
        return;
    }
    running = false;
    auto *output_worker = static_cast<OutputWorker *>(worker);
    QThread *main_thread = QThread::currentThread();
    // Everything of the audio thread is closed on it, then the worker comes back to be deleted here.
    QMetaObject::invokeMethod(
        output_worker,
        [output_worker, main_thread] {
            output_worker->close();
            // moveToThread() has to be called from the thread the object lives in, so the worker
            // sends itself back as its last act there. The blocking call returns after that, and
            // the delete below then happens on the worker's own thread.
            output_worker->moveToThread(main_thread);
        },
        Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete output_worker;
    delete thread;
    worker = nullptr;
    thread = nullptr;
}

}  // namespace kovrat
