#include <tarsio/core/video_controller.h>

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoSink>

namespace tarsio::core {

MediaPlayerPlayback::MediaPlayerPlayback(QObject* parent) : VideoPlayback(parent) {
    player_ = new QMediaPlayer(this);
    sink_ = new QVideoSink(this);
    player_->setVideoSink(sink_);
    // Qt 6.4's decoder crashes when it is given an audio output on a machine without any audio
    // device, so a headless machine plays the picture alone.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        audio_ = new QAudioOutput(this);
        player_->setAudioOutput(audio_);
    }

    // The sink may be fed from the decoder's thread. Each frame is tagged there with the attempt
    // it belongs to and passed on through the main thread's event loop, and only while that
    // attempt is still the current one.
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!frame.isValid()) return;
        const quint64 attempt = attempt_.load();
        QMetaObject::invokeMethod(
            this,
            [this, attempt, frame] {
                if (attempt == attempt_.load() && !failedAttempt_) Q_EMIT frameReady(frame);
            },
            Qt::QueuedConnection);
    }, Qt::DirectConnection);

    // The decoder reports an address it cannot open from inside setSource(); the failure is
    // passed on from the event loop so that no caller is re-entered.
    connect(player_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& message) {
                if (error == QMediaPlayer::NoError || failedAttempt_) return;
                failedAttempt_ = true;
                const quint64 attempt = attempt_.load();
                const QString text = message.isEmpty() ? QStringLiteral("Playback failed") : message;
                QMetaObject::invokeMethod(
                    this,
                    [this, attempt, text] {
                        if (attempt == attempt_.load()) Q_EMIT failed(text);
                    },
                    Qt::QueuedConnection);
            });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status != QMediaPlayer::InvalidMedia || failedAttempt_) return;
        failedAttempt_ = true;
        const quint64 attempt = attempt_.load();
        QMetaObject::invokeMethod(
            this,
            [this, attempt] {
                if (attempt == attempt_.load()) Q_EMIT failed(QStringLiteral("The stream cannot be played"));
            },
            Qt::QueuedConnection);
    });
}

MediaPlayerPlayback::~MediaPlayerPlayback() {
    disconnect(sink_, nullptr, this, nullptr);
    player_->stop();
}

void MediaPlayerPlayback::play(const QUrl& url) {
    ++attempt_;
    failedAttempt_ = false;
    player_->stop();
    // Clearing first makes the decoder open the address again even when it is the current one.
    player_->setSource(QUrl());
    player_->setSource(url);
    // Qt 6.4 goes on to "playing" a source that it failed to open; do not ask it to.
    if (!failedAttempt_) player_->play();
}

void MediaPlayerPlayback::stop() {
    ++attempt_;
    failedAttempt_ = true;  // nothing of the stopped attempt is reported any more
    player_->stop();
    player_->setSource(QUrl());
}

bool MediaPlayerPlayback::isBackendAvailable() {
    QMediaPlayer probe;
    return probe.isAvailable();
}

}  // namespace tarsio::core
