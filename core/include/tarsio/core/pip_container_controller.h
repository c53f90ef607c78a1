#pragma once

#include <tarsio/core/video_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/view_controller.h>

#include <QPointer>

namespace tarsio::core {

// The close button of the floating window: a white cross on a translucent dark disc.
class PIPCloseButton : public platform::Control {
    Q_OBJECT
public:
    explicit PIPCloseButton(QWidget* parent = nullptr);

protected:
    void draw(QPainter& painter) override;
};

// The content of the floating picture-in-picture window: a rounded card that shows an embedded
// video view filling it, with a close button in its top right corner. PIPManager shows it.
class PIPContainerController : public platform::ViewController {
    Q_OBJECT
public:
    static constexpr double kWidth = 126;
    static constexpr double kHeight = 224;
    static constexpr double kCornerRadius = 12;
    static constexpr double kCloseButtonSize = 28;

    explicit PIPContainerController(QObject* parent = nullptr);
    ~PIPContainerController() override;

    // Moves the video controller's view into the card, filling it, behind the close button. The
    // view stays the video controller's: it is only reparented, and taking it back out (into the
    // show screen) needs nothing from this controller.
    void embed(VideoController* video);
    // The same for any view.
    void embed(QWidget* view);

    // The embedded view while it is still inside the card, else null.
    QWidget* embeddedView() const;
    VideoController* videoController() const { return video_; }
    PIPCloseButton* closeButton();

    // Takes the embedded view out of the card (unparented) when it is still inside,
    // so that the card can go without taking the view with it.
    void releaseEmbeddedView();

protected:
    void loadView() override;

private:
    QPointer<QWidget> embedded_;
    QPointer<VideoController> video_;
    QPointer<PIPCloseButton> close_;
};

}  // namespace tarsio::core
