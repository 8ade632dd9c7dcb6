#pragma once

#include <QAudioFormat>
#include <QIODevice>

#include <vector>

namespace kovrat {

class AudioMixer;

// The stream an audio sink pulls from: every read mixes as many frames as fit and converts them to the
// sink's sample format (32-bit float or 16-bit integer, stereo). It never runs dry: silence is mixed too.
class MixerDevice : public QIODevice {
public:
    MixerDevice(AudioMixer *mixer, const QAudioFormat &format, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 max_size) override;
    qint64 writeData(const char *data, qint64 max_size) override;

private:
    AudioMixer *mixer;
    QAudioFormat format;
    std::vector<float> scratch;
};

}  // namespace kovrat
