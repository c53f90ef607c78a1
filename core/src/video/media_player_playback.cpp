#include <tarsio/core/video_controller.h>

#include <tarsio/platform/media_backend.h>

#include "src/video/backend_log.h"
#include "src/video/media_decoder.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QThread>
#include <QVideoSink>

#include <QHash>
#include <QDeadlineTimer>

#include <utility>

namespace tarsio::core {

namespace detail {

namespace {

// How long the application's end waits for a decoder's thread that is still opening its address
// (the server answers or closes in that time, or the process ends with the thread still in it).
constexpr int kShutdownWaitMs = 5000;

// Every decoder whose thread has not been cleaned up yet, with that thread. Main thread only.
QHash<MediaDecoder*, QThread*>& liveDecoders() {
    static QHash<MediaDecoder*, QThread*> decoders;
    return decoders;
}

// Run as the application object is destroyed, before the window system and the graphics go:
// every decoder is stopped and its thread joined, so that no decoder thread runs into the
// teardown (its player still drawing into a sink whose graphics are being freed).
void joinDecodersAtExit() {
    auto& decoders = liveDecoders();
    const auto running = decoders;
    for (auto it = running.cbegin(); it != running.cend(); ++it) {
        MediaDecoder* decoder = it.key();
        QThread* thread = it.value();
        decoder->cancelled = true;
        QMetaObject::invokeMethod(
            decoder, [decoder] { decoder->close(); }, Qt::QueuedConnection);
        if (!thread->wait(QDeadlineTimer(kShutdownWaitMs))) continue;  // still stuck opening
        decoders.remove(decoder);
        if (decoder->countedStalled) --MediaDecoder::stalledCount();
        delete decoder;
        // Its own clean-up, queued for an event loop that no longer runs, goes with it.
        delete thread;
    }
}

}  // namespace

std::atomic<int>& MediaDecoder::stalledCount() {
    static std::atomic<int> count = 0;
    return count;
}

MediaDecoder::~MediaDecoder() {
    delete player_;
}

void MediaDecoder::open(const QUrl& url, bool withSound) {
    if (cancelled) return;
    player_ = new QMediaPlayer(this);
    routeBackendLogIfAsked();  // the player has loaded the backend, and FFmpeg with it
    sink_ = new QVideoSink(this);
    player_->setVideoSink(sink_);
    if (withSound) {
        audio_ = new QAudioOutput(this);
        player_->setAudioOutput(audio_);
    }
    // Frames come from the decoder's render thread; each is converted to an image on this
    // decoder's thread and crosses to the main thread queued, which then only draws it.
    connect(
        sink_, &QVideoSink::videoFrameChanged, this,
        [this](const QVideoFrame& frame) {
            if (!frame.isValid() || cancelled) return;
            const QMutexLocker locker(&pendingLock_);
            pending_ = frame;
            if (conversionQueued_) return;
            conversionQueued_ = true;
            QMetaObject::invokeMethod(this, &MediaDecoder::convertPending, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(player_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& message) {
                if (error != QMediaPlayer::NoError)
                    fail(message.isEmpty() ? QStringLiteral("Playback failed") : message);
            });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::InvalidMedia)
                    fail(QStringLiteral("The stream cannot be played"));
                // A live stream does not end: one that does (a server that closed it, a file
                // played to its end) is a failure to tell, not a picture left frozen.
                if (status == QMediaPlayer::EndOfMedia) fail(QStringLiteral("The stream ended"));
            });

    opening = true;
    player_->setSource(url);
    opening = false;
    // Qt 6.4 goes on to "playing" a source that it failed to open; do not ask it to.
    if (!cancelled && !failed_) player_->play();
}

void MediaDecoder::convertPending() {
    QVideoFrame frame;
    {
        const QMutexLocker locker(&pendingLock_);
        frame = std::exchange(pending_, QVideoFrame());
        conversionQueued_ = false;
    }
    if (!frame.isValid() || cancelled || failed_) return;
    const quint64 view = viewSize.load();
    const QSize viewPixels(int(view >> 32), int(view & 0xffffffffU));
    // A wide frame in a tall view shows a third of itself: the rest is not converted.
    const QRect region = visibleRegion(frame.size(), viewPixels);
    if (region != QRect(QPoint(0, 0), frame.size())) {
        const QImage part = convertRegion(frame, region);
        if (!part.isNull()) {
            Q_EMIT frameReady(attempt_, frame, part, region);
            return;
        }
    }
    Q_EMIT frameReady(attempt_, frame, frame.toImage(), QRect());
}

void MediaDecoder::fail(const QString& message) {
    if (failed_) return;
    failed_ = true;
    if (!cancelled) Q_EMIT failed(attempt_, message);
}

void MediaDecoder::close() {
    cancelled = true;
    if (player_) player_->stop();
    delete player_;
    player_ = nullptr;
    delete sink_;
    sink_ = nullptr;
    delete audio_;
    audio_ = nullptr;
    QThread::currentThread()->quit();
}

}  // namespace detail

using detail::MediaDecoder;

MediaPlayerPlayback::MediaPlayerPlayback(QObject* parent) : VideoPlayback(parent) {
    platform::selectMediaBackend();  // before the first use of Qt Multimedia
}

MediaPlayerPlayback::~MediaPlayerPlayback() {
    retire();
}

void MediaPlayerPlayback::play(const QUrl& url) {
    retire();
    const quint64 attempt = ++attempt_;
    const auto failSoon = [this, attempt](const QString& message) {
        QMetaObject::invokeMethod(
            this,
            [this, attempt, message] {
                if (attempt == attempt_) Q_EMIT failed(message);
            },
            Qt::QueuedConnection);
    };
    if (!isBackendAvailable()) {
        failSoon(QStringLiteral("No media backend is installed"));
        return;
    }
    if (MediaDecoder::stalledCount() >= kMaxStalledDecoders) {
        // Earlier attempts are still stuck opening (a server that accepts and never answers):
        // fail this one rather than pile up threads; the caller's back-off paces the next try.
        failSoon(QStringLiteral("The stream server is not answering"));
        return;
    }

    static const bool joinedAtExit = [] {
        qAddPostRoutine(detail::joinDecodersAtExit);
        return true;
    }();
    Q_UNUSED(joinedAtExit);

    auto* thread = new QThread();
    thread->setObjectName(QStringLiteral("VideoDecoder"));
    auto* decoder = new MediaDecoder(attempt);
    decoder->moveToThread(thread);
    detail::liveDecoders().insert(decoder, thread);
    // The thread outlives this object when it is stuck opening; it cleans up after itself once
    // the open returns and close() has run.
    connect(thread, &QThread::finished, thread, [thread, decoder] {
        if (detail::liveDecoders().remove(decoder) == 0) return;
        if (decoder->countedStalled) --MediaDecoder::stalledCount();
        delete decoder;
        thread->deleteLater();
    });
    connect(decoder, &MediaDecoder::frameReady, this,
            [this](quint64 from, const QVideoFrame& frame, const QImage& picture,
                   const QRect& region) {
                if (from == attempt_) Q_EMIT frameReady(frame, picture, region);
            });
    connect(decoder, &MediaDecoder::failed, this, [this](quint64 from, const QString& message) {
        if (from == attempt_) Q_EMIT failed(message);
    });
    decoder_ = decoder;
    setViewSize(viewSize_);
    thread->start();
    // Qt 6.4's decoder crashes when it is given an audio output on a machine without any audio
    // device, so a headless machine plays the picture alone.
    const bool withSound = !QMediaDevices::audioOutputs().isEmpty();
    QMetaObject::invokeMethod(
        decoder, [decoder, url, withSound] { decoder->open(url, withSound); },
        Qt::QueuedConnection);
}

void MediaPlayerPlayback::setViewSize(const QSize& size) {
    viewSize_ = size;
    if (decoder_ == nullptr) return;
    const QSize known = size.isValid() ? size : QSize(0, 0);
    decoder_->viewSize = quint64(quint32(known.width())) << 32 | quint32(known.height());
}

void MediaPlayerPlayback::stop() {
    ++attempt_;
    retire();
}

void MediaPlayerPlayback::retire() {
    MediaDecoder* decoder = decoder_;
    decoder_ = nullptr;
    // Gone already when the application's end joined it first.
    if (decoder == nullptr || !detail::liveDecoders().contains(decoder)) return;
    decoder->cancelled = true;
    if (decoder->opening) {
        decoder->countedStalled = true;
        ++MediaDecoder::stalledCount();
    }
    disconnect(decoder, nullptr, this, nullptr);
    QMetaObject::invokeMethod(
        decoder, [decoder] { decoder->close(); }, Qt::QueuedConnection);
}

int MediaPlayerPlayback::stalledAttemptCount() {
    return MediaDecoder::stalledCount();
}

bool MediaPlayerPlayback::isBackendAvailable() {
    // Qt 6.4 ends the process (a fatal error) when a media object is made without a backend, so
    // the plugin is looked for on disk instead: the one QT_MEDIA_BACKEND names, else any.
    const QString wanted = qEnvironmentVariable("QT_MEDIA_BACKEND");
    for (const QString& path : QCoreApplication::libraryPaths()) {
        const QStringList plugins = QDir(path + QStringLiteral("/multimedia"))
                                        .entryList({QStringLiteral("*mediaplugin*")}, QDir::Files);
        for (const QString& plugin : plugins)
            if (wanted.isEmpty() || plugin.contains(wanted, Qt::CaseInsensitive)) return true;
    }
    return false;
}

}  // namespace tarsio::core
