#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <expected>
#include <memory>

class QAudioOutput;
class QFile;
class QMediaPlayer;

namespace tarsio::platform {

// Plays one sound file (a local file or a Qt resource, e.g. from a bundle) through Qt Multimedia.
// Where the machine has no audio output (a server, CI), playing logs once per process and carries
// on silently: callers never need to care.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    // A player for the file at `url` (file: or qrc:), or an error text when there is no readable
    // file there.
    static std::expected<std::unique_ptr<AudioPlayer>, QString> create(const QUrl& url);
    ~AudioPlayer() override;

    QUrl url() const { return url_; }

    // 0 plays once, n plays n + 1 times, a negative number repeats until stopped.
    void setNumberOfLoops(int loops);
    int numberOfLoops() const { return loops_; }
    void setVolume(float volume);
    float volume() const { return volume_; }

    // Loads the file ahead of playing. False when it cannot be played.
    bool prepareToPlay();
    // Starts (or resumes) playing. False when nothing will be heard (no output, or a bad file).
    bool play();
    void pause();
    // Stops and rewinds.
    void stop();
    bool isPlaying() const;

    // Whether the machine has an audio output.
    static bool isOutputAvailable();

Q_SIGNALS:
    // Playing reached the end (after the last loop).
    void finished();

private:
    explicit AudioPlayer(QUrl url);
    bool ensurePlayer();

    QUrl url_;
    int loops_ = 0;
    float volume_ = 1.0f;
    bool failed_ = false;
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* output_ = nullptr;
    QFile* resource_ = nullptr;
};

}  // namespace tarsio::platform
