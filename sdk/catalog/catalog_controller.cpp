/*
 * Shows products as table rows. ProductCell builds its picture, discount badge, title, prices and
 * button through Ui::ProductCell, fills them from a Product in configure and places them in
 * layoutSubviews. CatalogController owns the table until its view loads, serves rows from a
 * ProductDataSource it observes, and reloads the table when the source changes. Each configured
 * cell forwards taps to the controller's onViewItemTapped and onImageTapped with that row's
 * product, and QPointer guards let a cell, table or controller go away while a closure still
 * refers to it.
 */
#include <tarsio/catalog/catalog_controller.h>

#include <tarsio/core/extensions.h>
#include <tarsio/foundation/color.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/label.h>
#include <tarsio/uikit/cachable_image_view.h>
#include <tarsio/uikit/view_item_button.h>

#include <QLabel>
#include <QPainter>

#include "catalog/catalog_style.h"

#include <algorithm>
#include <cmath>

namespace tarsio {

namespace {

// The row's layout, in points.
constexpr double kRowInset = 16;
constexpr double kPictureWidth = 160;
constexpr double kPictureCornerRadius = 12;
constexpr double kBadgeInset = 8;
constexpr double kBadgePadding = 6;
constexpr double kBadgeHeight = 22;
constexpr double kColumnSpacing = 16;
constexpr double kTitleMaximumHeight = 66;  // three lines of Latin
constexpr double kPriceTop = 8;             // below the title
constexpr double kPriceHeight = 26;
constexpr double kOldPriceHeight = 18;
constexpr double kButtonHeight = 44;

const QColor kPictureBackground(0xF4, 0xF5, 0xF8);

// Only WindowText changes, so the rest of the label's palette is kept.
void setTextColor(platform::TextLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Each price in a row is written with that product's own currency symbol.
QString formatted(double price, const Product& product) {
    return core::formattedPrice(price, product.currencySymbol);
}

}  // namespace

// ---- StrikethroughLabel

void StrikethroughLabel::setStruckThrough(bool struck) {
    // Setting the same value again skips the repaint.
    if (struckThrough_ == struck) return;
    struckThrough_ = struck;
    update();
}

double StrikethroughLabel::strikethroughThickness() const {
    // Twice the line width of the font actually shown, so the bar thins with a price that has
    // shrunk to fit.
    return 2 * QFontMetricsF(shownFont()).lineWidth();
}

QFont StrikethroughLabel::shownFont() const {
    // fittedFont gives the font after the label's shrink-to-fit at its text box width, which the
    // strike must match to sit on the drawn glyphs.
    return fittedFont(textBox().width());
}

void StrikethroughLabel::paintEvent(QPaintEvent* event) {
    platform::TextLabel::paintEvent(event);
    if (!struckThrough_) return;
    const QFontMetricsF metrics(shownFont());
    const double thickness = strikethroughThickness();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::WindowText));
    // Across each line as drawn, an elided one too, at the font's strike-out height.
    for (const platform::TextLine& line : shownLines().lines) {
        // strikeOutPos is measured up from the baseline, so subtracting it raises the bar into the
        // glyphs; the rectangle is then centred on that height.
        const double y = line.baseline - metrics.strikeOutPos();
        painter.drawRect(QRectF(line.rect.left(), y - thickness / 2, line.rect.width(), thickness));
    }
}

// ---- Ui::ProductCell

void Ui::ProductCell::setupUi(platform::View* root) {
    root->setBackgroundColor(Qt::white);

    picView = new CachableImageView(root);
    picView->setBackgroundColor(kPictureBackground);
    picView->setCornerRadius(kPictureCornerRadius);
    // Clipping makes the corner radius round the picture itself, not only its background.
    picView->setClipsToBounds(true);

    discountContainer = new platform::View(root);
    // The badge uses the same sale colour as a discounted price.
    discountContainer->setBackgroundColor(core::colorFromRGB(tarsio::ProductCell::kSalePriceColor));
    discountLabel = catalog_detail::makeTextLabel(discountContainer,
                                                  QStringLiteral("Circular-Bold"), 12, Qt::white);
    discountLabel->setAlignment(Qt::AlignCenter);

    descriptionLabel = new platform::Label(root);
    descriptionLabel->setFont(platform::Fonts::font(QStringLiteral("Circular-Medium"), 16));
    descriptionLabel->setTextColor(catalog_detail::style::heading());
    // Zero lines places no limit here; layout bounds the title instead through
    // kTitleMaximumHeight.
    descriptionLabel->setNumberOfLines(0);

    priceLabel = new platform::TextLabel(root);
    catalog_detail::styleTextLabel(priceLabel, QStringLiteral("Circular-Bold"), 20, Qt::black);
    oldPriceLabel = new StrikethroughLabel(root);
    catalog_detail::styleTextLabel(oldPriceLabel, QStringLiteral("Circular-Regular"), 14,
                                   palette::medGray());
    oldPriceLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Both prices get the figure set-up: shrink down to kFigureMinimumScale, then wrap to at most
    // two lines.
    for (platform::TextLabel* price :
         {priceLabel, static_cast<platform::TextLabel*>(oldPriceLabel)})
        catalog_detail::setUpFigure(price);

    viewItemButton = new ViewItemButton(root);
}

void Ui::ProductCell::layout(platform::View* root) {
    const double width = root->bounds().width();
    const double height = root->bounds().height();
    // The picture fills the row's height less both insets, clamped at zero for a row shorter than
    // two insets.
    const double pictureHeight = std::max(0.0, height - 2 * kRowInset);
    picView->setFrame({kRowInset, kRowInset, kPictureWidth, pictureHeight});

    // The badge is as wide as its text plus padding on each side: a 30-point "-25%" gives a
    // 42-point badge.
    const double badgeWidth = discountLabel->sizeHint().width() + 2 * kBadgePadding;
    discountContainer->setFrame(
        {kRowInset + kBadgeInset, kRowInset + kBadgeInset, badgeWidth, kBadgeHeight});
    // The label's geometry is relative to its container, so it starts at 0,0 and fills the badge.
    discountLabel->setGeometry(0, 0, static_cast<int>(badgeWidth), static_cast<int>(kBadgeHeight));

    // The text column starts after the picture: 16 + 160 + 16 = 192 points from the left.
    const double columnX = kRowInset + kPictureWidth + kColumnSpacing;
    const double columnWidth = std::max(0.0, width - columnX - kRowInset);
    // The row is as tall as the list's rows and the picture: a title longer than its room ends on
    // the last whole line that fits, with an ellipsis (three lines of Latin, two of Thai, whose
    // lines are taller), and the prices follow the lines shown.
    const double titleHeight =
        descriptionLabel->sizeThatFits(QSizeF(columnWidth, kTitleMaximumHeight)).height();
    descriptionLabel->setFrame(QRectF(columnX, kRowInset, columnWidth, titleHeight));

    // A long price (billions of rupiah or dong) shrinks, or takes a second line at a space, rather
    // than lose its end or break inside its number.
    for (platform::TextLabel* price :
         {priceLabel, static_cast<platform::TextLabel*>(oldPriceLabel)})
        catalog_detail::keepWordsWhole(price, columnWidth);
    // The prices follow the title's measured height, not its maximum, so a one-line title pulls
    // them up.
    const double priceY = kRowInset + titleHeight + kPriceTop;
    // Each price keeps at least its nominal height and grows when its text wraps to a second line.
    const double priceHeight =
        std::max(kPriceHeight, std::ceil(priceLabel->textHeight(columnWidth)));
    const double oldPriceHeight =
        std::max(kOldPriceHeight, std::ceil(oldPriceLabel->textHeight(columnWidth)));
    priceLabel->setGeometry(QRectF(columnX, priceY, columnWidth, priceHeight).toRect());
    // The old price sits directly below the current one.
    oldPriceLabel->setGeometry(
        QRectF(columnX, priceY + priceHeight, columnWidth, oldPriceHeight).toRect());

    // The button's bottom lines up with the picture's bottom edge.
    viewItemButton->setFrame(
        {columnX, kRowInset + pictureHeight - kButtonHeight, columnWidth, kButtonHeight});
}

// ---- ProductCell

ProductCell::ProductCell(const QString& identifier, QWidget* parent)
    : platform::TableViewCell(identifier, parent) {
    // setupUi must run first: the gesture and the button closure below use the views it creates.
    ui_.setupUi(this);
    // The picture takes taps; the row has no selection of its own.
    ui_.picView->setUserInteractionEnabled(true);
    ui_.picView->addGestureRecognizer(new platform::TapGestureRecognizer(
        [this](platform::GestureRecognizer&) { onImageTappedGesture(); }));
    // Installs the button's forwarding closure with an empty callback, so a tap before
    // configuration does nothing.
    setOnViewItemTapped({});
}

ProductCell::~ProductCell() = default;

void ProductCell::setOnViewItemTapped(std::function<void(ProductCell*)> callback) {
    onViewItemTapped_ = std::move(callback);
    // The closure holds a QPointer, so a tap arriving after the cell is destroyed is dropped
    // instead of calling into it.
    QPointer<ProductCell> self(this);
    ui_.viewItemButton->onTapped = [self] {
        if (self && self->onViewItemTapped_) self->onViewItemTapped_(self);
    };
}

void ProductCell::onImageTappedGesture() {
    if (onImageTapped) onImageTapped(this);
}

void ProductCell::configure(const Product& product, const core::UserSettings* user) {
    const std::int64_t percents = product.percents();
    // Under 1 percent counts as no discount: only the regular price shows, in black, and the old
    // price and badge are cleared.
    if (percents < 1) {
        ui_.priceLabel->setText(formatted(product.price, product));
        ui_.oldPriceLabel->setText(QString());
        ui_.oldPriceLabel->setStruckThrough(false);
        ui_.discountContainer->setHidden(true);
        setTextColor(ui_.priceLabel, Qt::black);
    } else {
        ui_.priceLabel->setText(formatted(product.discount, product));
        // A discounted product with no positive regular price shows the discounted price alone,
        // with no struck-through old price.
        ui_.oldPriceLabel->setStruckThrough(product.price > 0);
        ui_.oldPriceLabel->setText(product.price > 0 ? formatted(product.price, product)
                                                     : QString());
        // For example, percents 25 gives the badge text "-25%".
        ui_.discountLabel->setText(QStringLiteral("-%1%").arg(percents));
        ui_.discountContainer->setHidden(false);
        ui_.discountContainer->setCornerRadius(kDiscountCornerRadius);
        setTextColor(ui_.priceLabel, core::colorFromRGB(kSalePriceColor));
    }
    ui_.descriptionLabel->setText(platform::shownText(product.title));

    // No placeholder: a product without a picture shows the empty frame. A new address (or none)
    // cancels the load this view still had under way.
    ui_.picView->setImage(product.imageURL(), false, std::nullopt);

    // Prices show only when user settings exist and their currency equals thaiBahtCurrency; this
    // pass runs after the discount branch, so hiding overrides it, while on showing the badge
    // container keeps the state that branch set.
    const bool showsPrices = user != nullptr && user->currency == QLatin1String(thaiBahtCurrency);
    if (!showsPrices) {
        ui_.discountContainer->setHidden(true);
        ui_.oldPriceLabel->setHidden(true);
        ui_.priceLabel->setHidden(true);
        ui_.discountLabel->setHidden(true);
    } else {
        ui_.priceLabel->setHidden(false);
        ui_.oldPriceLabel->setHidden(false);
        ui_.discountLabel->setHidden(false);
    }
    // New texts change the title and price heights, so frames are recomputed.
    setNeedsLayout();
}

void ProductCell::layoutSubviews() {
    // The base class lays out first, then the cell places its own views.
    platform::TableViewCell::layoutSubviews();
    ui_.layout(this);
}

// ---- CatalogController

CatalogController::CatalogController(QObject* parent)
    : platform::ViewController(parent), tableView_(new platform::TableView()) {}

CatalogController::~CatalogController() {
    // Unregistering keeps the source from calling back into a destroyed controller.
    if (dataSource_) dataSource_->removeObserver(this);
    // The table belongs to the root view once the view has loaded; until then, to the catalog.
    if (tableView_ && tableView_->parent() == nullptr) delete tableView_;
}

void CatalogController::setUser(std::shared_ptr<const core::UserSettings> user) {
    // Held shared here; each cell gets only a raw pointer, used during configure.
    user_ = std::move(user);
}

void CatalogController::setDataSource(std::shared_ptr<ProductDataSource> dataSource) {
    // Unregisters from the old source first, so only the current source triggers reloads.
    if (dataSource_) dataSource_->removeObserver(this);
    dataSource_ = std::move(dataSource);
    // Reloading at once clears the old source's rows even when the new source is null.
    if (tableView_) tableView_->reloadData();
    if (!dataSource_) return;
    // The observer captures only a QPointer to the table, so a notification after the table is
    // gone does nothing.
    QPointer<platform::TableView> table = tableView_;
    dataSource_->addObserver(this, [table] {
        if (table) table->reloadData();
    });
}

void CatalogController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    setupTableView();
}

void CatalogController::setupTableView() {
    core::addSubviewAndFit(view(), tableView_);
    tableView_->setRowHeight(kRowHeight);
    tableView_->setBackgroundColor(Qt::white);
    // Registration under the reuse identifier must come before cellForRow dequeues with it.
    tableView_->registerCellClass<ProductCell>(QString::fromLatin1(ProductCell::reuseIdentifier));
    tableView_->setDelegate(this);
    tableView_->setDataSource(this);
    // The list is often given before the view loads (the entry object's order).
    tableView_->reloadData();
}

int CatalogController::numberOfRows(platform::TableView&) {
    // No source gives an empty table.
    return dataSource_ ? dataSource_->count() : 0;
}

platform::TableViewCell* CatalogController::cellForRow(platform::TableView& table, int row) {
    auto* dequeued = table.dequeueReusableCell(QString::fromLatin1(ProductCell::reuseIdentifier));
    auto* cell = qobject_cast<ProductCell*>(dequeued);
    // A dequeued cell that is not a ProductCell, or a missing source, is returned without
    // configuration.
    if (cell == nullptr || !dataSource_) return dequeued;
    const std::optional<std::shared_ptr<Product>> item = dataSource_->item(row);
    // A row the source has no item for, or a null product, likewise returns the cell as dequeued.
    if (!item || !*item) return dequeued;
    const std::shared_ptr<Product> product = *item;
    cell->configure(*product, user_.get());

    QPointer<CatalogController> self(this);
    // Cells are reused, so both callbacks are replaced on every configuration to carry this row's
    // product; capturing the shared_ptr keeps the product alive as long as the closures.
    cell->setOnViewItemTapped([self, product](ProductCell*) {
        if (self && self->onViewItemTapped) self->onViewItemTapped(product);
    });
    cell->onImageTapped = [self, product](ProductCell*) {
        if (self && self->onImageTapped) self->onImageTapped(product);
    };
    return cell;
}

}  // namespace tarsio
