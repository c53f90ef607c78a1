#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tarsio::platform {

namespace {

constexpr double kDefaultFontSize = 17;

// The lines the text takes within `width` (unbounded when not positive), at most `maxLines` of
// them (0: any number); the last one ends in an ellipsis when the text was cut.
std::vector<QString> wrapText(const QString& text, const QFont& font, double width, int maxLines) {
    const QFontMetricsF metrics(font);
    const bool bounded = width > 0;
    std::vector<QString> lines;
    std::vector<int> starts;  // where each line begins in `text`
    qsizetype paragraphStart = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines.emplace_back();
            starts.push_back(static_cast<int>(paragraphStart));
            paragraphStart += 1;
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(bounded ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                   : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(bounded ? width : std::numeric_limits<double>::max() / 4);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // A wrapped line's trailing space is where it broke, not part of what shows.
            if (bounded) {
                while (!piece.isEmpty() && piece.back().isSpace()) piece.chop(1);
            }
            lines.push_back(piece);
            starts.push_back(static_cast<int>(paragraphStart + line.textStart()));
        }
        layout.endLayout();
        paragraphStart += paragraph.size() + 1;
    }
    if (maxLines > 0 && lines.size() > std::size_t(maxLines)) {
        const std::size_t last = std::size_t(maxLines) - 1;
        const QString rest = text.mid(starts[last]).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString ellipsis(QChar(0x2026));
        const double room = bounded ? width : metrics.horizontalAdvance(lines[last] + ellipsis);
        QString cut = metrics.elidedText(rest, Qt::ElideRight, room);
        if (!cut.endsWith(ellipsis)) cut = lines[last].trimmed() + ellipsis;
        lines.resize(last + 1);
        lines[last] = cut;
    }
    return lines;
}

QSizeF measure(const std::vector<QString>& lines, const QFont& font) {
    if (lines.empty()) return {0, 0};
    const QFontMetricsF metrics(font);
    double width = 0;
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    return {std::ceil(width), std::ceil(metrics.lineSpacing() * double(lines.size()))};
}

}  // namespace

std::vector<QString> wrappedLines(const QString& text, const QFont& font, double width,
                                  int maxLines) {
    return wrapText(text, font, width, std::max(0, maxLines));
}

QString shownText(const QString& text) {
    if (text.size() <= kMaxShownTextLength) return text;
    qsizetype end = kMaxShownTextLength;
    // Only the start is read: whether `end` is a boundary depends on the characters around it.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.constData(), end + 1);
    graphemes.setPosition(end);
    if (!graphemes.isAtBoundary()) {
        const qsizetype previous = graphemes.toPreviousBoundary();
        if (previous > 0) {
            end = previous;
        } else if (text.at(end).isLowSurrogate() && text.at(end - 1).isHighSurrogate()) {
            --end;  // one cluster longer than the bound: cut between its code points
        }
    }
    return text.left(end) + QChar(0x2026);
}

Label::Label(QWidget* parent) : Label(QString(), parent) {}

Label::Label(const QString& text, QWidget* parent)
    : View(parent), text_(shownText(text)), font_(Fonts::systemFont(kDefaultFontSize)) {}

void Label::setText(const QString& text) {
    QString shown = shownText(text);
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

void Label::setTextColor(const QColor& color) {
    textColor_ = color;
    update();
}

void Label::setTextAlignment(Qt::Alignment alignment) {
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    laidOut_.valid = false;
    update();
}

void Label::setNumberOfLines(int lines) {
    lines = std::max(0, lines);
    if (lines == lines_) return;
    lines_ = lines;
    laidOut_.valid = false;
    wrapped_.valid = false;
    contentSizeChanged();
}

QSizeF Label::sizeThatFits(const QSizeF& size) const {
    if (text_.isEmpty()) return {0, 0};
    return measure(wrapped(size.width(), lines_), font_);
}

QSizeF Label::intrinsicContentSize() const {
    return sizeThatFits(QSizeF(0, 0));
}

QSize Label::sizeHint() const {
    return intrinsicContentSize().toSize();
}

int Label::heightForWidth(int width) const {
    return static_cast<int>(sizeThatFits(QSizeF(width, 0)).height());
}

void Label::contentSizeChanged() {
    updateGeometry();
    if (View* parent = superview()) parent->setNeedsLayout();
    update();
}

const std::vector<QString>& Label::wrapped(double width, int maxLines) const {
    // Lines wrapped without a bound serve any bound they do not pass: a row measured for its
    // height is drawn from the same lines.
    const bool reusable =
        wrapped_.valid && wrapped_.width == width &&
        (wrapped_.maxLines == maxLines ||
         (wrapped_.maxLines == 0 && maxLines > 0 &&
          wrapped_.lines.size() <= static_cast<std::size_t>(maxLines)));
    if (!reusable) {
        wrapped_.lines = wrapText(text_, font_, width, maxLines);
        wrapped_.width = width;
        wrapped_.maxLines = maxLines;
        wrapped_.valid = true;
    }
    return wrapped_.lines;
}

const Label::LaidOut& Label::laidOut(const QSizeF& box) const {
    if (laidOut_.valid && laidOut_.box == box) return laidOut_;
    const QFontMetricsF metrics(font_);
    // As many lines as the height holds, and never more than asked.
    const int fitting = std::max(1, static_cast<int>(box.height() / metrics.lineSpacing()));
    const int allowed = lines_ == 0 ? fitting : std::min(lines_, fitting);
    const std::vector<QString>& lines = wrapped(box.width(), allowed);
    const double blockHeight = metrics.lineSpacing() * double(lines.size());
    laidOut_ = {};
    laidOut_.valid = true;
    laidOut_.box = box;
    laidOut_.firstBaseline = (box.height() - blockHeight) / 2 + metrics.ascent();
    laidOut_.lineSpacing = metrics.lineSpacing();
    for (const QString& line : lines) {
        QString shown = metrics.elidedText(line, Qt::ElideRight, box.width());
        const double advance = metrics.horizontalAdvance(shown);
        double x = 0;
        if (alignment_ & Qt::AlignHCenter) x = (box.width() - advance) / 2;
        if (alignment_ & Qt::AlignRight) x = box.width() - advance;
        laidOut_.lines.push_back({std::move(shown), x});
    }
    return laidOut_;
}

void Label::draw(QPainter& painter) {
    const QRectF box = bounds();
    if (text_.isEmpty() || box.isEmpty()) return;
    const LaidOut& laid = laidOut(box.size());
    painter.setFont(font_);
    painter.setPen(textColor_);
    double baseline = laid.firstBaseline;
    for (const auto& [text, x] : laid.lines) {
        painter.drawText(QPointF(x, baseline), text);
        baseline += laid.lineSpacing;
    }
}

namespace {
double digitCell(const QFontMetricsF& metrics) {
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    }
    return widest;
}
}  // namespace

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
            painter.drawText(QPointF(x + (cell - advance) / 2, origin.y()), QString(c));
            x += cell;
        } else {
            painter.drawText(QPointF(x, origin.y()), QString(c));
            x += advance;
        }
    }
}

TabularFiguresLabel::TabularFiguresLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

QSize TabularFiguresLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(tabularAdvance(text(), font()))),
            static_cast<int>(std::ceil(metrics.height()))};
}

void TabularFiguresLabel::paintEvent(QPaintEvent*) {
    if (text().isEmpty()) return;
    const QFontMetricsF metrics(font());
    const QRectF box = contentsRect();
    const double width = tabularAdvance(text(), font());
    double x = box.left();
    if (alignment() & Qt::AlignHCenter) x += (box.width() - width) / 2;
    if (alignment() & Qt::AlignRight) x += box.width() - width;
    double top = box.top();
    if (alignment() & Qt::AlignVCenter) top += (box.height() - metrics.height()) / 2;
    if (alignment() & Qt::AlignBottom) top += box.height() - metrics.height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    drawTabular(painter, QPointF(x, top + metrics.ascent()), text(), font());
}

}  // namespace tarsio::platform
