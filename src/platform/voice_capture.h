#pragma once

#include <QObject>
#include <QVector>

namespace kovrat {

// Where the real-time audio stand-in takes the user's voice from: whole 20 ms frames (VoiceFrame::SAMPLES mono
// samples at 48 kHz, -1..1), handed out on the main thread. The microphone is one source; tests feed a tone.
class VoiceCapture : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts capturing; false when no device can be opened.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;

signals:
    void frame_captured(const QVector<float> &samples);
    // The device stopped delivering (unplugged, taken away by the system).
    void device_lost();
};

}  // namespace kovrat
