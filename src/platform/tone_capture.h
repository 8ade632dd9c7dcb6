#pragma once

#include "platform/voice_capture.h"

#include <QTimer>

namespace kovrat {

// A synthetic voice for tests and benchmarks: a sine tone of a fixed frequency and amplitude, one frame every
// 20 ms while running (or frame by frame through emit_frame, with the timer off).
class ToneCapture : public VoiceCapture {
    Q_OBJECT

public:
    explicit ToneCapture(double frequency_hz = 440.0, double amplitude = 0.5, QObject *parent = nullptr);

    bool start() override;
    void stop() override;
    bool running() const override { return is_running; }

    // Whether start() runs the 20 ms timer; tests that step frames themselves turn it off.
    bool timed = true;
    // start() answers false, as a missing device would.
    bool refuse_start = false;
    // Emits the next frame of the tone now.
    void emit_frame();
    qint64 frames_emitted() const { return emitted; }

private:
    QTimer timer;
    double frequency;
    double amplitude;
    double phase = 0.0;
    bool is_running = false;
    qint64 emitted = 0;
};

}  // namespace kovrat
