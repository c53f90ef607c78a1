#include "stand_in_screens.h"

#include <tarsio/platform/scheduler.h>

#include <QLabel>
#include <QVBoxLayout>

namespace tarsio::standin {

PlainScreen::PlainScreen(QString text, QColor background, QObject* parent)
    : platform::ViewController(parent),
      text_(std::move(text)),
      background_(std::move(background)) {}

void PlainScreen::loadView() {
    auto* root = new platform::View();
    root->setBackgroundColor(background_);
    auto* label = new QLabel(text_, root);
    // Plain text, so a text holding markup shows exactly as given.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto* layout = new QVBoxLayout(root);
    layout->addWidget(label);
    setView(root);
}

NoLiveShowController::NoLiveShowController(QObject* parent)
    : PlainScreen(QStringLiteral("No live show is broadcasting now."), Qt::white, parent) {}

CatalogController::CatalogController(QObject* parent)
    : PlainScreen(QStringLiteral("Products"), Qt::white, parent) {}

ChatController::ChatController(QObject* parent)
    : PlainScreen(QStringLiteral("Chat"), Qt::white, parent) {}

std::shared_ptr<DefaultGetChatPinnedMessageFactory>& ChatController::getChatPinnedMessageFactory() {
    // Made on the first call and shared by every ChatController; it is a separate slot from
    // LiveShowController's accessor of the same name.
    static std::shared_ptr<DefaultGetChatPinnedMessageFactory> slot;
    return slot;
}

LiveShowController::LiveShowController(QObject* parent)
    : platform::ViewController(parent), video_(new core::VideoController(this)) {}

LiveShowController::~LiveShowController() = default;

std::shared_ptr<core::SocketManager>& LiveShowController::socketManager() {
    static std::shared_ptr<core::SocketManager> slot;
    return slot;
}

std::shared_ptr<DefaultGetChatPinnedMessageFactory>&
LiveShowController::getChatPinnedMessageFactory() {
    static std::shared_ptr<DefaultGetChatPinnedMessageFactory> slot;
    return slot;
}

std::shared_ptr<TriggerQuestionGateway>& LiveShowController::triggerQuestionTarsioAPI() {
    static std::shared_ptr<TriggerQuestionGateway> slot;
    return slot;
}

// Clearing LiveShowController's pinned-message slot leaves ChatController's own slot untouched,
// which is why that slot is reset on its own here.
void LiveShowController::resetInjectionPoints() {
    socketManager().reset();
    getChatPinnedMessageFactory().reset();
    triggerQuestionTarsioAPI().reset();
    ChatController::getChatPinnedMessageFactory().reset();
}

void LiveShowController::loadView() {
    auto* root = new platform::View();
    root->setBackgroundColor(Qt::black);
    titleLabel_ = new QLabel(root);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setStyleSheet(QStringLiteral("color: white"));
    setView(root);
    embedVideoPlayer();
    // embedVideoPlayer lowers the video view, so the title is raised to stay visible above it.
    titleLabel_->raise();
}

void LiveShowController::viewDidLayoutSubviews() {
    platform::ViewController::viewDidLayoutSubviews();
    const QRectF bounds = view()->bounds();
    platform::View* videoView = video_ ? video_->view() : nullptr;
    // The frame is set only while the video view is still this view's child; if another view took
    // it, its frame is left alone.
    if (videoView && videoView->parentWidget() == view()) videoView->setFrame(bounds);
    // This leaves a 16-pixel margin on each side: a 375-wide view gives a label 343 wide at (16,
    // 56), 24 high.
    if (titleLabel_) titleLabel_->setGeometry(16, 56, static_cast<int>(bounds.width()) - 32, 24);
}

void LiveShowController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    // This takes the video view back each time the screen appears, in case it was moved elsewhere
    // in the meantime.
    embedVideoPlayer();
}

QString LiveShowController::title() const {
    return titleLabel_ ? titleLabel_->text() : platform::ViewController::title();
}

void LiveShowController::setTitle(const QString& title) {
    platform::ViewController::setTitle(title);
    if (titleLabel_) titleLabel_->setText(title);
}

void LiveShowController::setViewers(std::optional<int> count, bool) {
    viewers_ = count;
}

void LiveShowController::willStart(const QDateTime& date, std::function<void()> callback) {
    countdown_ = date;
    // The delay counts from the scheduler's date, not the wall clock, and is clamped at zero: 1500
    // ms ahead gives 1.5 seconds, and a past date gives 0.
    const double seconds =
        std::max<qint64>(0, platform::Scheduler::main().currentDate().msecsTo(date)) / 1000.0;
    // The earlier timer is cancelled, so a second call replaces the countdown instead of adding a
    // second callback.
    countdownTimer_.cancel();
    countdownTimer_ = platform::Scheduler::main().after(seconds, std::move(callback), this);
}

void LiveShowController::start(bool) {
    // A pending countdown callback must not fire once the show has started.
    countdownTimer_.cancel();
    started_ = true;
}

void LiveShowController::play(const QUrl& url) {
    video_->play(url);
}
void LiveShowController::stopVideo() {
    video_->stop();
}

void LiveShowController::embedVideoPlayer() {
    // Before the view loads there is nothing to attach to; loadView calls this again.
    if (!video_ || !isViewLoaded()) return;
    platform::View* videoView = video_->view();
    videoView->setParent(view());
    videoView->setFrame(view()->bounds());
    videoView->lower();
    videoView->show();
}

void LiveShowController::toggleUIComponents() {
    // With toggling off, visibility stays as it is and onToggleUI is not called.
    if (!toggleUIEnabled) return;
    controlsVisible_ = !controlsVisible_;
    if (titleLabel_) titleLabel_->setVisible(controlsVisible_);
    if (onToggleUI) onToggleUI(controlsVisible_);
}

}  // namespace tarsio::standin
