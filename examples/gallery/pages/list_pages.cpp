// Pages that show the platform's list: rows measured from their content, reused while scrolling.
#include "gallery.h"

#include <tarsio/platform/image.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/view_controller.h>

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace tarsio::platform;

namespace {

// The header bar's colour.
const QColor kAccent(226, 57, 88);

// A wrapping label built through gallery::makeLabel with empty text; wrapping lets a long name
// raise its row's measured height.
QLabel* makeLabel(QWidget* parent, int pixelSize, bool bold, QColor colour) {
    auto* label = tarsio::gallery::makeLabel(parent, {}, tarsio::gallery::pixelFont(pixelSize, bold), colour);
    label->setWordWrap(true);
    return label;
}

// A product row: a round thumbnail, a name that may wrap, and a price.
class ProductRow : public TableViewCell {
public:
    // With 16-point side margins, a 48-point thumbnail and 12 points of spacing, the texts start
    // at x = 76, where the separator starts too.
    explicit ProductRow(const QString& identifier) : TableViewCell(identifier) {
        setBackgroundColor(Qt::white);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(12);
        thumbnail_ = new QLabel(this);
        thumbnail_->setFixedSize(48, 48);
        // Top-aligned, so the thumbnail stays level with the first line when the name wraps.
        layout->addWidget(thumbnail_, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        name_ = makeLabel(this, 16, true, QColor(30, 30, 30));
        price_ = makeLabel(this, 14, false, QColor(110, 110, 110));
        texts->addWidget(name_);
        texts->addWidget(price_);
        // Stretch 1 gives the text column all the width the thumbnail leaves.
        layout->addLayout(texts, 1);
        separator_ = new View(this);
        separator_->setBackgroundColor(QColor(232, 232, 236));
    }

    void configure(int row, const QString& name) {
        // The hue steps 37 degrees a row and wraps at 360, so row 10 gets hue 370 % 360 = 10.
        const QColor colour = QColor::fromHsv((row * 37) % 360, 120, 230);
        // Drawn at the cell's device pixel ratio, so the circle matches the output's pixel
        // density.
        thumbnail_->setPixmap(Image::circle(48, colour).pixmap({}, devicePixelRatioF()));
        name_->setText(name);
        // Row 2, for example, reads "120.90 THB".
        price_->setText(QStringLiteral("%1.90 THB").arg(90 + row * 15));
    }

    // Empties the texts and the thumbnail, so a reused row shows nothing of its last content until
    // configure runs again.
    void prepareForReuse() override {
        name_->clear();
        price_->clear();
        thumbnail_->clear();
    }

protected:
    void layoutSubviews() override {
        TableViewCell::layoutSubviews();
        // A 1-point line along the bottom edge, running from x = 76 to the right edge.
        separator_->setFrame(QRectF(76, bounds().height() - 1, bounds().width() - 76, 1));
    }

private:
    QLabel* thumbnail_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* price_ = nullptr;
    View* separator_ = nullptr;
};

// A catalogue screen: a title bar over a table of products with measured row heights.
class CatalogScreen : public ViewController, public TableViewDataSource {
public:
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        View* root = view();
        root->setBackgroundColor(QColor(246, 246, 248));
        header_ = new View(root);
        header_->setBackgroundColor(kAccent);
        title_ = makeLabel(header_, 24, true, Qt::white);
        title_->setText(QStringLiteral("Today's products"));
        table = new TableView(root);
        table->registerCellClass<ProductRow>(QStringLiteral("ProductRow"));
        // Heights come from each row's content; 72 is only the estimate used before a row is
        // measured.
        table->setRowHeight(TableView::automaticDimension);
        table->setEstimatedRowHeight(72);
        auto* footer = new View;
        // The footer is sized from the screen width, not from the table's.
        const double width = tarsio::gallery::screenBounds().width();
        footer->setFrame(QRectF(0, 0, width, 56));
        auto* end = makeLabel(footer, 13, false, QColor(140, 140, 150));
        end->setAlignment(Qt::AlignCenter);
        end->setText(QStringLiteral("That's everything in this show"));
        end->setGeometry(QRectF(0, 0, width, 56).toRect());
        table->setTableFooterView(footer);
        table->setDataSource(this);
    }

    void viewDidLayoutSubviews() override {
        ViewController::viewDidLayoutSubviews();
        const QRectF bounds = view()->bounds();
        header_->setFrame(QRectF(0, 0, bounds.width(), 110));
        title_->setGeometry(QRectF(20, 58, bounds.width() - 40, 36).toRect());
        table->setFrame(QRectF(0, 110, bounds.width(), bounds.height() - 110));
        // Reloads on every layout pass, so rows are measured again at the table's current width.
        table->reloadData();
    }

    // Forty rows, so row 39 is the last one the page scrolls to.
    int numberOfRows(TableView&) override { return 40; }

    TableViewCell* cellForRow(TableView& t, int row) override {
        // The cast holds because only ProductRow is registered under this identifier.
        auto* cell = static_cast<ProductRow*>(t.dequeueReusableCell(QStringLiteral("ProductRow")));
        // Rows 1, 4, 7 and so on get the long name (row 1 reads "Product 2, the limited…"), so
        // those rows wrap and stand taller.
        const QString name = row % 3 == 1
                                 ? QStringLiteral("Product %1, the limited live-show bundle with a "
                                                  "second item and gift wrapping")
                                       .arg(row + 1)
                                 : QStringLiteral("Product %1").arg(row + 1);
        cell->configure(row, name);
        return cell;
    }

    TableView* table = nullptr;

private:
    View* header_ = nullptr;
    QLabel* title_ = nullptr;
};

}  // namespace

TARSIO_GALLERY_PAGE(listScroll, "list-scroll",
                    "A product list with measured rows, scrolled to its last row over 0.3 s") {
    auto* screen = new CatalogScreen;
    page.window().setRootViewController(screen);
    page.show();
    page.advance(0);
    page.capture(QStringLiteral("top"));
    screen->table->scrollToRow(39, TableScrollPosition::bottom, true);
    // Half the scroll duration each time, so "mid" falls in the middle of the animation and "end"
    // at its close.
    page.advance(TableView::scrollAnimationDuration / 2);
    page.capture(QStringLiteral("mid"));
    page.advance(TableView::scrollAnimationDuration / 2);
    page.capture(QStringLiteral("end"));
    // The footer follows the last row once the list is pulled to its very end.
    screen->table->setContentOffset(QPointF(0, screen->table->contentSize().height()));
    // Captured at once, with no time advanced after the offset is set.
    page.capture(QStringLiteral("footer"));
}
