#pragma once

#include <QObject>
#include <QString>

namespace kovrat {

// Streamed music playback as the menu music needs it: one stream at a time, no looping of its own, a linear
// volume, a pause flag that keeps the position, a finished signal and the playback position. The engine's
// audio provides the real one; tests use a scripted fake.
class MusicStreamPlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Loads the stream at `path` as a copy of its own with looping off. False when it cannot be loaded; the
    // previous stream then stays.
    virtual bool load(const QString &path) = 0;
    virtual bool has_stream() const = 0;
    // Drops the stream.
    virtual void unload() = 0;
    // Plays the stream from its start.
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void set_paused(bool paused) = 0;
    virtual bool paused() const = 0;
    virtual void set_volume(double linear) = 0;
    // Seconds into the stream.
    virtual double position() const = 0;

signals:
    // The stream played to its end.
    void finished();
};

}  // namespace kovrat
