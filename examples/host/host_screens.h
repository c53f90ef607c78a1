#pragma once

// The demo shop's own screens: its home screen, with the way into the live show, and the product
// page the live show hands a product to.

#include <tarsio/platform/gestures.h>
#include <tarsio/platform/view_controller.h>

#include <QColor>
#include <QString>

#include <functional>
#include <memory>

namespace tarsio {
class Product;
namespace platform {
class Label;
}
}  // namespace tarsio

namespace tarsio::demo {

// The shop's look, in one place.
struct ShopStyle {
    QColor background{0xF6, 0xF4, 0xFB};
    QColor ink{0x1E, 0x1B, 0x2E};
    QColor secondaryInk{0x6B, 0x68, 0x80};
    QColor card{Qt::white};
    QColor brand{0xD8, 0x1B, 0x60};
    QColor brandDeep{0x2B, 0x1B, 0x4D};
    QColor violet{0x39, 0x49, 0xAB};
    double margin = 20;
    double cardRadius = 20;
};

const ShopStyle& shopStyle();

// A view that draws itself with a function of its painter and bounds.
class PaintedView : public platform::View {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const QRectF& bounds)>;
    explicit PaintedView(Painter painter, QWidget* parent = nullptr);

protected:
    void draw(QPainter& painter) override;

private:
    Painter painter_;
};

// A rounded, filled button with a centred title.
class PillButton : public platform::Control {
    Q_OBJECT
public:
    PillButton(QString title, QColor fill, QColor ink, QWidget* parent = nullptr);
    std::function<void()> onTapped;

protected:
    void draw(QPainter& painter) override;

private:
    QString title_;
    QColor fill_;
    QColor ink_;
};

// Home: the shop's header, a card announcing tonight's live show with its "Watch live" button,
// and a few products.
class HomeController : public platform::ViewController {
    Q_OBJECT
public:
    explicit HomeController(QObject* parent = nullptr);
    std::function<void()> onWatchLive;
    PillButton* watchLiveButton() const { return watchLive_; }

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    PaintedView* header_ = nullptr;
    PaintedView* liveCard_ = nullptr;
    PillButton* watchLive_ = nullptr;
    PaintedView* products_ = nullptr;
};

// The shop's page of one product, pushed over the live show while its video floats in the
// picture-in-picture window. Back returns to the show.
class ProductPageController : public platform::ViewController {
    Q_OBJECT
public:
    ProductPageController(std::shared_ptr<Product> product, std::function<void()> onBack,
                          QObject* parent = nullptr);
    void back();
    PillButton* addToCartButton() const { return addToCart_; }
    platform::Control* backButton() const { return backButton_; }

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    // Where the painted page puts its parts, as the last layout pass found them.
    struct Layout {
        double imageHeight = 0;
        double descriptionTop = 0;
    };

    std::shared_ptr<Product> product_;
    std::function<void()> onBack_;
    Layout layout_;
    PaintedView* page_ = nullptr;
    platform::Label* salePrice_ = nullptr;
    platform::Label* regularPrice_ = nullptr;
    platform::Label* discountBadge_ = nullptr;
    platform::Control* backButton_ = nullptr;
    PillButton* addToCart_ = nullptr;
};

}  // namespace tarsio::demo
