#include "drawn_text_check.h"

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/text_lines.h>
#include <tarsio/platform/view.h>
#include <tarsio/uikit/labels.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarsio::examples {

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

std::vector<DrawnTextFault> drawnTextFaults(const QWidget& screen, DrawnTextScenery scenery) {
    using Kind = DrawnTextFault::Kind;
    std::vector<DrawnTextFault> faults;
    const auto fault = [&faults](Kind kind, const QWidget* view, QString description) {
        faults.push_back({kind, view, std::move(description)});
    };
    const auto kindOf = [](const QWidget& view) {
        return QString::fromLatin1(view.metaObject()->className());
    };

    const double width = screen.width();
    for (const QWidget* view : screen.findChildren<QWidget*>()) {
        if (!view->isVisibleTo(&screen)) continue;
        const QRectF r(view->mapTo(&screen, QPointF(0, 0)), QSizeF(view->size()));
        if (std::abs(r.width() - width) < 0.5) continue;
        const bool crosses = (r.left() < -0.5 && r.right() > 0.5) ||
                             (r.left() < width - 0.5 && r.right() > width + 0.5);
        const bool stopsShort =
            std::abs(r.left()) < 0.5 && r.width() >= 0.85 * width && r.right() < width - 0.5;
        if (!crosses && !stopsShort) continue;
        fault(Kind::otherWidth, view,
              QStringLiteral("%1 \"%2\" spans %3 to %4 on a %5-point screen")
                  .arg(kindOf(*view), view->objectName())
                  .arg(r.left())
                  .arg(r.right())
                  .arg(width));
    }

    // A line of text hidden under a view put over it: laid out for a wider phone. (A label that
    // wraps is left out: its frame says little of where its lines end.)
    for (const QLabel* label : screen.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&screen) || label->text().isEmpty() || label->wordWrap()) continue;
        const QWidget* parent = label->parentWidget();
        if (parent == nullptr) continue;
        const QRectF text = textBox(*label);
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(label) + 1; i < siblings.size(); ++i) {
            const auto* sibling = qobject_cast<const QWidget*>(siblings.at(i));
            if (sibling == nullptr || !sibling->isVisibleTo(&screen) || !paintsOver(*sibling) ||
                !QRectF(sibling->geometry()).intersects(text)) {
                continue;
            }
            fault(Kind::covered, label,
                  QStringLiteral("the text \"%1\" lies under a %2 \"%3\"")
                      .arg(label->text(), kindOf(*sibling), sibling->objectName()));
        }
    }

    // Every text in the system font's family (the library sets all its text in one), and none
    // cut by the bottom of the screen: the screen would hold more than this phone shows. (A list's
    // lines are left out of the second, and so is all of a screen whose scenery is a list running
    // on below it.)
    const QString family = QFontInfo(platform::Fonts::systemFont(12)).family();
    const double height = screen.height();
    const auto checkText = [&](const QWidget& view, const QString& text, const QFont& font) {
        if (!view.isVisibleTo(&screen) || text.isEmpty()) return;
        if (const QString shown = QFontInfo(font).family(); shown != family) {
            fault(Kind::otherFamily, &view,
                  QStringLiteral("the text \"%1\" is in %2, not in %3").arg(text, shown, family));
        }
        if (scenery.listRunsOn || inAList(view)) return;
        const QRectF r(view.mapTo(&screen, QPointF(0, 0)), QSizeF(view.size()));
        if (r.top() >= height - 0.5 || r.bottom() <= height + 0.5) return;
        fault(Kind::cutByBottom, &view,
              QStringLiteral("the text \"%1\" is cut by the bottom of a %2-point screen")
                  .arg(text)
                  .arg(height));
    };
    for (const QLabel* label : screen.findChildren<QLabel*>())
        checkText(*label, label->text(), label->font());
    for (const platform::Label* label : screen.findChildren<platform::Label*>())
        checkText(*label, label->text(), label->font());

    // No text cut through, in any language: each ends on its last whole line, with an ellipsis
    // where text is left.
    for (const platform::CutText& cut : platform::cutTexts(screen)) {
        fault(Kind::cutThrough, cut.view,
              QStringLiteral("the text \"%1\" %2").arg(cut.text, cut.fault));
    }

    // Every row in sight of a list that holds them all: one that does not scroll, or whose rows
    // take no more than its height. A row pushed out of it is not seen at all.
    for (const platform::TableView* list : screen.findChildren<platform::TableView*>()) {
        if (!list->isVisibleTo(&screen) || list->numberOfRows() == 0) continue;
        const double rowsHeight = list->rectForRow(list->numberOfRows() - 1).bottom();
        if (list->isScrollEnabled() && rowsHeight > list->height() + 0.5) continue;
        const QRectF sight = list->rect().adjusted(-0.5, -0.5, 0.5, 0.5);
        for (int row = 0; row < list->numberOfRows(); ++row) {
            const platform::TableViewCell* cell = list->cellForRow(row);
            const QRectF at = list->rectForRow(row).translated(-list->presentedContentOffset());
            if (cell != nullptr && cell->isVisibleTo(&screen) && sight.contains(at)) continue;
            fault(Kind::rowOutOfSight, list,
                  QStringLiteral("row %1 of %2 of the list \"%3\" is out of sight (%4 to %5 in a "
                                 "list %6 high) though the list holds them all")
                      .arg(row + 1)
                      .arg(list->numberOfRows())
                      .arg(list->objectName())
                      .arg(at.top())
                      .arg(at.bottom())
                      .arg(list->height()));
        }
    }

    // Each text where its box and alignment put it, in a box measured at its own width.
    for (const QWidget* view : screen.findChildren<QWidget*>()) {
        if (!view->isVisibleTo(&screen)) continue;
        const auto* source = dynamic_cast<const platform::ShowsTextLines*>(view);
        const std::optional<TextBox> box = textBoxOf(*view);
        if (source == nullptr || !box) continue;
        const platform::TextLines shown = source->shownLines();
        QString text;
        for (const platform::TextLine& line : shown.lines)
            text += (text.isEmpty() ? "" : " ") + line.text;
        const auto report = [&](Kind kind, const QStringList& found) {
            for (const QString& what : found) {
                fault(kind, view,
                      QStringLiteral("the text \"%1\" (%2 \"%3\") %4")
                          .arg(text, kindOf(*view), view->objectName(), what));
            }
        };
        report(Kind::misplaced, misplacedLines(*box, shown));
        report(Kind::staleMeasure, staleMeasure(*view));
    }
    return faults;
}

}  // namespace tarsio::examples
