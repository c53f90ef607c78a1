#include <tarsio/chat/chat_text_button.h>

#include <tarsio/platform/bundle.h>

#include "chat/chat_list.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tarsio {

namespace {
// Points between the table and the button's edges, and between the bubble and the right edge. The
// table holds a line of two lines of Thai or Burmese, which stand taller than Latin ones.
constexpr double kTableLeading = 4;
constexpr double kTableTop = 6;
constexpr double kTableBottom = 6;
// The table reaches this far into the bubble's column.
constexpr double kTableIntoStack = 4;
constexpr double kStackTrailing = 18;
constexpr double kBackgroundAlpha = 0.6;
}  // namespace

ChatTextButton::ChatTextButton(QWidget* parent)
    : RoundButton(parent), tableView_(new platform::TableView(this)) {}

ChatTextButton::~ChatTextButton() {
    if (dataSource_) dataSource_->removeObserver(this);
}

void ChatTextButton::viewDidLoad() {
    RoundButton::viewDidLoad();
    setupTableView();
    scrollToTheLastMessage(false);
    updateConfig([](Configuration& c) { c.backgroundColor.setAlphaF(kBackgroundAlpha); });
    updateConfig([](Configuration& c) {
        const platform::Image image =
            platform::Bundle::library().image(QStringLiteral("chat_button"));
        c.image = image.isNull() ? std::nullopt : std::optional<platform::Image>(image);
    });
}

void ChatTextButton::setupTableView() {
    tableView_->setDataSource(this);
    chat_detail::registerChatCell(*tableView_, kEstimatedRowHeight, true);
    tableView_->setBackgroundColor(Qt::transparent);
    // A line wrapped to two rows pushes the one before it half out of sight: that one goes
    // rather than show cut.
    tableView_->setHidesRowCutAtTop(true);
    // Touches over the lines go to the button beneath.
    tableView_->setUserInteractionEnabled(false);
    tableView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tableView_->setTableFooterView(new platform::View());
    addSubview(tableView_);
    // Which rows are drawn changes as the lines scroll.
    connect(tableView_, &platform::TableView::contentOffsetChanged, this,
            [this] { centreShownRows(); });
    setNeedsLayout();
}

void ChatTextButton::setupImageLayouts() {
    setStackPlacement([](const QRectF& bounds, const QSizeF& size) {
        return QRectF(bounds.right() - kStackTrailing - size.width(),
                      bounds.center().y() - size.height() / 2.0, size.width(), size.height());
    });
}

void ChatTextButton::layoutSubviews() {
    RoundButton::layoutSubviews();
    const QRectF box = bounds();
    const double right = stack()->frame().left() + kTableIntoStack;
    tableView_->setFrame(QRectF(kTableLeading, kTableTop, std::max(0.0, right - kTableLeading),
                                std::max(0.0, box.height() - kTableTop - kTableBottom)));
    tableView_->layoutIfNeeded();
    centreShownRows();
}

void ChatTextButton::centreShownRows() {
    QRectF shown;
    for (const platform::TableViewCell* cell : tableView_->visibleCells()) {
        if (cell->isVisibleTo(tableView_)) shown |= cell->frame();
    }
    const QRectF frame = tableView_->frame();
    // With nothing drawn, or the rows filling the table, the table keeps its place.
    double top = kTableTop;
    if (!shown.isEmpty() && shown.height() < frame.height() - 0.5) {
        top = bounds().center().y() - shown.center().y();
    }
    if (std::abs(top - frame.top()) < 0.01) return;
    platform::performWithoutAnimation(
        [&] { tableView_->setFrame(QRectF(QPointF(frame.left(), top), frame.size())); });
}

void ChatTextButton::setDataSource(std::shared_ptr<ChatDataSource> dataSource) {
    QPointer<ChatTextButton> self(this);
    // The rows a change brings are centred on the next layout, also when they do not scroll.
    chat_detail::follow(this, dataSource_, std::move(dataSource), tableView_, [self] {
        if (!self) return;
        self->setNeedsLayout();
        self->scrollToTheLastMessage(true);
    });
    setNeedsLayout();
}

void ChatTextButton::scrollToTheLastMessage(bool animated) {
    chat_detail::scrollToLastRow(
        this, pendingScroll_, kScrollDelay, [this] { return dataSource_ ? dataSource_->count() : 0; },
        [this] { return tableView_; }, animated);
}

int ChatTextButton::numberOfRows(platform::TableView& /*table*/) {
    return dataSource_ ? dataSource_->count() : 0;
}

platform::TableViewCell* ChatTextButton::cellForRow(platform::TableView& table, int row) {
    return chat_detail::chatCell(table, dataSource_.get(), row);
}

}  // namespace tarsio
