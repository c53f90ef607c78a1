#include <tarsio/core/video_controller.h>

#include <QEvent>

#include <algorithm>

namespace tarsio::core {

double VideoRetryPolicy::delayAfter(int failures) const {
    if (failures <= 0) return 0.0;
    double delay = initialDelay;
    for (int i = 1; i < failures && delay < maximumDelay; ++i) delay *= factor;
    return std::min(delay, maximumDelay);
}

VideoController::VideoController(QObject* parent) : VideoController(nullptr, parent) {}

VideoController::VideoController(std::unique_ptr<VideoPlayback> playback, QObject* parent)
    : QObject(parent), playback_(std::move(playback)) {
    if (!playback_) playback_ = std::make_unique<MediaPlayerPlayback>();
    connect(playback_.get(), &VideoPlayback::frameReady, this, &VideoController::handleFrame);
    connect(playback_.get(), &VideoPlayback::failed, this, &VideoController::handleFailure);
}

VideoController::~VideoController() {
    retry_.cancel();
    startTimer_.cancel();
    stallTimer_.cancel();
    playback_->stop();
    // The view may sit in another parent (the floating window); it goes with its controller.
    delete view_.data();
}

VideoView* VideoController::view() {
    if (!view_) {
        view_ = new VideoView();
        // Its size tells the decoder which part of each frame is seen.
        view_->installEventFilter(this);
        playback_->setViewSize(view_->size());
        if (lastFrame_.isValid()) view_->setFrame(lastFrame_, lastPicture_, lastPictureRegion_);
    }
    return view_.data();
}

void VideoController::play(const QUrl& url) {
    if (url.isEmpty()) {
        stop();
        return;
    }
    // A replay of the failing address (typically from onError) keeps the back-off in place.
    if (state_ == State::retrying && url == url_) return;
    if (url != url_) {
        failures_ = 0;
        attempts_ = 0;
    }
    url_ = url;
    retry_.cancel();
    startAttempt();
}

void VideoController::stop() {
    retry_.cancel();
    startTimer_.cancel();
    stallTimer_.cancel();
    state_ = State::stopped;
    failures_ = 0;
    playback_->stop();
}

void VideoController::startAttempt() {
    ++attempts_;
    state_ = State::loading;
    const QPointer<VideoController> self(this);
    startTimer_.cancel();
    stallTimer_.cancel();
    startTimer_ = platform::Scheduler::main().after(
        policy_.startTimeout,
        [self] {
            if (self && self->state_ == State::loading)
                self->handleFailure(QStringLiteral("The stream did not start in time"));
        },
        this);
    playback_->play(url_);
}

bool VideoController::eventFilter(QObject* watched, QEvent* event) {
    // The type first: a view being destroyed still sends events through this filter, and reading
    // the guarded pointer then would cast a half-destroyed widget back to a view.
    if (event->type() == QEvent::Resize && watched == view_.data())
        playback_->setViewSize(view_->size());
    return QObject::eventFilter(watched, event);
}

void VideoController::handleFrame(const QVideoFrame& frame, const QImage& picture,
                                  const QRect& pictureRegion) {
    if (state_ != State::loading && state_ != State::playing) return;
    startTimer_.cancel();
    state_ = State::playing;
    failures_ = 0;
    ++frameCount_;
    lastFrameAt_ = platform::Scheduler::main().now();
    if (!stallTimer_.isActive()) watchForStall(policy_.stallTimeout);
    lastFrame_ = frame;
    lastPicture_ = picture;
    lastPictureRegion_ = pictureRegion;
    if (view_) view_->setFrame(frame, picture, pictureRegion);
    Q_EMIT frameArrived();
}

// One timer for the whole play, not one per frame: when it fires it looks back at the last frame.
void VideoController::watchForStall(double after) {
    const QPointer<VideoController> self(this);
    stallTimer_ = platform::Scheduler::main().after(
        after,
        [self] {
            if (!self || self->state_ != State::playing) return;
            const double quiet = platform::Scheduler::main().now() - self->lastFrameAt_;
            const double left = self->policy_.stallTimeout - quiet;
            if (left > 1e-9) {
                self->watchForStall(left);
            } else {
                self->handleFailure(QStringLiteral("The stream stalled"));
            }
        },
        this);
}

void VideoController::handleFailure(const QString& message) {
    if (state_ != State::loading && state_ != State::playing) return;
    startTimer_.cancel();
    stallTimer_.cancel();
    ++failures_;
    lastError_ = message;
    state_ = State::retrying;
    playback_->stop();
    const QPointer<VideoController> self(this);
    retry_ = platform::Scheduler::main().after(
        policy_.delayAfter(failures_),
        [self] {
            if (self && self->state_ == State::retrying) self->startAttempt();
        },
        this);

    Q_EMIT errorOccurred(message);
    if (!self) return;
    // A copy, so that the callback may replace or clear onError while it runs.
    const auto callback = onError;
    if (callback) callback();
}

}  // namespace tarsio::core
