#include "stand_in_screens.h"

#include <tarsio/platform/navigation_controller.h>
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
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto* layout = new QVBoxLayout(root);
    layout->addWidget(label);
    setView(root);
}

LoadingController::LoadingController(QObject* parent)
    : PlainScreen(QStringLiteral("Loading"), Qt::white, parent) {}

void LoadingController::setLogoImage(const std::optional<QImage>& image, bool) {
    logo_ = image;
}

void LoadingController::viewDidDisappear(bool animated) {
    PlainScreen::viewDidDisappear(animated);
    platform::NavigationController* navigation = navigationController();
    if (navigation == nullptr) return;
    QList<platform::ViewController*> stack = navigation->viewControllers();
    if (stack.size() < 2 || stack.first() != this) return;
    stack.removeFirst();
    navigation->setViewControllers(stack, false);
}

NoLiveShowController::NoLiveShowController(QObject* parent)
    : PlainScreen(QStringLiteral("No live show is broadcasting now."), Qt::white, parent) {}

NetworkErrorController::NetworkErrorController(QObject* parent)
    : PlainScreen(QStringLiteral("Connection Error"), QColor(0, 0, 0, 77), parent) {}

NetworkErrorController* NetworkErrorController::presentPopup(platform::ViewController* parent,
                                                             bool) {
    for (platform::ViewController* child : parent->children()) {
        if (auto* card = qobject_cast<NetworkErrorController*>(child)) card->dismissPopup(false);
    }
    auto* card = new NetworkErrorController();
    parent->addChild(card);
    card->view()->setParent(parent->view());
    card->view()->setFrame(parent->view()->bounds());
    card->view()->show();
    card->didMove(parent);
    return card;
}

void NetworkErrorController::dismissPopup(bool, std::function<void()> completion) {
    willMove(nullptr);
    if (isViewLoaded()) view()->setParent(nullptr);
    removeFromParent();
    if (completion) platform::Scheduler::main().nextPass(std::move(completion));
}

PopupPanelController::PopupPanelController(QObject* parent) : platform::ViewController(parent) {}

void PopupPanelController::present(platform::ViewController* parent,
                                   platform::ViewController* content, platform::TableView*, bool) {
    content_ = content;
    parent->addChild(content);
    parent->addChild(this);
    const QRectF bounds = parent->view()->bounds();
    content->view()->setFrame(
        QRectF(0, bounds.height() - panelMinimumHeight, bounds.width(), panelMinimumHeight));
    parent->view()->addSubview(content->view());
    content->didMove(parent);
    didMove(parent);
}

void PopupPanelController::dismiss(bool, std::function<void()> completion) {
    if (dismissing_ || !isPresented()) {
        if (completion) platform::Scheduler::main().nextPass(std::move(completion));
        return;
    }
    dismissing_ = true;
    if (content_) {
        content_->willMove(nullptr);
        content_->view()->removeFromSuperview();
        content_->removeFromParent();
    }
    platform::Scheduler::main().nextPass(
        [this, completion = std::move(completion)] {
            willMove(nullptr);
            removeFromParent();
            dismissing_ = false;
            if (onDismiss) onDismiss();
            if (completion) completion();
        },
        this);
}

CatalogController::CatalogController(QObject* parent)
    : PlainScreen(QStringLiteral("Products"), Qt::white, parent) {}

ChatController::ChatController(QObject* parent)
    : PlainScreen(QStringLiteral("Chat"), Qt::white, parent) {}

FeedbackPopupViewController::FeedbackPopupViewController(QObject* parent)
    : PlainScreen(QString(), QColor(0, 0, 0, 0), parent) {}

void FeedbackPopupViewController::viewDidAppear(bool animated) {
    PlainScreen::viewDidAppear(animated);
    platform::Scheduler::main().after(
        kDisplayDuration,
        [this] {
            willMove(nullptr);
            view()->removeFromSuperview();
            removeFromParent();
        },
        this);
}

std::shared_ptr<DefaultGetChatPinnedMessageFactory>& ChatController::getChatPinnedMessageFactory() {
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
    titleLabel_->raise();
}

void LiveShowController::viewDidLayoutSubviews() {
    platform::ViewController::viewDidLayoutSubviews();
    const QRectF bounds = view()->bounds();
    platform::View* videoView = video_ ? video_->view() : nullptr;
    if (videoView && videoView->parentWidget() == view()) videoView->setFrame(bounds);
    if (titleLabel_) titleLabel_->setGeometry(16, 56, static_cast<int>(bounds.width()) - 32, 24);
}

void LiveShowController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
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
    const double seconds =
        std::max<qint64>(0, platform::Scheduler::main().currentDate().msecsTo(date)) / 1000.0;
    countdownTimer_.cancel();
    countdownTimer_ = platform::Scheduler::main().after(seconds, std::move(callback), this);
}

void LiveShowController::start(bool) {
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
    if (!video_ || !isViewLoaded()) return;
    platform::View* videoView = video_->view();
    videoView->setParent(view());
    videoView->setFrame(view()->bounds());
    videoView->lower();
    videoView->show();
}

void LiveShowController::toggleUIComponents() {
    if (!toggleUIEnabled) return;
    controlsVisible_ = !controlsVisible_;
    if (titleLabel_) titleLabel_->setVisible(controlsVisible_);
    if (onToggleUI) onToggleUI(controlsVisible_);
}

}  // namespace tarsio::standin
