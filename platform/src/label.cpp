/*
 * Shows text in views and measures and draws it. Label, a View, holds its text already cut by
 * shownText and keeps two one-entry caches. wrapped_ is keyed by width and line bound and answers
 * sizing and baseline queries; laidOut_ is keyed by the bounds box and feeds drawing. Each setter
 * that changes a result drops the affected cache and reports through contentSizeChanged.
 * TextLabel, a QLabel, lays its text out itself, may shrink the font with fittedFont to fit a
 * width, and caches its last layout in kept_ keyed by every input. TabularFiguresLabel gives each
 * digit a cell as wide as the widest digit.
 */
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/text_lines.h>

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tarsio::platform {

namespace {

// Size handed to Fonts::systemFont for the font a new Label starts with.
constexpr double kDefaultFontSize = 17;

// Whether a style sheet may restyle `widget`: one set on the application, or on the widget or a
// widget it is in.
bool underStyleSheet(const QWidget& widget) {
    // An application-wide sheet can reach every widget, so it settles the answer before any
    // ancestor is walked.
    if (!qApp->styleSheet().isEmpty()) return true;
    for (const QWidget* w = &widget; w != nullptr; w = w->parentWidget()) {
        if (!w->styleSheet().isEmpty()) return true;
    }
    return false;
}

}  // namespace

// Lays the text out left-aligned at `width` with no height limit and keeps only each line's text.
// A negative maxLines becomes 0, the value Label::wrapped treats as no bound.
std::vector<QString> wrappedLines(const QString& text, const QFont& font, double width,
                                  int maxLines) {
    std::vector<QString> lines;
    for (const TextLine& line :
         layOutText(text, font, QSizeF(width, 0), std::max(0, maxLines), Qt::AlignLeft).lines) {
        lines.push_back(line.text);
    }
    return lines;
}

// Text within kMaxShownTextLength units is returned as is. Longer text is cut at the last grapheme
// boundary at or before that length and gets an ellipsis, so the result is at most one unit past
// the bound. Example: with a bound of 10, a letter at 9 and a combining mark at 10, position 10 is
// not a boundary, the cut falls at 9, and 9 units plus the ellipsis remain.
QString shownText(const QString& text) {
    if (text.size() <= kMaxShownTextLength) return text;
    qsizetype end = kMaxShownTextLength;
    // Only the start is read: whether `end` is a boundary depends on the characters around it.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.constData(), end + 1);
    graphemes.setPosition(end);
    if (!graphemes.isAtBoundary()) {
        // A previous boundary of 0 means the whole prefix is one cluster; cutting there would
        // leave nothing, so the cut stays inside it.
        const qsizetype previous = graphemes.toPreviousBoundary();
        if (previous > 0) {
            end = previous;
        } else if (text.at(end).isLowSurrogate() && text.at(end - 1).isHighSurrogate()) {
            --end;  // one cluster longer than the bound: cut between its code points
        }
    }
    // U+2026 is the horizontal ellipsis, one UTF-16 unit.
    return text.left(end) + QChar(0x2026);
}

Label::Label(QWidget* parent) : Label(QString(), parent) {}

// The constructor cuts the text too, so text_ is always in its shown form.
Label::Label(const QString& text, QWidget* parent)
    : View(parent), text_(shownText(text)), font_(Fonts::systemFont(kDefaultFontSize)) {}

void Label::setText(const QString& text) {
    QString shown = shownText(text);
    // The comparison uses the cut form: a longer text whose shown form is the same changes
    // nothing.
    if (shown == text_) return;
    text_ = std::move(shown);
    laidOut_.valid = false;
    wrapped_.valid = false;
    contentSizeChanged();
}

void Label::setFont(const QFont& font) {
    if (font == font_) return;
    font_ = font;
    laidOut_.valid = false;
    wrapped_.valid = false;
    contentSizeChanged();
}

// Colour only affects painting, so no cache is dropped and no layout is asked for.
void Label::setTextColor(const QColor& color) {
    textColor_ = color;
    update();
}

void Label::setTextAlignment(Qt::Alignment alignment) {
    // Vertical bits are dropped because laidOut always adds AlignVCenter. Only laidOut_ depends on
    // alignment, since wrapped() lays out left-aligned, and the size is unchanged, so update() is
    // enough.
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    laidOut_.valid = false;
    update();
}

void Label::setNumberOfLines(int lines) {
    // Negative counts become 0.
    lines = std::max(0, lines);
    if (lines == lines_) return;
    lines_ = lines;
    laidOut_.valid = false;
    wrapped_.valid = false;
    contentSizeChanged();
}

// With a positive height the text is laid out afresh into the whole box, uncached. Otherwise the
// cached wrapping at that width answers. Empty text measures 0 by 0 without any layout.
QSizeF Label::sizeThatFits(const QSizeF& size) const {
    if (text_.isEmpty()) return {0, 0};
    if (size.height() > 0) {
        return layOutText(text_, font_, size, lines_, Qt::AlignLeft | Qt::AlignTop).size();
    }
    return wrapped(size.width(), lines_).size();
}

QSizeF Label::intrinsicContentSize() const {
    // Zero width and height take the wrapped() path and share its cache.
    return sizeThatFits(QSizeF(0, 0));
}

// Uses the same wrapping and cache as sizing, so the baseline matches the height reported for that
// width. Empty text or no lines gives 0.
double Label::firstBaseline(double width) const {
    if (text_.isEmpty()) return 0;
    const TextLines& lines = wrapped(width, lines_);
    return lines.lines.empty() ? 0 : lines.lines.front().baseline;
}

QSize Label::sizeHint() const {
    // QSizeF::toSize rounds each side to the nearest integer.
    return intrinsicContentSize().toSize();
}

int Label::heightForWidth(int width) const {
    // The cast truncates the height toward zero.
    return static_cast<int>(sizeThatFits(QSizeF(width, 0)).height());
}

// updateGeometry tells Qt layouts the hint changed, and the superview is marked so View-based
// layout runs again. Without both, a parent keeps the old size.
void Label::contentSizeChanged() {
    updateGeometry();
    if (View* parent = superview()) parent->setNeedsLayout();
    update();
}

// A single cache entry that needs an exact width match. Example: at width 200 with no bound it
// held 2 lines; a query at 200 with maxLines 3 reuses it because a bound of 3 cuts nothing. A
// query with maxLines 1 lays out again and replaces it, so the next unbounded query lays out once
// more.
const TextLines& Label::wrapped(double width, int maxLines) const {
    // Lines wrapped without a bound serve any bound they do not pass.
    const bool reusable =
        wrapped_.valid && wrapped_.width == width &&
        (wrapped_.maxLines == maxLines ||
         (wrapped_.maxLines == 0 && maxLines > 0 &&
          wrapped_.lines.lines.size() <= static_cast<std::size_t>(maxLines)));
    if (!reusable) {
        wrapped_.lines = layOutText(text_, font_, QSizeF(width, 0), maxLines, Qt::AlignLeft);
        wrapped_.width = width;
        wrapped_.maxLines = maxLines;
        wrapped_.valid = true;
    }
    return wrapped_.lines;
}

const TextLines& Label::laidOut(const QSizeF& box) const {
    // Keyed only on the box: changes to text, font, alignment or line count clear `valid` instead.
    if (laidOut_.valid && laidOut_.box == box) return laidOut_.lines;
    laidOut_.lines = layOutText(text_, font_, box, lines_, alignment_ | Qt::AlignVCenter);
    laidOut_.box = box;
    laidOut_.valid = true;
    return laidOut_.lines;
}

TextLines Label::shownLines() const {
    // Lines are in bounds coordinates and returned as a copy; empty when there is nothing draw()
    // would paint.
    if (text_.isEmpty() || bounds().isEmpty()) return {};
    return laidOut(bounds().size());
}

void Label::draw(QPainter& painter) {
    const QRectF box = bounds();
    if (text_.isEmpty() || box.isEmpty()) return;
    painter.setPen(textColor_);
    drawTextLines(painter, laidOut(box.size()));
}

TextLabel::TextLabel(QWidget* parent) : TextLabel(QString(), parent) {}

TextLabel::TextLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), font_(QLabel::font()), palette_(QLabel::palette()) {
    setTextFormat(Qt::PlainText);
}

void TextLabel::setFont(const QFont& font) {
    // font_ is set first, so the FontChange that QLabel::setFont sends finds it already current.
    font_ = font;
    QLabel::setFont(font);  // for Qt's own use of it (accessibility, size policy defaults)
    updateGeometry();
    update();
}

void TextLabel::setPalette(const QPalette& palette) {
    palette_ = palette;
    QLabel::setPalette(palette);
    update();
}

void TextLabel::setMaximumLines(int lines) {
    // Negative counts become 0, and an unchanged count does nothing.
    lines = std::max(0, lines);
    if (lines == maxLines_) return;
    maxLines_ = lines;
    updateGeometry();
    update();
}

QMarginsF TextLabel::textMargins() const {
    // The same QLabel::margin() on every side.
    return QMarginsF() + margin();
}

// The application's style never polishes it, and a style sheet set later around it paints no
// background or border under it.
bool TextLabel::event(QEvent* event) {
    // Returning true marks Polish handled without passing it to QLabel.
    if (event->type() == QEvent::Polish) return true;
    return QLabel::event(event);
}

void TextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    switch (event->type()) {
        case QEvent::StyleChange:
            // Cleared after every style change, whatever set it.
            setAttribute(Qt::WA_StyledBackground, false);
            break;
        case QEvent::FontChange:
        case QEvent::PaletteChange:
            // Where no style sheet can reach it, QWidget's font and palette are the label's own
            // (set through a QLabel pointer, or inherited from the widget it is in), as a
            // QLabel's are; where one can, only those set through TextLabel are.
            if (!underStyleSheet(*this)) {
                font_ = QLabel::font();
                palette_ = QLabel::palette();
            }
            break;
        default:
            break;
    }
}

QRectF TextLabel::textBox() const {
    // The widget rectangle less the margin on each side; all layout for painting happens in this
    // box.
    return QRectF(rect()) - textMargins();
}

void TextLabel::setMinimumScaleFactor(double factor) {
    // Held within 0.1 to 1; at 1 fittedFont always keeps the nominal font.
    factor = std::clamp(factor, 0.1, 1.0);
    if (factor == minimumScaleFactor_) return;
    minimumScaleFactor_ = factor;
    updateGeometry();
    update();
}

QFont TextLabel::fittedFont(double width) const {
    const QFont nominal = font();
    if (minimumScaleFactor_ >= 1 || width <= 0 || text().isEmpty()) return nominal;
    // One line per paragraph with an empty box gives the width of the widest unwrapped paragraph.
    const int paragraphs = int(text().count(QLatin1Char('\n'))) + 1;
    const auto lineWidth = [&](const QFont& f) {
        return layOutText(text(), f, QSizeF(), paragraphs, Qt::AlignLeft).size().width();
    };
    const double natural = lineWidth(nominal);
    if (natural <= width) return nominal;
    // Text widths follow the size nearly in proportion: start there, then step down until the
    // text fits or the least size is reached. The size is the font's own, in points or, for a
    // font sized in pixels (which has no point size), in whole pixels.
    constexpr double kPointStep = 0.25;
    const bool inPixels = nominal.pointSizeF() <= 0;
    const double step = inPixels ? 1.0 : kPointStep;
    const double size = inPixels ? nominal.pixelSize() : nominal.pointSizeF();
    // A pixel size is rounded up to a whole pixel and is at least 1. Example: 20px at factor 0.55
    // gives a least size of 11px.
    const double least = inPixels ? std::max(1.0, std::ceil(size * minimumScaleFactor_))
                                  : size * minimumScaleFactor_;
    // Example: 12pt, natural width 300, room 200, factor 0.5. The least size is 6, and the first
    // try is floor(12*200/300/0.25)*0.25 = 8pt.
    double next = std::max(least, std::floor(size * width / natural / step) * step);
    QFont fitted = nominal;
    while (true) {
        if (inPixels) {
            fitted.setPixelSize(static_cast<int>(next));
        } else {
            fitted.setPointSizeF(next);
        }
        // At the least size the font is returned even if the text is still too wide.
        if (next <= least || lineWidth(fitted) <= width) return fitted;
        next = std::max(least, next - step);
    }
}

TextLines TextLabel::linesWithin(const QSizeF& box, Qt::Alignment alignment) const {
    if (text().isEmpty()) return {};
    const QFont fitted = fittedFont(box.width());
    // Wrapping honours maxLines_; otherwise the bound is one line per paragraph.
    if (wordWrap()) return layOutText(text(), fitted, box, maxLines_, alignment);
    // A line a paragraph, each within the width when there is one.
    const int paragraphs = int(text().count(QLatin1Char('\n'))) + 1;
    return layOutText(text(), fitted, box, paragraphs, alignment);
}

double TextLabel::textHeight(double width) const {
    // A width at or below 0 gives 0 without laying anything out.
    if (width <= 0) return 0;
    return linesWithin(QSizeF(width, 0), Qt::AlignLeft).size().height();
}

QSize TextLabel::sizeHint() const {
    // The text on a line a paragraph, as wide as its widest line; a wrapping label's height is
    // that of its lines at that width, within maximumLines. A text that may shrink is measured
    // within the label's maximum width, as it is drawn there.
    const QMarginsF margins = textMargins();
    // Room is used only when the text may shrink and a maximum width is set; 0 otherwise asks for
    // the unconstrained width.
    const double room = minimumScaleFactor_ < 1 && maximumWidth() < QWIDGETSIZE_MAX
                            ? maximumWidth() - margins.left() - margins.right()
                            : 0;
    const QSizeF text = linesWithin(QSizeF(std::max(0.0, room), 0), Qt::AlignLeft).size();
    const int width = int(std::ceil(text.width() + margins.left() + margins.right()));
    // The height comes from heightForWidth at the rounded width, so the hint and heightForWidth
    // agree.
    if (wordWrap()) return {width, heightForWidth(width)};
    return {width, int(std::ceil(text.height() + margins.top() + margins.bottom()))};
}

QSize TextLabel::minimumSizeHint() const {
    // A wrapping label may be squeezed to nothing, its height coming from heightForWidth; a
    // non-wrapping one needs its full hint.
    if (!wordWrap()) return sizeHint();
    return {0, 0};
}

int TextLabel::heightForWidth(int width) const {
    const QMarginsF margins = textMargins();
    // The margins come off the width before measuring and go back on the height; ceil keeps the
    // result from falling below the text.
    return int(std::ceil(textHeight(width - margins.left() - margins.right()) + margins.top() +
                         margins.bottom()));
}

TextLines TextLabel::shownLines() const {
    const QRectF box = textBox();
    if (text().isEmpty() || box.isEmpty()) return {};
    // visualAlignment turns leading/trailing alignment into left/right for the layout direction.
    const Qt::Alignment alignment = QStyle::visualAlignment(layoutDirection(), this->alignment());
    // Every input to linesWithin is compared, so any change lays out again.
    if (!kept_ || kept_->text != text() || kept_->font != font() || kept_->box != box.size() ||
        kept_->alignment != alignment || kept_->wrap != wordWrap() ||
        kept_->maxLines != maxLines_ || kept_->minimumScaleFactor != minimumScaleFactor_) {
        kept_ =
            Kept{text(),     font(),    box.size(),          alignment,
                 wordWrap(), maxLines_, minimumScaleFactor_, linesWithin(box.size(), alignment)};
    }
    // The cache holds lines relative to the box's origin; shifting a copy leaves the cache valid.
    TextLines lines = kept_->lines;
    for (TextLine& line : lines.lines) {  // from the box's coordinates to the label's
        line.rect.translate(box.topLeft());
        line.baseline += box.top();
        for (QGlyphRun& run : line.glyphs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions) p += box.topLeft();
            // The bounding rect is read before setPositions and set back shifted by the same
            // offset as the glyphs.
            const QRectF bounds = run.boundingRect();
            run.setPositions(positions);
            run.setBoundingRect(bounds.translated(box.topLeft()));
        }
    }
    return lines;
}

void TextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Active colours when enabled, Disabled otherwise, in the label's foreground role.
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    drawTextLines(painter, shownLines());
}

namespace {
// Widest advance among '0' to '9'; this is the cell each digit takes.
double digitCell(const QFontMetricsF& metrics) {
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    }
    return widest;
}
}  // namespace

// Digits count one cell each and other characters their own advance, the same steps drawTabular
// takes. Example: with '1' 4 wide and a cell of 7, "11" measures 14.
double tabularAdvance(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    const double cell = digitCell(metrics);
    double width = 0;
    for (const QChar c : text) {
        width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
    }
    return width;
}

void drawTabular(QPainter& painter, const QPointF& origin, const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    const double cell = digitCell(metrics);
    painter.setFont(font);
    double x = origin.x();
    for (const QChar c : text) {
        const double advance = metrics.horizontalAdvance(c);
        if (c.isDigit()) {
            // A digit is centred in its cell. Example: a cell of 7 and an advance of 4 draw it 1.5
            // in, and the next character starts 7 on.
            painter.drawText(QPointF(x + (cell - advance) / 2, origin.y()), QString(c));
            x += cell;
        } else {
            painter.drawText(QPointF(x, origin.y()), QString(c));
            x += advance;
        }
    }
}

TabularFiguresLabel::TabularFiguresLabel(QWidget* parent) : TextLabel(parent) {}

QSize TabularFiguresLabel::sizeHint() const {
    // Width from the tabular advance and height from one font line, both rounded up; margins are
    // not added.
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(tabularAdvance(text(), font()))),
            static_cast<int>(std::ceil(metrics.height()))};
}

void TabularFiguresLabel::paintEvent(QPaintEvent*) {
    if (text().isEmpty()) return;
    const QFontMetricsF metrics(font());
    const QRectF box = rect();
    const double width = tabularAdvance(text(), font());
    double x = box.left();
    // Centre or right alignment shifts the start; otherwise the text starts at the left edge, and
    // it may start before it when wider than the box.
    if (alignment() & Qt::AlignHCenter) x += (box.width() - width) / 2;
    if (alignment() & Qt::AlignRight) x += box.width() - width;
    double top = box.top();
    if (alignment() & Qt::AlignVCenter) top += (box.height() - metrics.height()) / 2;
    if (alignment() & Qt::AlignBottom) top += box.height() - metrics.height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    // The baseline sits one ascent below the top of the single line box placed by the vertical
    // alignment.
    drawTabular(painter, QPointF(x, top + metrics.ascent()), text(), font());
}

}  // namespace tarsio::platform
