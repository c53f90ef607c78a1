#include "gallery.h"

#include <tarsio/platform/animation.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/text_lines.h>
#include <tarsio/platform/view.h>
#include <tarsio/uikit/labels.h>
#include <tarsio/uikit/rounded_views.h>

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLabel>
#include <QPixmap>
#include <QRawFont>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <optional>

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

// Where a text view lays its lines out: its box in its own coordinates, and the alignment it
// places them by.
struct TextBox {
    QRectF box;
    Qt::Alignment alignment;
};

std::optional<TextBox> textBoxOf(const QWidget& view) {
    if (const auto* label = qobject_cast<const platform::Label*>(&view)) {
        // A label centres its lines vertically, as on the phone.
        return TextBox{label->bounds(), label->textAlignment() | Qt::AlignVCenter};
    }
    if (const auto* label = qobject_cast<const platform::TextLabel*>(&view)) {
        QMarginsF margins = QMarginsF(label->contentsMargins()) + label->margin();
        if (const auto* padded = qobject_cast<const PaddingLabel*>(label)) {
            margins += QMarginsF(padded->leftInset, padded->topInset, padded->rightInset,
                                 padded->bottomInset);
        }
        return TextBox{QRectF(label->rect()) - margins,
                       QStyle::visualAlignment(label->layoutDirection(), label->alignment())};
    }
    return std::nullopt;
}

// Where a line's letters and marks are inked, in its view's coordinates.
QRectF inked(const platform::TextLine& line) {
    QRectF area;
    for (const QGlyphRun& run : line.glyphs) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            area |= run.rawFont().boundingRect(glyphs[i]).translated(positions[i]);
    }
    return area;
}

// What is wrong with where a text view's lines stand in its box, empty when nothing is: across,
// each line's letters where the alignment puts them (at the left or right side, or as far from
// either); down, the block of lines at the top, in the middle or at the bottom.
QStringList misplacedLines(const TextBox& box, const platform::TextLines& shown) {
    // A letter's side bearing, and a line's rounding.
    constexpr double kAcross = 3;
    constexpr double kDown = 1;
    QStringList faults;
    if (shown.lines.empty() || box.box.width() < kAcross || box.box.height() < kDown) return faults;
    for (const platform::TextLine& line : shown.lines) {
        const QRectF ink = inked(line);
        if (ink.isEmpty() || line.text.trimmed().isEmpty()) continue;
        const double before = ink.left() - box.box.left();
        const double after = box.box.right() - ink.right();
        // A line wider than its box is another check's matter (cut texts).
        if (before < -kAcross || after < -kAcross) continue;
        // Aligned left is aligned at the line's start: the right for a right-to-left line.
        const bool atRight = (box.alignment & Qt::AlignRight) ||
                             (!(box.alignment & Qt::AlignHCenter) && line.text.isRightToLeft());
        QString where;
        if (box.alignment & Qt::AlignHCenter) {
            if (std::abs(before - after) > 2 * kAcross) where = QStringLiteral("centred");
        } else if (atRight) {
            if (after > kAcross) where = QStringLiteral("at the right");
        } else if (before > kAcross) {
            where = QStringLiteral("at the left");
        }
        if (!where.isEmpty()) {
            faults << QStringLiteral(
                          "its line \"%1\" stands %2 to %3 in a box from %4 to %5, "
                          "not %6")
                          .arg(line.text)
                          .arg(ink.left(), 0, 'f', 1)
                          .arg(ink.right(), 0, 'f', 1)
                          .arg(box.box.left(), 0, 'f', 1)
                          .arg(box.box.right(), 0, 'f', 1)
                          .arg(where);
        }
    }
    const double top = shown.lines.front().rect.top() - box.box.top();
    const double bottom = box.box.bottom() - shown.lines.back().rect.bottom();
    QString down;
    if (box.alignment & Qt::AlignVCenter) {
        if (std::abs(top - bottom) > 2 * kDown) down = QStringLiteral("in the middle");
    } else if (box.alignment & Qt::AlignBottom) {
        if (std::abs(bottom) > kDown) down = QStringLiteral("at the bottom");
    } else if (std::abs(top) > kDown) {
        down = QStringLiteral("at the top");
    }
    if (!down.isEmpty()) {
        faults << QStringLiteral(
                      "its lines stand %1 below its box's top and %2 above its "
                      "bottom, not %3")
                      .arg(top, 0, 'f', 1)
                      .arg(bottom, 0, 'f', 1)
                      .arg(down);
    }
    return faults;
}

// What is wrong with a label's measure of its text, empty when nothing is: at its own width it
// answers the size and lines that a label just made with its text, font and lines answers. A size
// kept from another width makes a box around it the wrong height: a banner grown by a band of
// nothing pushes the rows under it out of sight.
QStringList staleMeasure(const QWidget& view) {
    QStringList faults;
    const auto* label = qobject_cast<const platform::Label*>(&view);
    if (label == nullptr || label->text().isEmpty()) return faults;
    platform::Label fresh(label->text());
    fresh.setFont(label->font());
    fresh.setNumberOfLines(label->numberOfLines());
    fresh.setTextAlignment(label->textAlignment());
    const double width = label->bounds().width();
    const QSizeF measured = label->sizeThatFits(QSizeF(width, 0));
    const QSizeF expected = fresh.sizeThatFits(QSizeF(width, 0));
    if (measured != expected) {
        faults << QStringLiteral(
                      "measures %1 x %2 points at its width of %3, where its text "
                      "takes %4 x %5")
                      .arg(measured.width())
                      .arg(measured.height())
                      .arg(width)
                      .arg(expected.width())
                      .arg(expected.height());
    }
    fresh.setFrame(label->frame());
    const auto texts = [](const platform::TextLines& lines) {
        QStringList shown;
        for (const platform::TextLine& line : lines.lines) shown << line.text;
        return shown;
    };
    if (texts(label->shownLines()) != texts(fresh.shownLines())) {
        faults << QStringLiteral("shows the lines \"%1\" where its box holds \"%2\"")
                      .arg(texts(label->shownLines()).join(u'|'),
                           texts(fresh.shownLines()).join(u'|'));
    }
    return faults;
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

    // Every row in sight of a list that holds them all: one that does not scroll, or whose rows
    // take no more than its height. A row pushed out of it is not seen at all.
    for (const platform::TableView* list : window_->findChildren<platform::TableView*>()) {
        if (!list->isVisibleTo(window_.get()) || list->numberOfRows() == 0) continue;
        const double rowsHeight = list->rectForRow(list->numberOfRows() - 1).bottom();
        if (list->isScrollEnabled() && rowsHeight > list->height() + 0.5) continue;
        const QRectF sight = list->rect().adjusted(-0.5, -0.5, 0.5, 0.5);
        for (int row = 0; row < list->numberOfRows(); ++row) {
            const platform::TableViewCell* cell = list->cellForRow(row);
            const QRectF at = list->rectForRow(row).translated(-list->presentedContentOffset());
            if (cell != nullptr && cell->isVisibleTo(window_.get()) && sight.contains(at)) continue;
            misfits_.push_back(
                QStringLiteral("%1: row %2 of %3 of the list \"%4\" is out of sight (%5 to %6 "
                               "in a list %7 high) though the list holds them all")
                    .arg(file)
                    .arg(row + 1)
                    .arg(list->numberOfRows())
                    .arg(list->objectName())
                    .arg(at.top())
                    .arg(at.bottom())
                    .arg(list->height()));
        }
    }

    // Each text where its box and alignment put it, in a box measured at its own width.
    for (const QWidget* view : window_->findChildren<QWidget*>()) {
        if (!view->isVisibleTo(window_.get())) continue;
        const auto* source = dynamic_cast<const platform::ShowsTextLines*>(view);
        const std::optional<TextBox> box = textBoxOf(*view);
        if (source == nullptr || !box) continue;
        const platform::TextLines shown = source->shownLines();
        for (const QString& fault : misplacedLines(*box, shown) + staleMeasure(*view)) {
            QString text;
            for (const platform::TextLine& line : shown.lines)
                text += (text.isEmpty() ? "" : " ") + line.text;
            misfits_.push_back(QStringLiteral("%1: the text \"%2\" (%3 \"%4\") %5")
                                   .arg(file, text,
                                        QString::fromLatin1(view->metaObject()->className()),
                                        view->objectName(), fault));
        }
    }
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
