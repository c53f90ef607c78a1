// The product catalog and its rows: prices by the currency rule, reuse, the list it follows and
// the taps it hands on.
#include <gtest/gtest.h>

#include <tarsio/catalog/catalog_controller.h>
#include <tarsio/core/extensions.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/image_loader.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/text_lines.h>
#include <tarsio/uikit/cachable_image_view.h>
#include <tarsio/uikit/view_item_button.h>

#include "support/hostile_text.h"
#include "support/loopback_http_server.h"

#include <QLabel>

#include <algorithm>
#include <optional>
#include <string>

using namespace tarsio;

namespace {

// The description differs from the title so that tests can tell the row shows the title. In this
// fixture, discount is the sale price itself, not a percentage.
std::shared_ptr<Product> makeProduct(const QString& id, double price, double discount,
                                     const QString& imageURL = {}) {
    auto product = std::make_shared<Product>();
    product->id = id;
    product->title = QStringLiteral("Product ") + id;
    product->description = QStringLiteral("not shown");
    product->currencySymbol = QStringLiteral("฿");
    product->price = price;
    product->discount = discount;
    product->imageURLString = imageURL;
    return product;
}

std::shared_ptr<core::UserSettings> userWithCurrency(const QString& currency) {
    return std::make_shared<core::UserSettings>(QStringLiteral("u-1"), QStringLiteral("Ploy"),
                                                currency);
}

// Deriving the colour from the cell's own constant keeps the expected sale colour in step with it.
const QColor kSaleRed = core::colorFromRGB(ProductCell::kSalePriceColor);

QColor textColor(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// What a configured row shows. The price views are listed only while they are shown.
struct RowLook {
    std::optional<QString> price;  // with its colour
    QColor priceColor;
    std::optional<QString> oldPrice;  // struck through when not empty
    std::optional<QString> badge;     // the badge, shown
};

// A view contributes only while not hidden, so nullopt in the look means hidden. The badge counts
// only when both its container and its label are shown.
RowLook lookOf(const ProductCell& cell) {
    RowLook look;
    if (!cell.priceLabel()->isHidden()) {
        look.price = cell.priceLabel()->text();
        look.priceColor = textColor(cell.priceLabel());
    }
    if (!cell.oldPriceLabel()->isHidden()) look.oldPrice = cell.oldPriceLabel()->text();
    if (!cell.discountContainer()->isHidden() && !cell.discountLabel()->isHidden()) {
        look.badge = cell.discountLabel()->text();
    }
    return look;
}

struct PriceCase {
    const char* name;
    double price;
    double discount;
    std::optional<QString> currency;  // none: no user
    RowLook expected;
};

class ProductRowPrices : public ::testing::TestWithParam<PriceCase> {};

// Percent saved is (price - sale) / price, truncated. For example, 2490 to 1990 saves 500/2490 ≈
// 20.08%, which shows as "-20%". A sale of 0, equal to or above the price, or saving under one
// percent (100 to 99.5 is 0.5%, truncated to 0) counts as no sale: black list price, empty old
// price and no badge. A free product with sale 50 shows ฿0 the same way.
const PriceCase kPriceCases[] = {
    {"OnSale",
     100,
     75,
     QStringLiteral("THB"),
     {QStringLiteral("฿75"), kSaleRed, QStringLiteral("฿100"), QStringLiteral("-25%")}},
    {"OnSaleGrouped",
     2490,
     1990,
     QStringLiteral("THB"),
     {QStringLiteral("฿1,990"), kSaleRed, QStringLiteral("฿2,490"), QStringLiteral("-20%")}},
    {"OnePercentOff",
     100,
     99,
     QStringLiteral("THB"),
     {QStringLiteral("฿99"), kSaleRed, QStringLiteral("฿100"), QStringLiteral("-1%")}},
    {"NoDiscount",
     100,
     0,
     QStringLiteral("THB"),
     {QStringLiteral("฿100"), Qt::black, QString(), std::nullopt}},
    {"SalePriceEqualsPrice",
     100,
     100,
     QStringLiteral("THB"),
     {QStringLiteral("฿100"), Qt::black, QString(), std::nullopt}},
    {"SalePriceAbovePrice",
     100,
     120,
     QStringLiteral("THB"),
     {QStringLiteral("฿100"), Qt::black, QString(), std::nullopt}},
    {"UnderOnePercentTruncates",
     100,
     99.5,
     QStringLiteral("THB"),
     {QStringLiteral("฿100"), Qt::black, QString(), std::nullopt}},
    {"FreeProduct",
     0,
     50,
     QStringLiteral("THB"),
     {QStringLiteral("฿0"), Qt::black, QString(), std::nullopt}},
    // Any user currency but exactly "THB" hides every price view.
    {"LowerCaseCurrency", 100, 75, QStringLiteral("thb"), {}},
    {"AnotherCurrency", 100, 75, QStringLiteral("USD"), {}},
    {"EmptyCurrency", 100, 0, QString(), {}},
    {"NoUser", 100, 75, std::nullopt, {}},
};

TEST_P(ProductRowPrices, FollowTheSaleAndCurrencyRules) {
    const PriceCase& c = GetParam();
    ProductCell cell;
    // Without a currency the cell is given a null user, which should hide every price view like a
    // non-THB currency does.
    const auto user = c.currency ? userWithCurrency(*c.currency) : nullptr;
    cell.configure(*makeProduct(QStringLiteral("1"), c.price, c.discount), user.get());

    const RowLook look = lookOf(cell);
    EXPECT_EQ(look.price, c.expected.price);
    // The colour is only checked when a price is shown, since lookOf leaves it default otherwise.
    if (c.expected.price) {
        EXPECT_EQ(look.priceColor, c.expected.priceColor);
    }
    EXPECT_EQ(look.oldPrice, c.expected.oldPrice);
    EXPECT_EQ(look.badge, c.expected.badge);
    // A visible badge also needs the rounded container and the struck-through old price.
    if (c.expected.badge) {
        EXPECT_EQ(cell.discountContainer()->cornerRadius(), ProductCell::kDiscountCornerRadius);
        EXPECT_TRUE(cell.oldPriceLabel()->isStruckThrough());
    }
    // The title, never the description, and the view-item button whatever the currency.
    EXPECT_EQ(cell.descriptionLabel()->text(), QStringLiteral("Product 1"));
    EXPECT_FALSE(cell.viewItemButton()->isHidden());
    EXPECT_FALSE(cell.picView()->isHidden());
}

// Each instance is named after its case, so a failure names the rule that broke.
INSTANTIATE_TEST_SUITE_P(Products, ProductRowPrices, ::testing::ValuesIn(kPriceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The text a label draws now, its lines joined.
QString drawnText(const platform::TextLabel& label) {
    QString text;
    for (const platform::TextLine& line : label.shownLines().lines) text += line.text;
    return text;
}

// What a row draws for a sale: the badge reads the whole percent saved and a fraction of a percent
// more is cut off; under one percent off there is no badge and the list price shows alone.
TEST(ProductRow, TheBadgeReadsTheWholePercentSaved) {
    const auto thb = userWithCurrency(QStringLiteral("THB"));
    const struct {
        double price;
        double sale;
        const char* badge;  // none: no badge drawn
        const char* shown;
    } cases[] = {
        {100, 90, "-10%", "฿90"},       {100, 80, "-20%", "฿80"},
        {2490, 1992, "-20%", "฿1,992"}, {19.99, 17.991, "-10%", "฿17.99"},
        {100, 90.5, "-9%", "฿90.50"},   {100, 99, "-1%", "฿99"},
        {100, 99.5, nullptr, "฿100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shown));
        // The cell sits in a sized root and is laid out, because the drawn lines only exist after
        // layout. isVisibleTo(&root) then also accounts for hidden ancestors.
        platform::View root(QRectF(0, 0, 390, 300));
        auto* cell = new ProductCell();
        root.addSubview(cell);
        cell->setFrame(QRectF(0, 20, 390, CatalogController::kRowHeight));
        cell->configure(*makeProduct(QStringLiteral("1"), c.price, c.sale), thb.get());
        cell->layoutIfNeeded();
        EXPECT_EQ(drawnText(*cell->priceLabel()).toStdString(), c.shown);
        EXPECT_EQ(cell->discountContainer()->isVisibleTo(&root), c.badge != nullptr);
        if (c.badge) {
            EXPECT_EQ(drawnText(*cell->discountLabel()).toStdString(), c.badge);
        }
    }
}

// The second configure must undo everything the first set for a sale: the red colour, the
// strike-through, the old price text and the badge. For 100 to 50 the badge reads "-50%".
TEST(ProductRow, AReusedRowCarriesNothingOver) {
    ProductCell cell;
    const auto thb = userWithCurrency(QStringLiteral("THB"));
    const auto usd = userWithCurrency(QStringLiteral("USD"));

    cell.configure(*makeProduct(QStringLiteral("1"), 100, 75), thb.get());
    cell.configure(*makeProduct(QStringLiteral("2"), 80, 0), thb.get());
    RowLook look = lookOf(cell);
    EXPECT_EQ(look.price, QStringLiteral("฿80"));
    EXPECT_EQ(look.priceColor, QColor(Qt::black));
    EXPECT_EQ(look.oldPrice, QString());
    EXPECT_FALSE(cell.oldPriceLabel()->isStruckThrough());
    EXPECT_EQ(look.badge, std::nullopt);
    EXPECT_EQ(cell.descriptionLabel()->text(), QStringLiteral("Product 2"));

    // Another currency hides the prices; "THB" again shows them again.
    cell.configure(*makeProduct(QStringLiteral("3"), 100, 50), usd.get());
    EXPECT_EQ(lookOf(cell).price, std::nullopt);
    cell.configure(*makeProduct(QStringLiteral("3"), 100, 50), thb.get());
    look = lookOf(cell);
    EXPECT_EQ(look.price, QStringLiteral("฿50"));
    EXPECT_EQ(look.badge, QStringLiteral("-50%"));
}

// One cell is reused across all hostile titles, and each title must leave the price text as it is.
TEST(ProductRow, AHostileTitleShowsAsPlainText) {
    ProductCell cell;
    const auto thb = userWithCurrency(QStringLiteral("THB"));
    for (const test::HostileText& hostile : test::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        auto product = makeProduct(QStringLiteral("1"), 100, 75);
        product->title = hostile.text;
        cell.configure(*product, thb.get());
        EXPECT_TRUE(test::showsAsPlainText(cell.descriptionLabel()->text(), hostile.text));
        EXPECT_EQ(lookOf(cell).price, QStringLiteral("฿75"));
    }
}

// A title longer than its room ends on its last whole line with an ellipsis, in Latin, Thai and
// Chinese, on the narrowest and the widest phone; the prices follow the lines shown, and a short
// title shows whole.
TEST(ProductRow, ALongTitleEndsOnItsLastWholeLineWithAnEllipsis) {
    const auto thb = userWithCurrency(QStringLiteral("THB"));
    const QString titles[] = {
        QStringLiteral("Ultralight Trail Runner Pro with Carbon Plate, Recycled Knit Upper and "
                       "Reflective Heel Tab (Navy)"),
        QString::fromUtf8("รองเท้าผ้าใบวิ่งเทรลน้ำหนักเบา พื้นยางกันลื่น สำหรับทุกสภาพถนน "
                          "ใส่สบายตลอดวัน"),
        QString::fromUtf8("超輕量越野跑鞋，碳纖維中底，回收針織鞋面，夜間反光設計，附贈運動襪兩雙"),
        QStringLiteral("Trail socks"),
    };
    for (const double width : {320.0, 430.0}) {
        for (const QString& title : titles) {
            SCOPED_TRACE(title.toStdString() + " at " + std::to_string(width));
            platform::View root(QRectF(0, 0, width, 300));
            auto* cell = new ProductCell();
            root.addSubview(cell);
            cell->setFrame(QRectF(0, 20, width, CatalogController::kRowHeight));
            auto product = makeProduct(QStringLiteral("1"), 100, 75);
            product->title = title;
            cell->configure(*product, thb.get());
            cell->layoutIfNeeded();
            for (const platform::CutText& cut : platform::cutTexts(root))
                ADD_FAILURE() << cut.fault.toStdString();
            const platform::TextLines lines = cell->descriptionLabel()->shownLines();
            ASSERT_FALSE(lines.lines.empty());
            EXPECT_EQ(lines.lines.back().text.endsWith(QChar(0x2026)), lines.cut);
            if (title.size() > 60) {
                EXPECT_TRUE(lines.cut);  // more than three lines' worth
            }
            if (title.size() < 20) {
                EXPECT_FALSE(lines.cut);
            }
            // Line rects are in label coordinates, so the label's top is added to find the bottom
            // of the last shown line, which the price must not rise above.
            EXPECT_GE(cell->priceLabel()->geometry().top(),
                      cell->descriptionLabel()->frame().top() + lines.lines.back().rect.bottom());
        }
    }
}

// Long prices, in the currencies of the markets the library is for, in the billions and past
// them, show whole on every phone width: the sale and the struck price shrink, then break at a
// space, never inside a number; a number too wide for a line at the readable size is set smaller
// still, as far as it has to and no further; nothing ends in "…".
TEST(ProductRow, ALongPriceShrinksThenBreaksOnlyBetweenWords) {
    const auto thb = userWithCurrency(QStringLiteral("THB"));
    const struct {
        const char* symbol;
        double price;
        double sale;
        const char* shown;
    } cases[] = {
        {"Rp", 1'999'000'000, 999'000'000, "Rp999,000,000"},
        {"Rp", 99'999'999'999, 9'999'999'999, "Rp9,999,999,999"},
        {"Ks", 299'999'000, 199'999'000, "Ks199,999,000"},
        {"Ks", 19'999'999'999, 9'999'999'999, "Ks9,999,999,999"},
        {"₫", 19'999'999'000, 9'999'999'000, "₫9,999,999,000"},
        {"₫", 99'999'999'999'999, 9'999'999'999'999, "₫9,999,999,999,999"},
        {"฿", 23'456'789.5, 12'345'678.25, "฿12,345,678.25"},
        {"USD", 99'999'999'999, 88'888'888'888, "USD 88,888,888,888"},
        {"IDR", 999'999'999'999'999, 99'999'999'999'999, "IDR 99,999,999,999,999"},
    };
    for (const double width : {320.0, 390.0, 430.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.shown) + " at " + std::to_string(width));
            platform::View root(QRectF(0, 0, width, 300));
            auto* cell = new ProductCell();
            root.addSubview(cell);
            cell->setFrame(QRectF(0, 20, width, CatalogController::kRowHeight));
            auto product = makeProduct(QStringLiteral("1"), c.price, c.sale);
            product->currencySymbol = QString::fromUtf8(c.symbol);
            cell->configure(*product, thb.get());
            cell->layoutIfNeeded();
            EXPECT_EQ(cell->priceLabel()->text(), QString::fromUtf8(c.shown));
            for (const platform::CutText& cut : platform::cutTexts(root))
                ADD_FAILURE() << cut.fault.toStdString();
            for (platform::TextLabel* price :
                 {cell->priceLabel(), static_cast<platform::TextLabel*>(cell->oldPriceLabel())}) {
                const platform::TextLines lines = price->shownLines();
                const QStringList words = price->text().split(u' ');
                // Each line drawn holds whole words of the price, in order, and all of them.
                QStringList drawn;
                double widest = 0;
                for (const platform::TextLine& line : lines.lines) {
                    // Empty pieces are skipped so that a line break at a space does not add an
                    // empty word. The joined words must equal the price's own words in order,
                    // which rules out a break inside a number and any word left out.
                    drawn += line.text.split(u' ', Qt::SkipEmptyParts);
                    widest = std::max(widest, line.rect.right());
                    // Each drawn line must end within the label's width, allowing 0.5 points for
                    // rounding.
                    EXPECT_LE(line.rect.right(), price->width() + 0.5) << line.text.toStdString();
                }
                EXPECT_EQ(drawn.join(u'|').toStdString(), words.join(u'|').toStdString());
                EXPECT_FALSE(lines.cut);
                EXPECT_LE(lines.lines.size(), 2u);
                EXPECT_LE(price->geometry().right(), width);
                // Below the readable size only as far as the widest word needs to fit: it then
                // fills most of its line.
                const double size = price->fittedFont(price->width()).pointSizeF();
                // A fitted size under 60% of the label font counts as set smaller still. The
                // widest line must then fill over 90% of the label width, showing the font shrank
                // no further than that word needed. The 1e-9 absorbs floating error.
                if (size < 0.6 * price->font().pointSizeF() - 1e-9) {
                    EXPECT_GT(widest, 0.9 * price->width()) << size;
                }
            }
            // The old price must stay below the sale price and above the view-item button.
            EXPECT_GE(cell->oldPriceLabel()->geometry().top(),
                      cell->priceLabel()->geometry().bottom());
            EXPECT_LE(cell->oldPriceLabel()->geometry().bottom(),
                      cell->viewItemButton()->frame().top());
        }
    }
}

TEST(ProductRow, AReusedRowCancelsItsStalePictureLoad) {
    // Clearing the cache makes each configure start a real request, so pendingUrl reflects the
    // load in flight.
    platform::ImageLoader::shared().clearCache();
    test::LoopbackServer server([](const test::LoopbackRequest&) {
        // held keeps every answer back until releaseHeld, so each load stays pending while the row
        // is reconfigured.
        return test::LoopbackAnswer{.body = test::pngOf(Qt::green),
                                    .headers = {{"Content-Type", "image/png"}},
                                    .held = true};
    });
    ProductCell cell;
    const QString first = server.url(QStringLiteral("/first.png")).toString();
    cell.configure(*makeProduct(QStringLiteral("1"), 1, 0, first), nullptr);
    EXPECT_EQ(cell.picView()->pendingUrl(), QUrl(first));

    const QString second = server.url(QStringLiteral("/second.png")).toString();
    cell.configure(*makeProduct(QStringLiteral("2"), 1, 0, second), nullptr);
    EXPECT_EQ(cell.picView()->pendingUrl(), QUrl(second));

    // No picture address: the picture is cleared and nothing is left loading.
    cell.configure(*makeProduct(QStringLiteral("3"), 1, 0), nullptr);
    EXPECT_TRUE(cell.picView()->pendingUrl().isEmpty());
    server.releaseHeld();
    // The predicate never holds, so this waits the full 200 ms for the released answers to arrive.
    // The picture staying null shows that neither stale load reached the cell.
    test::waitFor([] { return false; }, 200);
    EXPECT_TRUE(cell.picView()->image().isNull());
}

// A catalog on screen in a phone window.
class CatalogTest : public ::testing::Test {
protected:
    // The controller is given to the window as root before the list and the THB user are set, so
    // the rows are built for a catalog already on screen.
    void SetUp() override {
        catalog = new CatalogController();
        window.setRootViewController(catalog);
        window.makeKeyAndVisible();
        catalog->setDataSource(products);
        catalog->setUser(userWithCurrency(QStringLiteral("THB")));
        settle();
    }

    // The table is laid out after the window, so cellForRow can return laid-out cells.
    void settle() {
        clock.flush();
        window.layoutIfNeeded();
        catalog->tableView()->layoutIfNeeded();
    }

    // qobject_cast returns null when the row has no cell or its cell is not a ProductCell.
    ProductCell* rowCell(int row) const {
        return qobject_cast<ProductCell*>(catalog->tableView()->cellForRow(row));
    }

    // The centre of a view in window coordinates.
    QPointF centreOf(const QWidget* view) const {
        // Taps are made in window coordinates, so each view's centre is mapped into the window.
        return QPointF(view->mapTo(&window, view->rect().center()));
    }

    platform::ManualClock clock;
    platform::Window window;
    CatalogController* catalog = nullptr;
    // Product "a" is on sale (100 to 75); "b" is not (50 with sale 0).
    std::shared_ptr<ProductDataSource> products = std::make_shared<ProductDataSource>(std::vector{
        makeProduct(QStringLiteral("a"), 100, 75), makeProduct(QStringLiteral("b"), 50, 0)});
};

// An empty list and no list at all both give zero rows.
TEST_F(CatalogTest, ShowsOneRowPerProductAndNoneWithoutAList) {
    EXPECT_EQ(catalog->tableView()->numberOfRows(), 2);
    ASSERT_NE(rowCell(1), nullptr);
    EXPECT_EQ(rowCell(1)->descriptionLabel()->text(), QStringLiteral("Product b"));
    EXPECT_EQ(catalog->tableView()->rectForRow(1).height(), CatalogController::kRowHeight);

    catalog->setDataSource(std::make_shared<ProductDataSource>());
    EXPECT_EQ(catalog->tableView()->numberOfRows(), 0);
    catalog->setDataSource(nullptr);
    EXPECT_EQ(catalog->tableView()->numberOfRows(), 0);
}

// The list is set before the controller is in a window, yet both rows appear once its view loads.
TEST(Catalog, AListGivenBeforeTheViewLoadsIsShownWhenItLoads) {
    platform::ManualClock clock;
    platform::Window window;
    auto* catalog = new CatalogController();
    catalog->setDataSource(std::make_shared<ProductDataSource>(std::vector{
        makeProduct(QStringLiteral("a"), 1, 0), makeProduct(QStringLiteral("b"), 1, 0)}));
    window.setRootViewController(catalog);
    window.makeKeyAndVisible();
    clock.flush();
    catalog->tableView()->layoutIfNeeded();
    EXPECT_EQ(catalog->tableView()->numberOfRows(), 2);
    EXPECT_EQ(catalog->tableView()->visibleRows(), (QList<int>{0, 1}));
}

// Appending to the held list updates the rows without another setDataSource call. Switching lists
// drops the observer on the old one, so its count is 0.
TEST_F(CatalogTest, FollowsTheListItHoldsAndOnlyThatOne) {
    products->append(makeProduct(QStringLiteral("c"), 10, 0));
    EXPECT_EQ(catalog->tableView()->numberOfRows(), 3);

    auto next = std::make_shared<ProductDataSource>();
    catalog->setDataSource(next);
    EXPECT_EQ(products->observerCount(), 0);
    next->setItems({makeProduct(QStringLiteral("d"), 10, 0)});
    EXPECT_EQ(catalog->tableView()->numberOfRows(), 1);

    // Gone, the catalog observes nothing.
    window.setRootViewController(nullptr);
    delete catalog;
    EXPECT_EQ(next->observerCount(), 0);
}

TEST_F(CatalogTest, TapsOnAPictureOrItsButtonHandOnThatRowsProduct) {
    std::vector<QString> viewed;
    std::vector<QString> pictures;
    // Each callback records the id of the product whose row was tapped: the button on row 1 should
    // give "b", and the picture on row 0 should give "a".
    catalog->onViewItemTapped = [&](const std::shared_ptr<Product>& p) { viewed.push_back(p->id); };
    catalog->onImageTapped = [&](const std::shared_ptr<Product>& p) { pictures.push_back(p->id); };

    platform::TouchSimulator touch(&window);
    touch.tap(centreOf(rowCell(1)->viewItemButton()));
    clock.advance(1);
    touch.tap(centreOf(rowCell(0)->picView()));
    clock.advance(1);
    EXPECT_EQ(viewed, std::vector<QString>{QStringLiteral("b")});
    EXPECT_EQ(pictures, std::vector<QString>{QStringLiteral("a")});

    // With the catalog's callbacks unset, or the catalog gone, a tap does nothing.
    catalog->onViewItemTapped = nullptr;
    touch.tap(centreOf(rowCell(1)->viewItemButton()));
    clock.advance(1);
    // The row's own image-tap closure is copied before the catalog is deleted. Calling it
    // afterwards, even with a null product, must record nothing.
    const auto imageTap = rowCell(0)->onImageTapped;
    window.setRootViewController(nullptr);
    delete catalog;
    imageTap(nullptr);
    EXPECT_EQ(viewed.size(), 1u);
    EXPECT_EQ(pictures.size(), 1u);
}

}  // namespace
