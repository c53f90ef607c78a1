#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QUrl>
#include <QVideoFrame>

#include <atomic>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

namespace tarsio::core::detail {

// The part of a frame of `frameSize` that a view of `viewSize` shows when the frame fills it
// (aspect-fill: scaled to cover, centred, cropped), with a margin of two pixels for smooth
// scaling, on even pixels; the whole frame when the view is empty or shows most of it.
QRect visibleRegion(QSize frameSize, QSize viewSize);

// `region` of the frame as an image, converting only that part: for the 4:2:0 layouts software
// decoding gives (three planes, or NV12), upright, with even edges. A null image otherwise, and
// the caller converts the whole frame.
QImage convertRegion(const QVideoFrame& frame, const QRect& region);

// One attempt at playing an address, on a thread of its own: Qt 6.4's FFmpeg backend opens the
// address inside QMediaPlayer::setSource, which can take as long as the server does, so it must
// never run on the main thread. The decoder lives in its thread; open() and close() run there.
class MediaDecoder : public QObject {
    Q_OBJECT
public:
    explicit MediaDecoder(quint64 attempt) : attempt_(attempt) {}
    ~MediaDecoder() override;

    // `withSound`: route the sound to the default audio output (decided on the main thread).
    void open(const QUrl& url, bool withSound);
    // Stops and frees the player, then ends the decoder's thread.
    void close();

    // Set from the main thread when the attempt is given up; nothing is reported after it.
    std::atomic<bool> cancelled = false;
    // The size of the view the frames are drawn in, as width << 32 | height (0: not known), set
    // from the main thread: only the part of a frame the view shows is converted.
    std::atomic<quint64> viewSize = 0;
    // True while the decoder's thread waits in QMediaPlayer::setSource for the server.
    std::atomic<bool> opening = false;
    // Main thread only: given up while still opening, and counted in stalledCount().
    bool countedStalled = false;

    // Decoders given up while still opening whose threads have not finished yet.
    static std::atomic<int>& stalledCount();

Q_SIGNALS:
    void frameReady(quint64 attempt, const QVideoFrame& frame, const QImage& picture,
                    const QRect& pictureRegion);
    void failed(quint64 attempt, const QString& message);

private:
    void fail(const QString& message);
    // On the decoder's thread: converts the latest frame (the part of it the view shows) to an
    // image and hands both over.
    void convertPending();

    const quint64 attempt_;
    QMediaPlayer* player_ = nullptr;
    QVideoSink* sink_ = nullptr;
    QAudioOutput* audio_ = nullptr;
    bool failed_ = false;
    // The latest frame from the render thread, waiting to be converted on the decoder's thread.
    // The render thread must not convert it itself, or frames would be shown late. A frame that
    // arrives before the previous one was converted replaces it.
    QMutex pendingLock_;
    QVideoFrame pending_;
    bool conversionQueued_ = false;
};

}  // namespace tarsio::core::detail
