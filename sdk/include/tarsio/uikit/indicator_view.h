#pragma once

#include <tarsio/core/base_view.h>
#include <tarsio/foundation/configurable.h>
#include <tarsio/foundation/layout_constraint.h>
#include <tarsio/platform/image.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/scheduler.h>

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tarsio {

class IndicatorView;

namespace Ui {
// The interface file "IndicatorView": a pill holding a row (the stack view) of an icon and a
// short text. The icon is imageViewWidth x imageViewHeight points; the row sits inside the pill's
// four insets, the text `spacing` points right of the icon, both centred on the row's height.
struct IndicatorView {
    core::ImageView* imageView = nullptr;
    platform::TextLabel* label = nullptr;
    std::unique_ptr<LayoutConstraint> imageViewHeightConstraint;
    std::unique_ptr<LayoutConstraint> imageViewWidthConstraint;
    platform::View* stackView = nullptr;
    std::unique_ptr<LayoutConstraint> stackViewTopConstraint;
    std::unique_ptr<LayoutConstraint> stackViewBottomConstraint;
    std::unique_ptr<LayoutConstraint> stackViewLeftConstraint;
    std::unique_ptr<LayoutConstraint> stackViewRightConstraint;
    double spacing = 5;
    // While a new text is pushed in, the text's room stays at least as wide as the text leaving,
    // so that a shorter count ("1.2M" after "123.5K") does not cut the one going out.
    double leavingTextWidth = 0;

    void setupUi(tarsio::IndicatorView* owner, platform::View* content);
    // Places the row and its two views for the badge's bounds.
    void layout(const QRectF& bounds) const;
    // The badge's natural size: the insets around the icon, the spacing and the text.
    QSizeF fittingSize() const;
};
}  // namespace Ui

// The look of a badge (IndicatorView::Configuration): one default look for all three kinds.
struct IndicatorViewConfiguration {
    QColor backgroundColor = QColor(0, 0, 0, 128);
    QColor tintColor = Qt::white;           // the text and the icon
    QColor indicatorTintColor = Qt::white;  // the live badge's dot
    std::optional<platform::Image> image;   // shown as a template image
    std::optional<QUrl> imageURL;
    double imageSize = 14;  // points
    // "Circular-Regular" at 12 points; none when that family is not installed, which leaves
    // the label in the default label font.
    std::optional<QFont> font = defaultFont();

    bool operator==(const IndicatorViewConfiguration&) const = default;
    static std::optional<QFont> defaultFont();
};

// A small pill-shaped badge: an icon and a short text side by side. Its whole look is one
// Configuration; every change of it, whole or of one field, applies all of it again.
//
// The badge's width follows its text: sizeThatFits answers the natural size, and a new text asks
// the superview for a layout, so a screen that sizes its badges in layoutSubviews keeps them
// snug.
class IndicatorView : public core::BaseXibView, public Configurable<IndicatorViewConfiguration> {
    Q_OBJECT

public:
    explicit IndicatorView(QWidget* parent = nullptr);
    ~IndicatorView() override;

    // The label's text; with `animated`, the new text is pushed in from the top over 0.15 s.
    void setText(const QString& text, bool animated = false);
    QString text() const;

    // The outlets, connected by the interface file when the badge loads.
    core::ImageView* imageView() const { return ui_.imageView; }
    platform::TextLabel* label() const { return ui_.label; }
    LayoutConstraint* imageViewHeightConstraint() const {
        return ui_.imageViewHeightConstraint.get();
    }
    LayoutConstraint* imageViewWidthConstraint() const {
        return ui_.imageViewWidthConstraint.get();
    }
    platform::View* stackView() const { return ui_.stackView; }
    LayoutConstraint* stackViewTopConstraint() const { return ui_.stackViewTopConstraint.get(); }
    LayoutConstraint* stackViewBottomConstraint() const {
        return ui_.stackViewBottomConstraint.get();
    }
    LayoutConstraint* stackViewLeftConstraint() const { return ui_.stackViewLeftConstraint.get(); }
    LayoutConstraint* stackViewRightConstraint() const {
        return ui_.stackViewRightConstraint.get();
    }
    // The gap between the icon and the text, in points; a change resizes the badge.
    double stackViewSpacing() const { return ui_.spacing; }
    void setStackViewSpacing(double spacing);

    QString xibName() const override { return QStringLiteral("IndicatorView"); }
    QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    bool buildXib(platform::View* content) override;
    void viewDidLoad() override;
    void layoutSubviews() override;
    void configure() override;

private:
    void contentSizeChanged();

    Ui::IndicatorView ui_;
    platform::TimerHandle pushEnd_;  // gives the leaving text's room back
};

// The "LIVE" badge: the text next to a small filled dot, red while the show is live and grey
// otherwise (white until told).
class LiveIndicatorView : public IndicatorView {
    Q_OBJECT

public:
    using IndicatorView::IndicatorView;

    // The dot's colours, read each time online() or offline() runs.
    static QColor defaultOnlineTintColor();
    static void setDefaultOnlineTintColor(const QColor& color);
    static QColor defaultOfflineTintColor();
    static void setDefaultOfflineTintColor(const QColor& color);
    static void resetDefaultTintColors();

    void online();
    void offline();

protected:
    void viewDidLoad() override;
    void configure() override;
};

// The viewer badge: the "live_indicator" icon and the number of viewers in short form (1.5K).
class ViewersIndicatorView : public IndicatorView {
    Q_OBJECT

public:
    using IndicatorView::IndicatorView;

    virtual void setNumber(std::int64_t number, bool animated = false);

protected:
    void viewDidLoad() override;
};

}  // namespace tarsio
