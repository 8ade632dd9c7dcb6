/*
 * Generates a sine tone in voice frames, sent by the timer or by direct calls to emit_frame, which
 * works even when stopped.
 */
#include "platform/tone_capture.h"

#include "platform/opus_voice_codec.h"

#include <cmath>
#include <numbers>

namespace kovrat {

ToneCapture::ToneCapture(double frequency_hz, double tone_amplitude, QObject *parent)
    : VoiceCapture(parent), frequency(frequency_hz), amplitude(tone_amplitude) {
    timer.setInterval(VoiceFrame::MILLISECONDS);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &ToneCapture::emit_frame);
}

bool ToneCapture::start() {
    if (refuse_start) return false;
    is_running = true;
    if (timed) timer.start();
    return true;
}

void ToneCapture::stop() {
    is_running = false;
    timer.stop();
}

void ToneCapture::emit_frame() {
    QVector<float> samples(VoiceFrame::SAMPLES);
    const double step = 2.0 * std::numbers::pi * frequency / VoiceFrame::RATE;
    for (float &sample : samples) {
        sample = float(amplitude * std::sin(phase));
        // The phase carries over between frames, so the wave joins without a click: 440 Hz fills
        // 8.8 cycles in 20 ms, and the next frame starts 0.8 into a cycle.
        phase = std::fmod(phase + step, 2.0 * std::numbers::pi);
    }
    ++emitted;
    emit frame_captured(samples);
}

}  // namespace kovrat
