#pragma once

#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>

#include <functional>
#include <memory>

namespace tarsio::core {

// The decoder behind a VideoController: opens an address, starts playing it and hands over every
// decoded frame. The default one is QMediaPlayer into a QVideoSink; tests give their own to fail
// on demand. Signals are emitted on the main thread and never from inside play() or stop().
// A frame may come with its picture already converted to an image off the main thread (only the
// part the view shows, when told the view's size); without one, the view converts the frame when
// it draws it.
class VideoPlayback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VideoPlayback() override = default;

    // Opens the address (again, when it is the current one) and starts playing it.
    virtual void play(const QUrl& url) = 0;
    // Stops decoding and lets go of the address. No frame or failure follows a stop.
    virtual void stop() = 0;
    // The size of the view the frames fill (aspect-fill), so that a decoder may convert only the
    // part of each frame the view shows. An empty size: not known, convert whole frames.
    virtual void setViewSize(const QSize& size) { Q_UNUSED(size); }

Q_SIGNALS:
    // `picture`, when given, shows `pictureRegion` of the frame (the whole frame when empty).
    void frameReady(const QVideoFrame& frame, const QImage& picture = QImage(),
                    const QRect& pictureRegion = QRect());
    void failed(const QString& message);
};

namespace detail {
class MediaDecoder;
}

// QMediaPlayer with its frames going into a QVideoSink. Each attempt opens the address on a
// decoder thread of its own, because Qt 6.4's FFmpeg backend opens it inside setSource() for as
// long as the server takes: the interface never waits for a stream server. Sound goes to the
// default audio output when the machine has one (a headless machine plays the picture only).
// Every frame is converted to an image on the decoder's side, so that the main thread only draws.
class MediaPlayerPlayback final : public VideoPlayback {
    Q_OBJECT
public:
    // Given-up attempts still stuck opening (a server that accepts and never answers), across
    // all players, beyond which a new attempt fails at once instead of adding a thread.
    static constexpr int kMaxStalledDecoders = 4;

    explicit MediaPlayerPlayback(QObject* parent = nullptr);
    ~MediaPlayerPlayback() override;

    void play(const QUrl& url) override;
    void stop() override;
    void setViewSize(const QSize& size) override;

    // Given-up attempts whose threads are still stuck opening.
    static int stalledAttemptCount();

    // Whether this machine has a media backend (the one QT_MEDIA_BACKEND names, else any).
    // Without one every attempt fails with an error instead of ending the process.
    static bool isBackendAvailable();

private:
    // Gives up the current attempt: its decoder closes on its own thread when it can.
    void retire();

    detail::MediaDecoder* decoder_ = nullptr;
    QSize viewSize_;
    // Bumped on every play and stop, so that a frame or error of an earlier attempt is dropped.
    quint64 attempt_ = 0;
};

// A plain view that paints the latest video frame scaled to fill it (aspect-fill, cropping the
// overflow), on black until the first frame. It draws nothing else, so controls laid over it
// composite on the picture, and it can be moved between parents (the show screen, the floating
// window) while the video keeps playing.
class VideoView : public platform::View {
    Q_OBJECT
public:
    explicit VideoView(QWidget* parent = nullptr);

    // `picture`: the frame already converted, when the decoder did it, or only `pictureRegion`
    // of it (the whole frame when empty); else the frame is converted when it is first drawn or
    // asked for, and so is a part that does not cover what the view shows.
    void setFrame(const QVideoFrame& frame, const QImage& picture = QImage(),
                  const QRect& pictureRegion = QRect());
    // The last frame as an image, whole (null before the first frame).
    QImage currentImage() const;

protected:
    void draw(QPainter& painter) override;

private:
    QVideoFrame frame_;
    mutable QImage image_;
    mutable bool imageStale_ = false;
    // The decoder's picture of part of the frame, and which part.
    QImage part_;
    QRect partRegion_;
};

// How long to wait before the next attempt after `failures` failures in a row: the initial delay,
// doubled per further failure, never more than the maximum. An attempt that shows no frame within
// the start timeout counts as failed (a server that accepts and never answers), and so does one
// whose frames stop coming for the stall timeout while it plays (a stream that stalled).
struct VideoRetryPolicy {
    double initialDelay = 1.0;
    double maximumDelay = 30.0;
    double factor = 2.0;
    double startTimeout = 20.0;
    double stallTimeout = 20.0;

    double delayAfter(int failures) const;
    bool operator==(const VideoRetryPolicy&) const = default;
};

// Plays a stream address into its view. A failing address is reported through `onError` every
// time it fails and is tried again on the scheduler after a capped back-off, until `stop()` or a
// play of another address; a play of the same address while a retry is pending keeps that retry
// (so a caller that replays from `onError` never makes a tight loop). The first frame of an
// attempt resets the back-off. A live stream has no end: one that ends, or whose frames stop
// coming while it plays, fails like any other (so the picture never freezes untold).
class VideoController : public QObject {
    Q_OBJECT
public:
    enum class State {
        stopped,   // nothing to play, or stopped
        loading,   // opened, waiting for the first frame
        playing,   // frames are arriving
        retrying,  // the last attempt failed; the next one is scheduled
    };

    explicit VideoController(QObject* parent = nullptr);
    // For tests and special decoders; a null playback means the default QMediaPlayer one.
    explicit VideoController(std::unique_ptr<VideoPlayback> playback, QObject* parent = nullptr);
    ~VideoController() override;

    // The view the frames are painted in. The controller keeps it alive; embedding it elsewhere
    // only reparents it.
    VideoView* view();

    // Run on the main thread after every failed attempt (a dead address, an unreadable stream).
    std::function<void()> onError;

    void play(const QUrl& url);
    void stop();

    State state() const { return state_; }
    QUrl url() const { return url_; }
    int frameCount() const { return frameCount_; }
    QVideoFrame lastFrame() const { return lastFrame_; }
    QString lastError() const { return lastError_; }
    int consecutiveFailures() const { return failures_; }
    // Attempts made since the last play of a new address (first play and retries).
    int attemptCount() const { return attempts_; }

    VideoRetryPolicy retryPolicy() const { return policy_; }
    void setRetryPolicy(const VideoRetryPolicy& policy) { policy_ = policy; }

Q_SIGNALS:
    void frameArrived();
    void errorOccurred(const QString& message);

private:
    void startAttempt();
    void handleFrame(const QVideoFrame& frame, const QImage& picture, const QRect& pictureRegion);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void handleFailure(const QString& message);
    // Checks, `after` seconds from now, that frames still come while playing.
    void watchForStall(double after);

    std::unique_ptr<VideoPlayback> playback_;
    QPointer<VideoView> view_;
    State state_ = State::stopped;
    QUrl url_;
    int frameCount_ = 0;
    QVideoFrame lastFrame_;
    QImage lastPicture_;
    QRect lastPictureRegion_;
    QString lastError_;
    int failures_ = 0;
    int attempts_ = 0;
    VideoRetryPolicy policy_;
    platform::TimerHandle retry_;
    platform::TimerHandle startTimer_;
    platform::TimerHandle stallTimer_;
    double lastFrameAt_ = 0;  // scheduler seconds
};

}  // namespace tarsio::core
