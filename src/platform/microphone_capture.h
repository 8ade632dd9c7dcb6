#pragma once

#include "platform/voice_capture.h"

#include <QVector>

#include <memory>

class QAudioSource;
class QIODevice;

namespace kovrat {

// The default microphone through QAudioSource, asked for 48 kHz mono float samples (16-bit samples are
// converted when that is what the device gives), cut into 20 ms frames.
class MicrophoneCapture : public VoiceCapture {
    Q_OBJECT

public:
    explicit MicrophoneCapture(QObject *parent = nullptr);
    ~MicrophoneCapture() override;

    bool start() override;
    void stop() override;
    bool running() const override { return source != nullptr; }

private:
    void _read();

    std::unique_ptr<QAudioSource> source;
    QIODevice *device = nullptr;
    bool float_samples = true;
    QVector<float> pending;
};

}  // namespace kovrat
