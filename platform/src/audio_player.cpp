/*
 * Plays one local or Qt-resource sound through Qt Multimedia, creating a player only after
 * checking that the address names a readable, non-empty file. The QMediaPlayer and QAudioOutput
 * are built lazily by ensurePlayer on the first prepareToPlay or play. Loop count and volume set
 * before that are stored and applied then; later calls push them straight to the live objects. An
 * InvalidMedia status or a resource that will not open sets failed_, and every later play attempt
 * then returns false without retrying. On machines with no audio output, sounds are skipped, with
 * one log message per process.
 */
#include <tarsio/platform/audio_player.h>
#include <tarsio/platform/media_backend.h>

#include "logging.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>

#include <atomic>

namespace tarsio::platform {

namespace {

// Process-wide flag, so the no-output message is logged by the first player that finds no output
// rather than by each one.
std::atomic_bool& reportedNoOutput() {
    static std::atomic_bool reported{false};
    return reported;
}

// The file behind a file: or qrc: address; empty for anything else.
QString localPath(const QUrl& url) {
    if (url.isLocalFile()) return url.toLocalFile();
    // qrc:/a/b.wav becomes ":/a/b.wav", the path QFile opens from the resource system.
    if (url.scheme() == QLatin1String("qrc")) return QLatin1Char(':') + url.path();
    // A bare ":/…" string parsed as a URL has no scheme and keeps the colon in its path.
    if (url.scheme().isEmpty() && url.path().startsWith(QLatin1Char(':'))) return url.path();
    return {};
}

}  // namespace

std::expected<std::unique_ptr<AudioPlayer>, QString> AudioPlayer::create(const QUrl& url) {
    // Only addresses that localPath understands pass; any other scheme gets an error instead of a
    // player.
    const QString path = localPath(url);
    if (path.isEmpty()) {
        return std::unexpected(QStringLiteral("not a local sound file: %1").arg(url.toString()));
    }
    const QFileInfo info(path);
    // QFileInfo works on resource paths too, so ":/x.wav" is checked the same way. An empty file
    // is rejected here rather than failing later in the media backend.
    if (!info.isFile() || !info.isReadable() || info.size() == 0) {
        return std::unexpected(QStringLiteral("no sound file at %1").arg(path));
    }
    return std::unique_ptr<AudioPlayer>(new AudioPlayer(url));
}

AudioPlayer::AudioPlayer(QUrl url) : url_(std::move(url)) {}

AudioPlayer::~AudioPlayer() {
    // Stops playback before the child player and output objects are deleted along with this
    // QObject.
    if (player_ != nullptr) player_->stop();
}

bool AudioPlayer::isOutputAvailable() {
    selectMediaBackend();  // before the first use of Qt Multimedia
    return !QMediaDevices::audioOutputs().isEmpty();
}

void AudioPlayer::setNumberOfLoops(int loops) {
    loops_ = loops;
    // The count means extra repeats: 0 plays once (Qt loops 1), 2 plays three times, and any
    // negative value loops forever.
    if (player_ != nullptr) player_->setLoops(loops < 0 ? QMediaPlayer::Infinite : loops + 1);
}

void AudioPlayer::setVolume(float volume) {
    // Clamped to 0..1: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    volume_ = qBound(0.0f, volume, 1.0f);
    if (output_ != nullptr) output_->setVolume(volume_);
}

bool AudioPlayer::ensurePlayer() {
    // A source that failed once is never retried; the player returns false for the rest of its
    // life.
    if (failed_) return false;
    if (player_ != nullptr) return true;
    if (!isOutputAvailable()) {
        // exchange returns the previous value, so only the first caller in the process sees false
        // and logs.
        if (!reportedNoOutput().exchange(true)) {
            qCDebug(lcPlatform).noquote()
                << "AudioPlayer: no audio output on this machine; sounds are skipped";
        }
        return false;
    }
    // Both objects are children of this player and are deleted with it.
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    output_->setVolume(volume_);
    player_->setAudioOutput(output_);
    player_->setLoops(loops_ < 0 ? QMediaPlayer::Infinite : loops_ + 1);
    // End of media is announced as finished(). An invalid source marks the player failed, so later
    // play() calls return false.
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia) Q_EMIT finished();
        if (s == QMediaPlayer::InvalidMedia) {
            failed_ = true;
            qCWarning(lcPlatform).noquote() << "AudioPlayer: cannot play" << url_.toString();
        }
    });
    const QString path = localPath(url_);
    if (path.startsWith(QLatin1Char(':'))) {
        // Resources are handed over as a device, which every media backend reads.
        resource_ = new QFile(path, this);
        // A resource that cannot be opened fails the player permanently, just like invalid media.
        if (!resource_->open(QIODevice::ReadOnly)) {
            failed_ = true;
            return false;
        }
        // The URL goes along with the device so the backend has a name to take a format hint from.
        player_->setSourceDevice(resource_, url_);
    } else {
        player_->setSource(url_);
    }
    return true;
}

// Builds the player without starting it, so loading can begin early; returns false under the same
// conditions as play().
bool AudioPlayer::prepareToPlay() { return ensurePlayer(); }

bool AudioPlayer::play() {
    if (!ensurePlayer()) return false;
    player_->play();
    return true;
}

void AudioPlayer::pause() {
    // No player exists before the first successful prepare or play, so pause and stop do nothing
    // then.
    if (player_ != nullptr) player_->pause();
}

void AudioPlayer::stop() {
    if (player_ != nullptr) player_->stop();
}

bool AudioPlayer::isPlaying() const {
    // False until a player exists; after that it reflects the player's own playback state.
    return player_ != nullptr && player_->playbackState() == QMediaPlayer::PlayingState;
}

}  // namespace tarsio::platform
