#include <tarsio/core/pip_container_controller.h>

#include <tarsio/core/video_controller.h>

#include "src/video/pip_internal.h"

#include <QPainter>
#include <QPainterPath>

namespace tarsio::core {

namespace {

// The card: lays the embedded view over its whole bounds and the close button in the corner.
class PIPCardView : public platform::View {
public:
    using platform::View::View;
    QPointer<QWidget> content;
    QPointer<QWidget> close;

protected:
    void layoutSubviews() override {
        platform::View::layoutSubviews();
        const QRectF bounds = this->bounds();
        // Inset by the hairline, which subviews would otherwise cover.
        if (content && content->parentWidget() == this)
            content->setGeometry(bounds.adjusted(1, 1, -1, -1).toRect());
        if (close) {
            const double size = PIPContainerController::kCloseButtonSize;
            close->setGeometry(QRectF(bounds.width() - size - 4, 4, size, size).toRect());
            close->raise();
        }
    }
    void resizeEvent(QResizeEvent* event) override {
        platform::View::resizeEvent(event);
        setNeedsLayout();
        layoutIfNeeded();
    }
};

}  // namespace

PIPCloseButton::PIPCloseButton(QWidget* parent) : platform::Control(parent) {
    setAccessibleName(QStringLiteral("Close"));
}

void PIPCloseButton::draw(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(bounds()).adjusted(3, 3, -3, -3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, isTouchInside() ? 170 : 110));
    painter.drawEllipse(disc);
    QPen cross(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(cross);
    const QRectF mark = disc.adjusted(disc.width() * 0.32, disc.height() * 0.32,
                                      -disc.width() * 0.32, -disc.height() * 0.32);
    painter.drawLine(mark.topLeft(), mark.bottomRight());
    painter.drawLine(mark.topRight(), mark.bottomLeft());
    painter.restore();
}

PIPContainerController::PIPContainerController(QObject* parent) : platform::ViewController(parent) {}

PIPContainerController::~PIPContainerController() {
    // The embedded view belongs to someone else (the video controller): never delete it with the
    // card.
    releaseEmbeddedView();
}

void PIPContainerController::loadView() {
    auto* card = new PIPCardView(QRectF(0, 0, kWidth, kHeight));
    card->setBackgroundColor(Qt::black);
    card->setCornerRadius(kCornerRadius);
    card->setClipsToBounds(true);
    // A hairline keeps the black card apart from dark pages. (A shadow would be painted by the
    // window under its other screens, so it is not used.)
    card->setBorderWidth(1);
    card->setBorderColor(QColor(255, 255, 255, 70));

    auto* close = new PIPCloseButton();
    close->onTouchUpInside = [] { detail::pipCloseTapped(); };
    card->addSubview(close);
    card->close = close;
    close_ = close;
    setView(card);
    card->setNeedsLayout();
    card->layoutIfNeeded();
}

PIPCloseButton* PIPContainerController::closeButton() {
    loadViewIfNeeded();
    return close_;
}

void PIPContainerController::embed(VideoController* video) {
    video_ = video;
    if (video != nullptr) embed(video->view());
}

void PIPContainerController::embed(QWidget* view) {
    if (view == nullptr) return;
    auto* card = static_cast<PIPCardView*>(this->view());
    if (embedded_ && embedded_ != view && embedded_->parentWidget() == card) releaseEmbeddedView();
    card->insertSubviewBelow(view, close_);
    card->content = view;
    embedded_ = view;
    card->setNeedsLayout();
    card->layoutIfNeeded();
}

QWidget* PIPContainerController::embeddedView() const {
    if (!embedded_ || !viewIfLoaded() || embedded_->parentWidget() != viewIfLoaded()) return nullptr;
    return embedded_;
}

void PIPContainerController::releaseEmbeddedView() {
    if (QWidget* view = embeddedView()) view->setParent(nullptr);
}

}  // namespace tarsio::core
