/*
 * Records from the default input device and hands the sound on as float frames of a fixed size.
 * start() settles the sample format and opens the device, whose readyRead signal then drives
 * _read. Samples that do not yet fill a frame wait in `pending` until more arrive.
 */
#include "platform/microphone_capture.h"

#include "platform/opus_voice_codec.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

#include <cstring>

namespace kovrat {

MicrophoneCapture::MicrophoneCapture(QObject *parent) : VoiceCapture(parent) {}

MicrophoneCapture::~MicrophoneCapture() {
    stop();
}

bool MicrophoneCapture::start() {
    if (source) return true;
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    if (input.isNull()) return false;
    QAudioFormat format;
    format.setSampleRate(VoiceFrame::RATE);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    // Float is preferred and 16-bit is the fallback. The second check covers whichever format is
    // now set, so a device with neither is refused.
    if (!input.isFormatSupported(format)) format.setSampleFormat(QAudioFormat::Int16);
    if (!input.isFormatSupported(format)) return false;
    float_samples = format.sampleFormat() == QAudioFormat::Float;
    source = std::make_unique<QAudioSource>(input, format);
    // Asks for room for four frames of mono samples, which leaves some slack if reading is late.
    source->setBufferSize(VoiceFrame::SAMPLES * int(format.bytesPerSample()) * 4);
    device = source->start();
    if (!device) {
        // Without the reset running() would report true, and the next start() would return early
        // without recording.
        source.reset();
        return false;
    }
    connect(device, &QIODevice::readyRead, this, &MicrophoneCapture::_read);
    connect(source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && source && source->error() != QAudio::NoError) {
            stop();
            emit device_lost();
        }
    });
    return true;
}

void MicrophoneCapture::stop() {
    if (!source) return;
    // The signals are cut before the source is stopped, so its change to the stopped state does
    // not call stop() again.
    source->disconnect(this);
    if (device) device->disconnect(this);
    source->stop();
    source.reset();
    // The device belongs to the audio source, so it is only forgotten here and not deleted.
    device = nullptr;
    pending.clear();
}

void MicrophoneCapture::_read() {
    if (!device) return;
    const QByteArray bytes = device->readAll();
    if (float_samples) {
        const qsizetype count = bytes.size() / qsizetype(sizeof(float));
        const qsizetype start = pending.size();
        pending.resize(start + count);
        std::memcpy(pending.data() + start, bytes.constData(), size_t(count) * sizeof(float));
    } else {
        const qsizetype count = bytes.size() / qsizetype(sizeof(qint16));
        const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
        pending.reserve(pending.size() + count);
        // Scales to the float range: -32768 becomes -1.0, 16384 becomes 0.5 and 32767 stays just
        // under 1.0.
        for (qsizetype i = 0; i < count; ++i) pending.append(float(samples[i]) / 32768.0f);
    }
    qsizetype taken = 0;
    // With frames of 960 samples, 2000 waiting samples give two frames, at 0 and 960, and 80 stay
    // for the next read.
    while (pending.size() - taken >= VoiceFrame::SAMPLES) {
        emit frame_captured(pending.mid(taken, VoiceFrame::SAMPLES));
        taken += VoiceFrame::SAMPLES;
    }
    pending.remove(0, taken);
}

}  // namespace kovrat
