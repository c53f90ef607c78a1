#pragma once

#include <tarsio/platform/image.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view.h>
#include <tarsio/uikit/confetti_model.h>

#include <QColor>
#include <QList>
#include <QPixmap>

#include <memory>
#include <optional>
#include <vector>

namespace tarsio {

// Rains confetti from a line along the view's top edge: one particle kind per colour, each a
// small shape tinted in its colour, every particle value a constant times `intensity`. The view is
// a mouse-transparent overlay; particles move on the scheduler's frame ticks.
class FlurrConfettiView : public platform::View {
    Q_OBJECT

public:
    enum class ConfettiShape { confetti, triangle, star, diamond, image };
    // The particles' shape: one of the bundle's shapes, or an image of the caller's own.
    struct ConfettiType {
        ConfettiShape shape = ConfettiShape::confetti;
        platform::Image image;  // for ConfettiShape::image
        static ConfettiType confetti() { return {ConfettiShape::confetti, {}}; }
        static ConfettiType triangle() { return {ConfettiShape::triangle, {}}; }
        static ConfettiType star() { return {ConfettiShape::star, {}}; }
        static ConfettiType diamond() { return {ConfettiShape::diamond, {}}; }
        static ConfettiType custom(const platform::Image& image) {
            return {ConfettiShape::image, image};
        }
        bool operator==(const ConfettiType&) const = default;
    };

    explicit FlurrConfettiView(QWidget* parent = nullptr);
    explicit FlurrConfettiView(const QRectF& frame, QWidget* parent = nullptr);
    ~FlurrConfettiView() override;

    // Read at every start.
    QList<QColor> colors;
    float intensity = 0.5f;
    ConfettiType type;

    // The five default colours.
    static QList<QColor> defaultColors();

    // Adds a new emitter along the top edge at the view's present width and starts it.
    void startConfetti();
    // Stops the latest emitter's births; particles in flight live out their lifetime.
    void stopConfetti();
    bool isActive() const { return active_; }

    // The latest emitter (none before the first start), and all of them in the order made.
    ConfettiEmitter* emitter() const { return emitter_; }
    const std::vector<std::unique_ptr<ConfettiEmitter>>& emitters() const { return emitters_; }

    // The shape image of a type; none when a named image cannot be loaded.
    std::optional<platform::Image> imageForType(const ConfettiType& type) const;
    // A new cell for one colour at the present intensity and type.
    ConfettiCell confettiWithColor(const QColor& color) const;

protected:
    void draw(QPainter& painter) override;

private:
    void setup();
    void tick(double now);
    QPixmap tintedParticle(const ConfettiCell& cell);

    std::vector<std::unique_ptr<ConfettiEmitter>> emitters_;
    ConfettiEmitter* emitter_ = nullptr;
    bool active_ = false;
    platform::TimerHandle frames_;
    double lastTick_ = 0;
    struct TintKey {
        QRgb color;
        qint64 contents;
        bool operator==(const TintKey&) const = default;
    };
    QList<std::pair<TintKey, QPixmap>> tintCache_;
};

}  // namespace tarsio
