#include <tarsio/chat/chat_cell.h>

#include <tarsio/platform/fonts.h>

#include "chat/chat_style.h"

#include <algorithm>
#include <cmath>

namespace tarsio {

namespace {
// Points between the name and the line, and the name's largest share of the row.
constexpr double kNameSpacing = 4;
constexpr double kNameMaximumShare = 0.4;
// What breaks a line: a line feed, a carriage return (a carriage return before a line feed makes
// one break with it, or two around nothing, which shows the same), a vertical tab, a form feed,
// and the next-line, line and paragraph separators.
bool breaksALine(QChar c) {
    switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case 0x0B:
        case 0x0C:
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}
}  // namespace

void Ui::ChatCell::setupUi(platform::View* root) {
    nameLabel = new platform::Label(root);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    nameLabel->setTextColor(chat_style::accent());
    nameLabel->setNumberOfLines(1);
    chatLabel = new platform::Label(root);
    chatLabel->setObjectName(QStringLiteral("chatLabel"));
    applyMetrics(regular());
}

void Ui::ChatCell::applyMetrics(const Metrics& next) {
    metrics = next;
    nameLabel->setFont(platform::Fonts::font(QStringLiteral("Circular-Bold"), metrics.fontSize));
    chatLabel->setFont(platform::Fonts::font(QStringLiteral("Circular-Regular"), metrics.fontSize));
    chatLabel->setNumberOfLines(metrics.lines);
}

Ui::ChatCell::Geometry Ui::ChatCell::geometry(double width) const {
    const double inset = metrics.horizontalInset;
    const double inner = std::max(0.0, width - 2 * inset);
    const double nameWidth = std::min(nameLabel->sizeThatFits(QSizeF(0, 0)).width(),
                                      std::floor(inner * kNameMaximumShare));
    const double nameHeight = nameLabel->sizeThatFits(QSizeF(nameWidth, 0)).height();
    const double textX = inset + nameWidth + (nameWidth > 0 ? kNameSpacing : 0);
    const double textWidth = std::max(1.0, width - inset - textX);
    double textHeight = chatLabel->sizeThatFits(QSizeF(textWidth, 0)).height();
    // The name reads on one line with the text's first line: whichever of the two first lines
    // stands shorter (a Latin one beside Thai or Burmese) moves down to the other's baseline.
    const double nameBaseline = nameLabel->firstBaseline(nameWidth);
    const double textBaseline = chatLabel->firstBaseline(textWidth);
    const double top = metrics.verticalInset;
    const double nameTop = top + std::max(0.0, textBaseline - nameBaseline);
    const double textTop = top + std::max(0.0, nameBaseline - textBaseline);
    const auto rowHeight = [&] {
        return std::ceil(std::max(nameTop + nameHeight, textTop + textHeight) + top);
    };
    // Past the tallest a row may be, the whole lines the room holds (the first one always), the
    // last ending in "…". A label takes a line that passes its room by a hair, and the ellipsis
    // may stand taller than the letters it replaces: the room shrinks by what the lines passed
    // it by until the row fits, in whole points as the row's height is.
    const double bound = std::floor(tallest);
    double room = std::floor(bound - top - textTop);
    for (int tries = 0; tallest > 0 && rowHeight() > bound && tries < kMaximumLines; ++tries) {
        textHeight = chatLabel->sizeThatFits(QSizeF(textWidth, std::max(1.0, room))).height();
        room -= std::max(1.0, textHeight - room);
    }
    return {QRectF(inset, nameTop, nameWidth, nameHeight),
            QRectF(textX, textTop, textWidth, textHeight), rowHeight()};
}

void Ui::ChatCell::layout(const QRectF& bounds) const {
    const Geometry placed = geometry(bounds.width());
    nameLabel->setFrame(placed.name);
    chatLabel->setFrame(placed.text);
}

ChatCell::ChatCell(const QString& reuseIdentifier, QWidget* parent)
    : platform::TableViewCell(reuseIdentifier, parent) {
    ui_.setupUi(this);
}

bool ChatCell::isCompact() const {
    return ui_.metrics.lines == Ui::ChatCell::compact().lines;
}

void ChatCell::setCompact(bool compact) {
    ui_.applyMetrics(compact ? Ui::ChatCell::compact() : Ui::ChatCell::regular());
    setNeedsLayout();
}

void ChatCell::setTallestRow(double height) {
    const double tallest = std::max(0.0, height);
    if (tallest == ui_.tallest) return;
    ui_.tallest = tallest;
    setNeedsLayout();
}

void ChatCell::setMessage(const QString& name, const QString& text, bool /*isSelf*/) {
    const QString shownName = shownNameOf(name);
    ui_.nameLabel->setText(shownName.isEmpty() ? QString() : shownName + QLatin1Char(':'));
    ui_.chatLabel->setText(shownText(text));
    ui_.chatLabel->setTextColor(Qt::black);
    setNeedsLayout();
}

QString ChatCell::shownText(const QString& text) {
    // Each line trimmed, blank ones dropped: a run of line breaks is one. Only as many lines are
    // read as the cut below keeps: a line of a million characters is gone through once.
    QString lines;
    qsizetype start = 0;
    while (start <= text.size() && lines.size() <= kMaximumShownLength) {
        qsizetype end = start;
        while (end < text.size() && !breaksALine(text.at(end))) ++end;
        const QStringView line = QStringView(text).sliced(start, end - start).trimmed();
        if (!line.isEmpty()) {
            if (!lines.isEmpty()) lines += QLatin1Char('\n');
            lines += line;
        }
        start = end + 1;
    }
    return platform::shownText(lines);
}

std::shared_ptr<ChatMessage> ChatCell::keptLine(const QString& name, const QString& text,
                                                bool isSelf) {
    // What a row reads of a long name or line is its shown form up to the cut and whether it goes
    // on past it. A name is kept, simplified, one character past the cut, the one that decides
    // where the cut falls (when it is a space, the row drops it and the ":" it adds decides the
    // same). A line is kept as the row shows it, which the row then shows unchanged (it is cut
    // already). Short ones are kept as they came.
    constexpr qsizetype kKept = kMaximumShownLength + 1;
    QString keptName = name;
    if (name.size() > kKept) {
        keptName = name.simplified();
        if (keptName.size() > kKept) keptName.truncate(kKept);
    }
    return std::make_shared<ChatMessage>(std::move(keptName),
                                         text.size() > kKept ? shownText(text) : text, isSelf);
}

QString ChatCell::shownNameOf(const QString& name) {
    // A name reads on one line: every run of spaces and line breaks in it is one space.
    return platform::shownText(name.simplified());
}

bool ChatCell::showsSomething(const ChatMessage& message) {
    return !shownText(message.text).isEmpty();
}

QSizeF ChatCell::sizeThatFits(const QSizeF& size) const {
    return {size.width(), ui_.geometry(size.width()).height};
}

void ChatCell::prepareForReuse() {
    ui_.nameLabel->setText(QString());
    ui_.chatLabel->setText(QString());
}

void ChatCell::layoutSubviews() {
    platform::TableViewCell::layoutSubviews();
    ui_.layout(bounds());
}

}  // namespace tarsio
