#pragma once
// Playing a sound file and waiting until it ends.

#include <QString>
#include <QStringList>

namespace platform {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays the file and returns when it has ended; false when it could not be played.
    virtual bool play(const QString &file) = 0;
};

// The desktop's sound player program (PulseAudio's or ALSA's), found by its full path;
// the file goes to it as one argument, with no shell in between.
class SystemSoundPlayer : public SoundPlayer {
public:
    bool play(const QString &file) override;
};

// Records what it was asked to play (tests).
class RecordingSoundPlayer : public SoundPlayer {
public:
    bool play(const QString &file) override
    {
        played << file;
        return true;
    }
    QStringList played;
};

} // namespace platform
