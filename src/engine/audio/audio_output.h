#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class QThread;

namespace kovrat {

class AudioMixer;

// Plays a mixer on the default audio device through a QAudioSink in pull mode (48 kHz stereo), on a thread
// of its own, so mixing and decoding never wait for the main thread nor it for them.
//
// Without a usable device (no device at all, as on CI, or one that fails to open or dies) the program goes
// on silently: the mixer is still pulled in real time, so voices advance, end and report finished as they
// would with sound, and one line "KOVRAT audio_unavailable reason=..." is logged once per process.
//
// The mixer must outlive the output: destroy (or stop) the output first.
class AudioOutput : public QObject {
    Q_OBJECT

public:
    explicit AudioOutput(AudioMixer *mixer, QObject *parent = nullptr);
    ~AudioOutput() override;

    // Opens the default device; without one, runs silently.
    void start();
    void stop();
    bool is_running() const { return running; }
    // Whether a device plays the mix (false while silent).
    bool is_audible() const { return audible.load(); }

    // Resets the once-per-process log mark (tests).
    static void reset_log_mark_for_tests();

private:
    AudioMixer *mixer;
    QThread *thread = nullptr;
    QObject *worker = nullptr;
    bool running = false;
    std::atomic<bool> audible{false};
};

}  // namespace kovrat
