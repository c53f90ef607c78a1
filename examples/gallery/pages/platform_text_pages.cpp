// Pages that show the platform's text and arrangement views on their own: the label (lines,
// wrapping, alignment, the ellipsis, tabular figures), the text field (placeholder, text, a line
// longer than the field) and the stack view (both axes, each alignment).
#include "gallery.h"

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/stack_view.h>
#include <tarsio/platform/text_field.h>
#include <tarsio/platform/view_controller.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using namespace tarsio::platform;

namespace {

// Side margin for captions, panels and rows, and the colours for text, panel fills and chips.
constexpr double kMargin = 16;
const QColor kInk(28, 28, 30);
const QColor kPanel(238, 238, 242);
const QColor kAccent(111, 97, 226);

// The page's phone width (the root view takes it only once the window lays it out).
double phoneWidth() {
    return Screen::main().width();
}

// A white screen whose content a page builds in viewDidLoad, laid out again for the phone's width.
class PlainScreen : public ViewController {
public:
    // Keeps the build callback and runs it once, in viewDidLoad, with the screen's root view.
    explicit PlainScreen(std::function<void(View* root)> build) : build_(std::move(build)) {}

    void viewDidLoad() override {
        ViewController::viewDidLoad();
        view()->setBackgroundColor(Qt::white);
        build_(view());
    }

private:
    std::function<void(View* root)> build_;
};

// The caption is 16 high and y advances by 20, leaving 4 points before what follows; the label is
// returned so a caller can keep it.
Label* caption(View* root, const QString& text, double& y) {
    auto* label = new Label(text, root);
    label->setFont(Fonts::systemFont(12, QFont::DemiBold));
    label->setTextColor(QColor(120, 120, 128));
    label->setFrame(QRectF(kMargin, y, phoneWidth() - 2 * kMargin, 16));
    y += 20;
    return label;
}

// A label on a pale panel as wide as the screen's margins allow, as high as its text.
Label* panelLabel(View* root, const QString& text, int lines, Qt::Alignment alignment,
                  const QFont& font, double& y) {
    // The panel spans the width between the margins and the label is inset 10 points on each side;
    // if sizeThatFits gives a height of 20, the panel is 36 high and y advances by 50, leaving 14
    // points before the next caption.
    const double width = phoneWidth() - 2 * kMargin;
    auto* panel = new View(root);
    panel->setBackgroundColor(kPanel);
    panel->setCornerRadius(8);
    auto* label = new Label(text, panel);
    label->setFont(font);
    label->setTextColor(kInk);
    label->setNumberOfLines(lines);
    label->setTextAlignment(alignment);
    const double inner = width - 20;
    // A zero height in the size asked for lets the label report the height its text needs at the
    // inner width.
    const double height = label->sizeThatFits(QSizeF(inner, 0)).height();
    label->setFrame(QRectF(10, 8, inner, height));
    panel->setFrame(QRectF(kMargin, y, width, height + 16));
    y += height + 16 + 14;
    return label;
}

// A caption on a rounded fill with room around its text; a stack arranges it at that size.
class Chip : public View {
public:
    // The label is created as a child of the chip itself and laid out in layoutSubviews.
    explicit Chip(const QString& text) : label_(new Label(text, this)) {
        setBackgroundColor(kAccent);
        setCornerRadius(8);
        label_->setFont(Fonts::systemFont(14, QFont::Medium));
        label_->setTextColor(Qt::white);
        label_->setTextAlignment(Qt::AlignHCenter);
    }
    // The label's own size plus the padding on both sides: a 40 by 17 label gives a 64 by 27 chip,
    // the size a stack arranges it at.
    QSizeF intrinsicContentSize() const override {
        return label_->intrinsicContentSize() + QSizeF(2 * kPadding.width(), 2 * kPadding.height());
    }

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        // Insets the label by the padding, 12 across and 5 down, so it fills the chip whatever
        // size the stack gives it.
        label_->setFrame(bounds().adjusted(kPadding.width(), kPadding.height(), -kPadding.width(),
                                           -kPadding.height()));
    }

private:
    static constexpr QSizeF kPadding{12, 5};
    Label* label_;
};

// Installs a PlainScreen with the given build callback as the window's root and shows the page.
void showScreen(tarsio::gallery::Page& page, std::function<void(View*)> build) {
    auto* screen = new PlainScreen(std::move(build));
    page.window().setRootViewController(screen);
    page.show();
}

}  // namespace

TARSIO_GALLERY_PAGE(platformLabel, "platform-label",
                    "Labels: one line cut with an ellipsis, wrapping over three lines, centred "
                    "and right-aligned text, bold and medium weights, tabular figures") {
    // The views of the tabular figures: on a phone too short for the whole page they have a
    // picture of their own.
    std::vector<QWidget*> figures;
    // The callback fills figures through the reference; the code after showScreen reads
    // figures.back(), so it relies on the build having run by then.
    showScreen(page, [&figures](View* root) {
        double y = 60;
        const QString longLine = QStringLiteral(
            "Hand-thrown stoneware mugs in four glazes, made to order in our studio by the river");
        caption(root, QStringLiteral("One line, cut"), y);
        panelLabel(root, longLine, 1, Qt::AlignLeft, Fonts::systemFont(16), y);
        caption(root, QStringLiteral("Three lines, then an ellipsis"), y);
        panelLabel(root, longLine + QStringLiteral(". ") + longLine, 3, Qt::AlignLeft,
                   Fonts::systemFont(16), y);
        caption(root, QStringLiteral("Centred, bold"), y);
        panelLabel(root, QStringLiteral("Tonight at eight: the spring collection, live"), 0,
                   Qt::AlignHCenter, Fonts::systemFont(18, QFont::Bold), y);
        caption(root, QStringLiteral("Right-aligned, medium"), y);
        panelLabel(root, QStringLiteral("Free delivery over 1,000"), 0, Qt::AlignRight,
                   Fonts::systemFont(14, QFont::Medium), y);
        caption(root, QStringLiteral("Foreign text and marks"), y);
        panelLabel(root, QStringLiteral("Ölçü · Größe · サイズ · ขนาด · Taille"), 0, Qt::AlignLeft,
                   Fonts::font(QStringLiteral("Circular-Regular"), 16), y);
        // The caption is kept first in figures, ahead of the three count labels, so it moves with
        // them.
        figures.push_back(
            caption(root, QStringLiteral("Tabular figures: each count keeps its width"), y));
        // Each count is a 42-high label on a 44-point pitch, set up through QWidget calls: the
        // palette's WindowText gives its colour and show() makes it visible.
        for (const char* count : {"1:11:11", "0:08:40", "0:00:00"}) {
            auto* label = new TabularFiguresLabel(root);
            label->setText(QString::fromLatin1(count));
            label->setFont(Fonts::systemFont(34, QFont::Bold));
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, kInk);
            label->setPalette(palette);
            label->setGeometry(QRectF(kMargin, y, 200, 42).toRect());
            label->show();
            figures.push_back(label);
            y += 44;
        }
    });
    // If the last count fits within the window, one capture shows the whole page.
    const double bottom = figures.back()->geometry().bottom();
    if (bottom <= page.window().height()) {
        page.capture();
        return;
    }
    // Otherwise the page is captured without the figures first, then every direct child of the
    // root is hidden and the figures moved up so their caption starts at y 60, for a second
    // capture.
    for (QWidget* view : figures) view->hide();
    page.capture();
    // The caption's parent widget is the root view the labels were built on.
    QWidget* root = figures.front()->parentWidget();
    for (QWidget* view : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) view->hide();
    // The shift is the caption's top minus 60, the y at which the page's content starts.
    const int up = figures.front()->geometry().top() - 60;
    for (QWidget* view : figures) {
        view->move(view->pos() - QPoint(0, up));
        view->show();
    }
    page.capture(QStringLiteral("figures"));
}

TARSIO_GALLERY_PAGE(platformTextField, "platform-text-field",
                    "Text fields: the placeholder, a short text, a text longer than the field, "
                    "a field with a view on its right") {
    showScreen(page, [](View* root) {
        double y = 60;
        const double width = phoneWidth() - 2 * kMargin;
        // Each field sits in a 40-high bar with a 20 radius, half its height; the field starts 16
        // in and is width - 28 wide, leaving 12 on the right, and y advances 56.
        const auto field = [&](const QString& title, const QString& text, bool withRightView) {
            caption(root, title, y);
            // The rounded fill is the field's surroundings, as the chat's bar draws it.
            auto* bar = new View(root);
            bar->setBackgroundColor(kPanel);
            bar->setCornerRadius(20);
            bar->setFrame(QRectF(kMargin, y, width, 40));
            auto* f = new TextField(bar);
            f->setFont(Fonts::systemFont(15));
            f->setTextColor(kInk);
            f->setPlaceholder(QStringLiteral("Say something nice…"));
            f->setPlaceholderColor(QColor(140, 140, 150));
            f->setText(text);
            if (withRightView) {
                // The right view is created without a parent and given its 48 by 24 frame before
                // setRightView receives it.
                auto* send = new Label(QStringLiteral("SEND"));
                send->setFont(Fonts::systemFont(14, QFont::DemiBold));
                send->setTextColor(kAccent);
                send->setFrame(QRectF(0, 0, 48, 24));
                f->setRightView(send);
            }
            f->setFrame(QRectF(16, 0, width - 28, 40));
            y += 40 + 16;
        };
        // An empty text leaves the placeholder showing.
        field(QStringLiteral("Empty: the placeholder"), QString(), false);
        field(QStringLiteral("A short text"), QStringLiteral("Does it come in navy?"), false);
        field(QStringLiteral("Longer than the field"),
              QStringLiteral("Could you show the back of the jacket again, and the lining? "
                             "Thanks!"),
              false);
        field(QStringLiteral("With a view on its right"), QStringLiteral("Size M please"), true);
    });
    page.capture();
}

TARSIO_GALLERY_PAGE(platformStackView, "platform-stack-view",
                    "Stack views: a row of captions with spacing, a column at each alignment "
                    "(fill, leading, centre, trailing)") {
    showScreen(page, [](View* root) {
        double y = 60;
        const double width = phoneWidth() - 2 * kMargin;
        const auto chip = [](const QString& text) { return new Chip(text); };
        caption(root, QStringLiteral("Horizontal, spacing 8, centred"), y);
        // The row has a fixed 40-point height; its chips keep their intrinsic sizes and are
        // centred across that height.
        auto* row = new StackView(StackView::Axis::horizontal, root);
        row->setSpacing(8);
        row->setAlignment(StackView::Alignment::center);
        row->setBackgroundColor(kPanel);
        for (const char* word : {"Shop", "Share", "Promo"}) {
            row->addArrangedSubview(chip(QString::fromLatin1(word)));
        }
        row->setFrame(QRectF(kMargin, y, width, 40));
        y += 40 + 16;
        // One column per alignment, each captioned with its name.
        for (const auto& [name, alignment] :
             std::initializer_list<std::pair<const char*, StackView::Alignment>>{
                 {"fill", StackView::Alignment::fill},
                 {"leading", StackView::Alignment::leading},
                 {"center", StackView::Alignment::center},
                 {"trailing", StackView::Alignment::trailing}}) {
            caption(root, QStringLiteral("Vertical, spacing 4, ") + QString::fromLatin1(name), y);
            auto* column = new StackView(StackView::Axis::vertical, root);
            column->setSpacing(4);
            column->setAlignment(alignment);
            column->setBackgroundColor(kPanel);
            column->addArrangedSubview(chip(QStringLiteral("Live now")));
            column->addArrangedSubview(chip(QStringLiteral("1.5K watching")));
            // The column's height comes from its two chips and the spacing: chips 27 high give 27
            // + 4 + 27 = 58, and y then advances by that plus 14.
            const double height = column->sizeThatFits(QSizeF(width, 0)).height();
            column->setFrame(QRectF(kMargin, y, width, height));
            y += height + 14;
        }
    });
    page.capture();
}
