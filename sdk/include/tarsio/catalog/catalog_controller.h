#pragma once

// The product catalog: the show's products in the sliding bottom panel, one row each, with the
// picture, the title, the price (for a product on sale the sale price in red, the struck-through
// list price and a "-25%" badge) and a view-item button. Prices show only for a user whose
// currency is exactly "THB".
//
// The entry object makes a catalog each time the panel opens and wires it:
//
//     auto* catalog = new CatalogController();
//     catalog->setDataSource(catalogList);      // observed: every change reloads the table
//     catalog->setUser(userSettings);
//     panel->present(liveShow, catalog, catalog->tableView(), true);
//     catalog->onImageTapped = [](const std::shared_ptr<Product>& product) { ... };
//     catalog->onViewItemTapped = [](const std::shared_ptr<Product>& product) { ... };
//
// The two callbacks get the row's product after a tap on its picture or its view-item button; the
// catalog does nothing else with taps. It stops observing a list when another replaces it and
// when it goes away. Main thread only.

#include <tarsio/backend/live_show_models.h>
#include <tarsio/core/data_source.h>
#include <tarsio/core/user_settings.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/view_controller.h>

#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>

namespace tarsio {

class CachableImageView;
class ViewItemButton;

using ProductDataSource = core::DataSource<std::shared_ptr<Product>>;

// A label whose text can be struck through with a thick single line, twice the font's own rule,
// across the whole text: the list price of a product on sale.
class StrikethroughLabel : public platform::TextLabel {
    Q_OBJECT

public:
    using platform::TextLabel::TextLabel;

    [[nodiscard]] bool isStruckThrough() const { return struckThrough_; }
    void setStruckThrough(bool struck);
    // The line's thickness in points, twice the rule of the font the text is set in (smaller than
    // the label's own where a long price shrinks).
    [[nodiscard]] double strikethroughThickness() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont shownFont() const;
    bool struckThrough_ = false;
};

namespace Ui {
// The interface file "ProductCell": the picture on the left with the discount badge on its
// corner, the title and prices beside it, the view-item button across the bottom.
struct ProductCell {
    CachableImageView* picView = nullptr;
    platform::TextLabel* priceLabel = nullptr;
    platform::TextLabel* discountLabel = nullptr;
    platform::View* discountContainer = nullptr;
    StrikethroughLabel* oldPriceLabel = nullptr;
    platform::Label* descriptionLabel = nullptr;
    ViewItemButton* viewItemButton = nullptr;

    void setupUi(platform::View* root);
    // Places the outlets for the root's width.
    void layout(platform::View* root);
};
}  // namespace Ui

// One product of the catalog. Every configure() sets every text, colour, visibility and the
// picture anew, so a reused row carries nothing over; a reused row's picture still loading is
// cancelled.
class ProductCell : public platform::TableViewCell {
    Q_OBJECT

public:
    static constexpr auto reuseIdentifier = "ProductCell";
    static constexpr auto thaiBahtCurrency = "THB";
    static constexpr unsigned kSalePriceColor = 0xFF5C6C;
    static constexpr double kDiscountCornerRadius = 4.0;

    explicit ProductCell(const QString& identifier = QString::fromLatin1(reuseIdentifier),
                         QWidget* parent = nullptr);
    ~ProductCell() override;

    CachableImageView* picView() const { return ui_.picView; }
    platform::TextLabel* priceLabel() const { return ui_.priceLabel; }
    platform::TextLabel* discountLabel() const { return ui_.discountLabel; }
    platform::View* discountContainer() const { return ui_.discountContainer; }
    StrikethroughLabel* oldPriceLabel() const { return ui_.oldPriceLabel; }
    platform::Label* descriptionLabel() const { return ui_.descriptionLabel; }
    ViewItemButton* viewItemButton() const { return ui_.viewItemButton; }

    // Called with this row after a tap on the picture.
    std::function<void(ProductCell*)> onImageTapped;
    // Called with this row after a tap on the view-item button.
    const std::function<void(ProductCell*)>& onViewItemTapped() const { return onViewItemTapped_; }
    void setOnViewItemTapped(std::function<void(ProductCell*)> callback);

    // Fills the row for the product, with prices for a "THB" user only.
    void configure(const Product& product, const core::UserSettings* user);

    // The picture's tap action.
    void onImageTappedGesture();

protected:
    void layoutSubviews() override;

private:
    Ui::ProductCell ui_;
    std::function<void(ProductCell*)> onViewItemTapped_;
};

class CatalogController : public platform::ViewController,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate {
    Q_OBJECT

public:
    static constexpr double kRowHeight = 245.0;

    explicit CatalogController(QObject* parent = nullptr);
    ~CatalogController() override;

    // Made with the controller; it fills the root view once the view loads.
    platform::TableView* tableView() const { return tableView_; }

    const std::shared_ptr<const core::UserSettings>& user() const { return user_; }
    void setUser(std::shared_ptr<const core::UserSettings> user);

    const std::shared_ptr<ProductDataSource>& dataSource() const { return dataSource_; }
    // Stops observing the old list, stores the new one, reloads and observes it.
    void setDataSource(std::shared_ptr<ProductDataSource> dataSource);

    std::function<void(const std::shared_ptr<Product>&)> onViewItemTapped;
    std::function<void(const std::shared_ptr<Product>&)> onImageTapped;

    void viewDidLoad() override;

    int numberOfRows(platform::TableView& table) override;
    platform::TableViewCell* cellForRow(platform::TableView& table, int row) override;

protected:
    virtual void setupTableView();

private:
    QPointer<platform::TableView> tableView_;
    std::shared_ptr<const core::UserSettings> user_;
    std::shared_ptr<ProductDataSource> dataSource_;
};

// Declared beside the catalog for host code that names it; it holds nothing and does nothing.
class ProductContainterController {};

}  // namespace tarsio
