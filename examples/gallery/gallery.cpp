#include "gallery.h"

#include <tarsio/platform/animation.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/text_lines.h>
#include <tarsio/platform/view.h>
#include <tarsio/uikit/rounded_views.h>

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace tarsio::gallery {

Page::Page(QString name, QString outputDir)
    : name_(std::move(name)),
      outputDir_(std::move(outputDir)),
      clock_(std::make_unique<platform::ManualClock>()),
      window_(std::make_unique<platform::Window>(platform::Screen::main().size())) {
    platform::setAnimationsEnabled(true);
}

Page::~Page() {
    window_.reset();
    clock_->flush();
}

void Page::show() {
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    clock_->flush();
}

void Page::advance(double seconds) { clock_->advance(seconds); }

namespace {

// Where a label that does not wrap draws its line of text, in its superview's coordinates.
QRectF textBox(const QLabel& label) {
    const QRectF frame = label.geometry();
    const QFontMetricsF metrics(label.font());
    const double width = std::min(frame.width(), metrics.horizontalAdvance(label.text()));
    const double height = std::min(frame.height(), metrics.height());
    const Qt::Alignment align = label.alignment();
    double x = frame.left();
    if (align & Qt::AlignRight) x = frame.right() - width;
    if (align & Qt::AlignHCenter) x = frame.center().x() - width / 2;
    double y = frame.top();
    if (align & Qt::AlignBottom) y = frame.bottom() - height;
    if (align & Qt::AlignVCenter) y = frame.center().y() - height / 2;
    return {x, y, width, height};
}

// Whether a view is a line of a list (which cuts its rows at its edges as it scrolls).
bool inAList(const QWidget& view) {
    for (const QWidget* w = view.parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<const platform::TableView*>(w) != nullptr) return true;
    }
    return false;
}

// Whether a view paints something of its own that would hide what lies beneath it.
bool paintsOver(const QWidget& view) {
    if (const auto* label = qobject_cast<const QLabel*>(&view)) return !label->text().isEmpty();
    const auto* shown = qobject_cast<const platform::View*>(&view);
    return shown != nullptr && shown->alpha() > 0.01 && shown->backgroundColor().alpha() > 0;
}

}  // namespace

void Page::capture(const QString& frame, QWidget* widget) {
    window_->layoutIfNeeded();
    QWidget* target = widget != nullptr ? widget : window_.get();
    const QString file = frame.isEmpty() ? name_ + QStringLiteral(".png")
                                         : name_ + QLatin1Char('-') + frame + QStringLiteral(".png");
    QDir().mkpath(outputDir_);
    const QString path = QDir(outputDir_).absoluteFilePath(file);
    if (target->grab().save(path)) written_.push_back(path);

    const double width = window_->width();
    for (const QWidget* view : window_->findChildren<QWidget*>()) {
        if (!view->isVisibleTo(window_.get())) continue;
        const QRectF r(view->mapTo(window_.get(), QPointF(0, 0)), QSizeF(view->size()));
        if (std::abs(r.width() - width) < 0.5) continue;
        const bool crosses = (r.left() < -0.5 && r.right() > 0.5) ||
                             (r.left() < width - 0.5 && r.right() > width + 0.5);
        const bool stopsShort =
            std::abs(r.left()) < 0.5 && r.width() >= 0.85 * width && r.right() < width - 0.5;
        if (!crosses && !stopsShort) continue;
        misfits_.push_back(QStringLiteral("%1: %2 \"%3\" spans %4 to %5 on a %6-point screen")
                               .arg(file, QString::fromLatin1(view->metaObject()->className()),
                                    view->objectName())
                               .arg(r.left())
                               .arg(r.right())
                               .arg(width));
    }

    // A line of text hidden under a view put over it: laid out for a wider phone. (A label that
    // wraps is left out: its frame says little of where its lines end.)
    for (const QLabel* label : window_->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window_.get()) || label->text().isEmpty() || label->wordWrap())
            continue;
        const QWidget* parent = label->parentWidget();
        if (parent == nullptr) continue;
        const QRectF text = textBox(*label);
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(label) + 1; i < siblings.size(); ++i) {
            const auto* sibling = qobject_cast<const QWidget*>(siblings.at(i));
            if (sibling == nullptr || !sibling->isVisibleTo(window_.get()) ||
                !paintsOver(*sibling) || !QRectF(sibling->geometry()).intersects(text)) {
                continue;
            }
            misfits_.push_back(
                QStringLiteral("%1: the text \"%2\" lies under a %3 \"%4\"")
                    .arg(file, label->text(),
                         QString::fromLatin1(sibling->metaObject()->className()),
                         sibling->objectName()));
        }
    }

    // Every text in the system font's family (the library sets all its text in one), and none
    // cut by the bottom of the screen: the page would hold more than this phone shows. (A list's
    // lines are left out of the second, and so is all of a page whose scenery is a list running on
    // below the screen.)
    const QString family = QFontInfo(platform::Fonts::systemFont(12)).family();
    const double height = window_->height();
    const auto checkText = [&](const QWidget& view, const QString& text, const QFont& font) {
        if (!view.isVisibleTo(window_.get()) || text.isEmpty()) return;
        if (const QString shown = QFontInfo(font).family(); shown != family) {
            misfits_.push_back(QStringLiteral("%1: the text \"%2\" is in %3, not in %4")
                                   .arg(file, text, shown, family));
        }
        if (listRunsOn_ || inAList(view)) return;
        const QRectF r(view.mapTo(window_.get(), QPointF(0, 0)), QSizeF(view.size()));
        if (r.top() >= height - 0.5 || r.bottom() <= height + 0.5) return;
        misfits_.push_back(
            QStringLiteral("%1: the text \"%2\" is cut by the bottom of a %3-point screen")
                .arg(file, text)
                .arg(height));
    };
    for (const QLabel* label : window_->findChildren<QLabel*>())
        checkText(*label, label->text(), label->font());
    for (const platform::Label* label : window_->findChildren<platform::Label*>())
        checkText(*label, label->text(), label->font());

    // No text cut through, in any language: each ends on its last whole line, with an ellipsis
    // where text is left.
    for (const platform::CutText& cut : platform::cutTexts(*window_))
        misfits_.push_back(QStringLiteral("%1: the text \"%2\" %3").arg(file, cut.text, cut.fault));
}

std::vector<PageEntry>& pages() {
    static std::vector<PageEntry> entries;
    return entries;
}

RegisterPage::RegisterPage(const char* name, const char* description, void (*render)(Page&)) {
    pages().push_back({QString::fromUtf8(name), QString::fromUtf8(description), render});
}

QRectF screenBounds() {
    return platform::Screen::main().bounds();
}

QRectF cardFrame(double top, double height) {
    const double screen = screenBounds().width();
    const double width = std::min(342.0, screen - 32);
    return {(screen - width) / 2, top, width, height};
}

QLabel* makeLabel(QWidget* parent, const QString& value, const QFont& font, const QColor& colour) {
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QFont pixelFont(int pixelSize, bool bold) {
    // The system font, as the library's screens use it: one typeface on every page.
    return platform::Fonts::systemFont(pixelSize, bold ? QFont::Bold : QFont::Normal);
}

QLabel* text(QWidget* parent, const QString& value, const QString& font, double size,
             const QColor& colour, const QRectF& frame, Qt::Alignment align) {
    auto* label = makeLabel(parent, value, platform::Fonts::font(font, size), colour);
    if (!(align & Qt::AlignVertical_Mask)) align |= Qt::AlignVCenter;
    label->setAlignment(align);
    label->setGeometry(frame.toRect());
    label->show();
    return label;
}

RoundRectsView* shadowedCard(platform::View& parent, const QRectF& frame) {
    constexpr double kCardRadius = 10;  // RoundRectsView's own
    auto* holder = add(parent, new platform::View(), frame);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), frame.size()), kCardRadius, kCardRadius);
    holder->setShadowPath(shape);
    holder->setShadowOpacity(0.14);
    holder->setShadowRadius(10);
    holder->setShadowOffset(QPointF(0, 6));
    auto* card = add(*holder, new RoundRectsView(), QRectF(QPointF(0, 0), frame.size()));
    card->setBackgroundColor(Qt::white);
    card->awakeFromNib();
    return card;
}

}  // namespace tarsio::gallery
