#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tarsio::platform {

struct EdgeInsets {
    qreal top = 0;
    qreal left = 0;
    qreal bottom = 0;
    qreal right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

// The phone the library stands on: a portrait window measured in points, its scale (device
// pixels per point) and the safe area that the status bar and home indicator leave free.
// 390 x 844 points by default. Tests and the host may change the metrics; `changed` tells views.
class Screen : public QObject {
    Q_OBJECT
public:
    static Screen& main();

    static constexpr QSizeF defaultSize{390, 844};

    QSizeF size() const { return size_; }
    qreal width() const { return size_.width(); }
    qreal height() const { return size_.height(); }
    QRectF bounds() const { return {QPointF(0, 0), size_}; }
    // The set scale, else the primary screen's device pixel ratio (1 offscreen).
    qreal scale() const;
    // The set insets, else those of the shape: a tall phone (height over twice its width) has a
    // notch and a home indicator (47 top, 34 bottom); a shorter one a 20-point status bar.
    EdgeInsets safeAreaInsets() const;

    void setSize(QSizeF size);
    void setScale(qreal scale);
    void setSafeAreaInsets(const EdgeInsets& insets);
    // Back to the defaults.
    void reset();

Q_SIGNALS:
    void changed();

private:
    Screen() = default;
    QSizeF size_ = defaultSize;
    qreal scale_ = 0;  // 0: follow the primary screen
    std::optional<EdgeInsets> insets_;
};

}  // namespace tarsio::platform
