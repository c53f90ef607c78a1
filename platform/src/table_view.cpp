#include <tarsio/platform/table_view.h>

#include <tarsio/platform/gestures.h>
#include <tarsio/platform/image_loader.h>
#include <tarsio/platform/view_controller.h>

#include <QDebug>
#include <QLayout>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tarsio::platform {

namespace {
// Points scrolled per wheel notch.
constexpr double kWheelStep = 48.0;
}  // namespace

Q_LOGGING_CATEGORY(lcTable, "tarsio.platform.table", QtWarningMsg)

TableViewCell::TableViewCell(QString reuseIdentifier, QWidget* parent)
    : View(parent), reuseIdentifier_(std::move(reuseIdentifier)) {}

QSizeF TableViewCell::sizeThatFits(const QSizeF& size) const {
    if (QLayout* l = layout()) {
        // A reused cell's nested layouts still hold the heights of the row it showed before
        // (a hidden label's new text does not reach them), so they are measured afresh.
        for (QLayout* nested : findChildren<QLayout*>()) nested->invalidate();
        l->invalidate();
        const int width = int(std::lround(size.width()));
        const int height =
            l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height();
        return {size.width(), double(std::max(0, height))};
    }
    const QSizeF fitted = View::sizeThatFits(size);
    if (fitted.height() > 0) return fitted;
    const QSize hint = sizeHint();
    return {size.width(), hint.isValid() ? double(std::max(0, hint.height())) : 0.0};
}

TableView::TableView(QWidget* parent) : View(parent) {
    offset_.setOnPresentedChanged([this] {
        layoutRows();
        Q_EMIT contentOffsetChanged(offset_.presented());
        if (auto* d = delegate()) d->didScroll(*this);
    });
    pan_ = new PanGestureRecognizer(
        [this](GestureRecognizer& r) { dragged(static_cast<PanGestureRecognizer&>(r)); });
    addGestureRecognizer(pan_);
}

void TableView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    pan_->setEnabled(enabled);
}

void TableView::removeAllAnimations() {
    View::removeAllAnimations();
    offset_.removeAnimation();
}

void TableView::setHidesRowCutAtTop(bool hides) {
    if (hides == hidesRowCutAtTop_) return;
    hidesRowCutAtTop_ = hides;
    layoutRows();
}

void TableView::dragged(PanGestureRecognizer& pan) {
    const bool wasDragging = dragging_;
    dragging_ = pan.state() == GestureState::began || pan.state() == GestureState::changed;
    // The row under the top edge shows while the finger moves the list, and goes when it lets go.
    if (hidesRowCutAtTop_ && wasDragging != dragging_) layoutRows();
    switch (pan.state()) {
        case GestureState::began:
            draggedSincePress_ = true;
            stopScrolling();  // a drag catches a running scroll where it is
            dragStartOffset_ = offset_.value();
            break;
        case GestureState::changed:
            setContentOffset(dragStartOffset_ - QPointF(0, pan.translation().y()), false);
            break;
        case GestureState::ended: {
            const double velocity = -pan.velocity().y();  // the content moves against the finger
            if (std::abs(velocity) < minimumFlingVelocity) break;
            const QPointF from = offset_.value();
            const QPointF target = clamped(from + QPointF(0, velocity * flingDistancePerVelocity));
            const double distance = std::abs(target.y() - from.y());
            if (distance < 1) break;
            // An ease-out curve starts at about 1.7 times its mean speed: the list leaves the
            // finger at the finger's speed and slows to a stop (sooner at an end of the list).
            const double duration = std::clamp(1.7 * distance / std::abs(velocity), 0.1, 2.0);
            animate(duration, 0,
                    AnimationOption::curveEaseOut | AnimationOption::allowUserInteraction,
                    [&] { offset_.set(target); });
            break;
        }
        default:
            break;
    }
}

bool TableView::stopScrolling() {
    if (!offset_.isAnimating()) return false;
    const QPointF here = offset_.presented();
    offset_.removeAnimation();
    performWithoutAnimation([&] { offset_.set(here); });
    return true;
}

TableView::~TableView() {
    // Children go with the widget; the offset's animation must not lay out a dying table.
    offset_.setOnPresentedChanged({});
}

void TableView::setDataSource(TableViewDataSource* dataSource) {
    dataSource_ = dataSource;
    auto* object = dynamic_cast<QObject*>(dataSource);
    dataSourceIsObject_ = object != nullptr;
    dataSourceGuard_ = object;
}

TableViewDataSource* TableView::dataSource() const {
    if (dataSourceIsObject_ && dataSourceGuard_.isNull()) return nullptr;
    return dataSource_;
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    delegate_ = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    delegateIsObject_ = object != nullptr;
    delegateGuard_ = object;
}

TableViewDelegate* TableView::delegate() const {
    if (delegateIsObject_ && delegateGuard_.isNull()) return nullptr;
    return delegate_;
}

void TableView::registerCell(const QString& identifier, CellFactory factory) {
    if (factory) {
        factories_.insert(identifier, std::move(factory));
    } else {
        factories_.remove(identifier);
    }
}

TableViewCell* TableView::dequeueReusableCell(const QString& identifier) {
    auto& waiting = pool_[identifier];
    while (!waiting.isEmpty()) {
        QPointer<TableViewCell> cell = waiting.takeLast();
        if (cell.isNull()) continue;
        // Pictures still loading for the row it showed must not land in the row it shows next.
        ImageLoader::shared().cancelWithin(cell);
        cell->prepareForReuse();
        return cell;
    }
    const auto factory = factories_.constFind(identifier);
    if (factory == factories_.constEnd()) return nullptr;
    TableViewCell* cell = (*factory)(identifier);
    if (cell == nullptr) return nullptr;
    if (cell->reuseIdentifier_.isEmpty()) cell->reuseIdentifier_ = identifier;
    cell->hide();
    addSubview(cell);
    cell->hide();
    return cell;
}

int TableView::reusableCellCount(const QString& identifier) const {
    const auto it = pool_.constFind(identifier);
    if (it == pool_.constEnd()) return 0;
    return static_cast<int>(
        std::count_if(it->begin(), it->end(), [](const auto& c) { return !c.isNull(); }));
}

void TableView::setRowHeight(double height) {
    rowHeight_ = height < 0 ? automaticDimension : height;
    reloadData();
}

void TableView::setEstimatedRowHeight(double height) {
    estimatedRowHeight_ = std::max(0.0, height);
    reloadData();
}

void TableView::setTableFooterView(QWidget* footer) {
    if (footer_ == footer) return;
    if (footer_) footer_->deleteLater();
    footer_ = footer;
    if (footer != nullptr) {
        footer->setParent(this);
        footer->show();
    }
    layoutRows();
}

double TableView::heightOfRow(int row) const {
    if (auto* d = const_cast<TableView*>(this)->delegate()) {
        if (auto h = d->heightForRow(*const_cast<TableView*>(this), row)) return std::max(0.0, *h);
    }
    return rowHeight_;
}

void TableView::rebuildHeights() {
    auto* ds = dataSource();
    const int count = ds != nullptr ? std::max(0, ds->numberOfRows(*this)) : 0;
    rows_.assign(std::size_t(count), Row{});
    for (int r = 0; r < count; ++r) rows_[std::size_t(r)] = initialRow(r);
    // Rows are measured from now on at this width; only another width measures them again.
    measuredWidth_ = bounds().width();
    recomputeOffsets();
}

TableView::Row TableView::initialRow(int row) const {
    const double h = heightOfRow(row);
    const double estimate = estimatedRowHeight_ > 0 ? estimatedRowHeight_ : defaultRowHeight;
    return h >= 0 ? Row{h, true} : Row{estimate, false};
}

void TableView::recomputeOffsets(std::size_t from) {
    // The top of row `from` depends only on the rows before it, which have not changed; the tops
    // after it are worked out again when they are next read.
    tops_.resize(rows_.size() + 1);
    tops_[0] = 0;
    validTops_ = std::clamp(std::min(validTops_, from + 1), std::size_t(1), tops_.size());
}

double TableView::top(std::size_t row) const {
    if (row >= validTops_) {
        for (std::size_t i = validTops_; i <= row; ++i) tops_[i] = tops_[i - 1] + rows_[i - 1].height;
        offsetsWorkedOut_ += row + 1 - validTops_;
        validTops_ = row + 1;
    }
    return tops_[row];
}

double TableView::rowsHeight() const {
    return tops_.empty() ? 0 : top(rows_.size());
}

int TableView::firstRowBelow(double y) const {
    rowsHeight();  // every top worked out
    const auto first = std::upper_bound(tops_.begin(), tops_.end() - 1, std::max(0.0, y));
    return std::max(0, int(std::distance(tops_.begin(), first)) - 1);
}

QSizeF TableView::contentSize() const {
    const double footerHeight = footer_ ? footer_->height() : 0;
    return {bounds().width(), rowsHeight() + footerHeight};
}

double TableView::maximumOffsetY() const {
    return std::max(minimumOffsetY(), contentSize().height() + inset_.bottom - viewportHeight());
}

QPointF TableView::clamped(QPointF offset) const {
    offset.setX(0);
    offset.setY(std::clamp(offset.y(), minimumOffsetY(), maximumOffsetY()));
    return offset;
}

void TableView::setContentOffset(const QPointF& offset, bool animated) {
    const QPointF target = clamped(offset);
    if (animated && target != offset_.presented()) {
        animate(scrollAnimationDuration, 0, AnimationOption::curveEaseInOut,
                [&] { offset_.set(target); });
    } else {
        performWithoutAnimation([&] { offset_.set(target); });
    }
}

void TableView::setContentInset(const EdgeInsets& inset) {
    inset_ = inset;
    setContentOffset(offset_.value(), false);
    layoutRows();
}

void TableView::reloadData() {
    for (auto& [row, cell] : visible_) {
        if (cell) enqueue(cell);
    }
    visible_.clear();
    rebuildHeights();
    const QPointF kept = clamped(offset_.value());
    if (kept != offset_.value()) setContentOffset(kept, false);
    layoutRows();
}

void TableView::insertRows(int first, int count) {
    auto* ds = dataSource();
    const int before = numberOfRows();
    const int now = ds != nullptr ? std::max(0, ds->numberOfRows(*this)) : 0;
    if (count <= 0 || first < 0 || first > before || now != before + count) {
        reloadData();
        return;
    }
    // Cells in sight from `first` on now stand for other rows: the layout asks for them again.
    for (auto it = visible_.lower_bound(first); it != visible_.end(); it = visible_.erase(it)) {
        if (it->second) enqueue(it->second);
    }
    std::vector<Row> added(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) added[std::size_t(i)] = initialRow(first + i);
    rows_.insert(rows_.begin() + first, added.begin(), added.end());
    recomputeOffsets(std::size_t(first));
    const QPointF kept = clamped(offset_.value());
    if (kept != offset_.value()) setContentOffset(kept, false);
    layoutRows();
}

void TableView::deleteRows(int first, int count) {
    auto* ds = dataSource();
    const int before = numberOfRows();
    const int now = ds != nullptr ? std::max(0, ds->numberOfRows(*this)) : 0;
    if (count <= 0 || first < 0 || first + count > before || now != before - count) {
        reloadData();
        return;
    }
    stopScrolling();
    // The cells of deleted rows go to the pool; those after them keep their content under the
    // rows' new numbers.
    std::map<int, QPointer<TableViewCell>> kept;
    for (auto& [row, cell] : visible_) {
        if (!cell) continue;
        if (row < first) {
            kept.emplace(row, cell);
        } else if (row < first + count) {
            enqueue(cell);
        } else {
            cell->row_ = row - count;
            kept.emplace(row - count, cell);
        }
    }
    visible_.swap(kept);
    const double from = top(std::size_t(first));
    const double to = top(std::size_t(first + count));
    rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
    recomputeOffsets(std::size_t(first));
    double y = offset_.value().y();
    if (y >= to) {
        y -= to - from;
    } else if (y > from) {
        y = from;
    }
    performWithoutAnimation([&] { offset_.set(clamped(QPointF(0, y))); });
    layoutRows();
}

QList<int> TableView::visibleRows() const {
    QList<int> rows;
    for (const auto& [row, cell] : visible_) {
        if (cell) rows << row;
    }
    return rows;
}

QList<TableViewCell*> TableView::visibleCells() const {
    QList<TableViewCell*> cells;
    for (const auto& [row, cell] : visible_) {
        if (cell) cells << cell.data();
    }
    return cells;
}

TableViewCell* TableView::cellForRow(int row) const {
    const auto it = visible_.find(row);
    return it == visible_.end() ? nullptr : it->second.data();
}

QRectF TableView::rectForRow(int row) const {
    if (row < 0 || row >= numberOfRows()) return {};
    return {0, top(std::size_t(row)), bounds().width(), rows_[std::size_t(row)].height};
}

int TableView::rowAt(const QPointF& point) const {
    if (point.x() < 0 || point.x() >= bounds().width()) return -1;
    const double y = point.y() + offset_.presented().y();
    if (rows_.empty() || y < 0 || y >= rowsHeight()) return -1;
    return firstRowBelow(y);
}

void TableView::enqueue(TableViewCell* cell) {
    cell->hide();
    cell->row_ = -1;
    if (cell->reuseIdentifier_.isEmpty()) {
        // Without an identifier nothing can hand it out again.
        cell->deleteLater();
        return;
    }
    auto& waiting = pool_[cell->reuseIdentifier_];
    if (!waiting.contains(cell)) waiting.append(cell);
}

TableViewCell* TableView::obtainCell(int row) {
    if (auto* cell = cellForRow(row)) return cell;
    TableViewCell* cell = nullptr;
    if (auto* ds = dataSource()) cell = ds->cellForRow(*this, row);
    if (cell == nullptr) {
        qCWarning(lcTable) << "TableView: the data source gave no cell for row" << row;
        cell = new TableViewCell;
    }
    // The same cell handed out for a second row leaves the first.
    for (auto it = visible_.begin(); it != visible_.end(); ++it) {
        if (it->second == cell) {
            visible_.erase(it);
            break;
        }
    }
    for (auto& waiting : pool_) waiting.removeAll(cell);
    if (cell->parentWidget() != this) addSubview(cell);
    cell->row_ = row;
    visible_[row] = cell;
    return cell;
}

bool TableView::measure(int row, TableViewCell* cell) {
    auto& r = rows_[std::size_t(row)];
    if (r.measured) return false;
    double h =
        std::max(0.0, cell->sizeThatFits(QSizeF(bounds().width(), QWIDGETSIZE_MAX)).height());
    if (h <= 0) {
        // A row of height 0 would never show; the estimate is the better guess.
        h = r.height;
        if (!warnedZeroHeight_) {
            warnedZeroHeight_ = true;
            qCWarning(lcTable).nospace()
                << "TableView: a self-sizing row (" << row << ", cell \"" << cell->reuseIdentifier()
                << "\") measures 0 points high; it keeps the estimated height " << h
                << ". Give the cell a Qt layout or a sizeThatFits of its own.";
        }
    }
    r.measured = true;
    if (h == r.height) return false;
    r.height = h;
    return true;
}

void TableView::measureRow(int row) {
    if (row < 0 || row >= numberOfRows() || rows_[std::size_t(row)].measured) return;
    if (auto* cell = cellForRow(row)) {
        if (measure(row, cell)) recomputeOffsets(std::size_t(row));
        return;
    }
    auto* ds = dataSource();
    TableViewCell* cell = ds != nullptr ? ds->cellForRow(*this, row) : nullptr;
    if (cell == nullptr) return;
    if (cell->parentWidget() != this) addSubview(cell);
    if (measure(row, cell)) recomputeOffsets(std::size_t(row));
    // Measured only: back to the pool, unless it is on screen for another row.
    bool shown = false;
    for (const auto& [r, c] : visible_) shown = shown || c == cell;
    if (!shown) enqueue(cell);
}

void TableView::layoutRows() {
    if (layingOut_) return;
    layingOut_ = true;
    performWithoutAnimation([&] {
        const double width = bounds().width();
        const double top = offset_.presented().y();
        const double bottom = top + viewportHeight();
        std::map<int, QPointer<TableViewCell>> previous;
        previous.swap(visible_);
        // Keep the cells of rows that stay in sight.
        auto keep = [&](int row) -> TableViewCell* {
            auto it = previous.find(row);
            if (it == previous.end() || it->second.isNull()) return nullptr;
            TableViewCell* cell = it->second;
            previous.erase(it);
            visible_[row] = cell;
            return cell;
        };
        // Cells of rows that have left the sight go to the pool first, so the rows coming in
        // reuse them.
        for (auto it = previous.begin(); it != previous.end();) {
            const int row = it->first;
            const bool inSight = row < numberOfRows() && viewportHeight() > 0 &&
                                 this->top(std::size_t(row)) < bottom &&
                                 this->top(std::size_t(row)) + rows_[std::size_t(row)].height > top;
            if (inSight || it->second.isNull()) {
                ++it;
                continue;
            }
            enqueue(it->second);
            it = previous.erase(it);
        }
        if (!rows_.empty() && viewportHeight() > 0) {
            int row = firstRowBelow(top);
            for (; row < numberOfRows() && this->top(std::size_t(row)) < bottom; ++row) {
                TableViewCell* cell = keep(row);
                const bool fresh = cell == nullptr;
                if (fresh) cell = obtainCell(row);
                if (measure(row, cell)) recomputeOffsets(std::size_t(row));
                const double h = rows_[std::size_t(row)].height;
                const double rowTop = this->top(std::size_t(row));
                if (rowTop + h <= top || h <= 0) {
                    // Measured smaller than estimated: this row is not in sight after all.
                    visible_.erase(row);
                    enqueue(cell);
                    continue;
                }
                cell->setFrame(QRectF(0, rowTop - top, width, h));
                if (fresh) {
                    if (auto* d = delegate()) d->willDisplayCell(*this, *cell, row);
                }
                // A row taller than the sight is drawn wherever it stands: hidden, it would leave
                // the whole list blank (its end need not reach the bottom edge: a footer, or a
                // list grown since it scrolled, may show under it).
                const bool cutAtTop = hidesRowCutAtTop_ && !dragging_ && rowTop < top - 0.5 &&
                                      rowTop + h < bottom - 0.5 && h < bottom - top - 0.5;
                cell->setVisible(!cutAtTop);
            }
        }
        for (auto& [row, cell] : previous) {
            if (cell) enqueue(cell);
        }
        if (footer_) {
            footer_->setGeometry(
                QRectF(0, rowsHeight() - top, width, footer_->height())
                    .toRect());
            footer_->raise();
        }
    });
    layingOut_ = false;
}

void TableView::layoutSubviews() {
    View::layoutSubviews();
    // Measured heights hold for one width: a new width measures the rows again.
    const double width = bounds().width();
    if (rowHeight_ < 0 && std::abs(width - measuredWidth_) > 0.5) {
        for (auto& [row, cell] : visible_) {
            if (cell) enqueue(cell);
        }
        visible_.clear();
        rebuildHeights();
    }
    measuredWidth_ = width;
    const QPointF kept = clamped(offset_.value());
    if (kept != offset_.value()) setContentOffset(kept, false);
    layoutRows();
}

double TableView::targetOffsetFor(int row, TableScrollPosition position) const {
    const double rowTop = top(std::size_t(row));
    const double rowBottom = rowTop + rows_[std::size_t(row)].height;
    const double visibleTop = inset_.top;
    const double visibleHeight = viewportHeight() - inset_.top - inset_.bottom;
    const double current = offset_.value().y();
    double y = current;
    switch (position) {
        case TableScrollPosition::top:
            y = rowTop - visibleTop;
            break;
        case TableScrollPosition::middle:
            y = (rowTop + rowBottom) / 2 - visibleTop - visibleHeight / 2;
            break;
        case TableScrollPosition::bottom:
            y = rowBottom - visibleTop - visibleHeight;
            break;
        case TableScrollPosition::none:
            if (rowTop < current + visibleTop) {
                y = rowTop - visibleTop;
            } else if (rowBottom > current + visibleTop + visibleHeight) {
                y = rowBottom - visibleTop - visibleHeight;
            }
            break;
    }
    return std::clamp(y, minimumOffsetY(), maximumOffsetY());
}

void TableView::scrollToRow(int row, TableScrollPosition position, bool animated) {
    if (row < 0 || row >= numberOfRows()) {
        qCWarning(lcTable) << "TableView: no row" << row << "to scroll to; the table has"
                           << numberOfRows();
        return;
    }
    // Rows with estimated heights are measured around the target until the target holds still.
    // An animated scroll shows every row on its way, and a row measured then would move the
    // target row away from where it was aimed: those rows are measured first too.
    double target = targetOffsetFor(row, position);
    const double start = offset_.presented().y();
    for (int pass = 0; pass < 8; ++pass) {
        measureRow(row);
        const double aimed = targetOffsetFor(row, position);
        const double top = animated ? std::min(aimed, start) : aimed;
        const double bottom = (animated ? std::max(aimed, start) : aimed) + viewportHeight();
        for (int r = firstRowBelow(top); r < numberOfRows() && this->top(std::size_t(r)) < bottom;
             ++r) {
            measureRow(r);
        }
        const double next = targetOffsetFor(row, position);
        const bool settled = std::abs(next - target) < 0.5;
        target = next;
        if (settled) break;
    }
    setContentOffset(QPointF(0, target), animated);
}

bool TableView::canInteract() const {
    return isUserInteractionEnabled() && isEnabled();
}

void TableView::wheelEvent(QWheelEvent* event) {
    if (!canInteract() || !scrollEnabled_) {
        event->ignore();
        return;
    }
    const double dy = !event->pixelDelta().isNull() ? event->pixelDelta().y()
                                                    : event->angleDelta().y() / 120.0 * kWheelStep;
    const QPointF before = offset_.value();
    setContentOffset(before - QPointF(0, dy), false);
    event->setAccepted(offset_.value() != before);
}

void TableView::mousePressEvent(QMouseEvent* event) {
    if (!canInteract() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    // A touch on a moving list stops it, and selects nothing.
    draggedSincePress_ = stopScrolling();
    event->accept();
}

void TableView::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) {
        event->ignore();
        return;
    }
    pressed_ = false;
    event->accept();
    if (draggedSincePress_ || !allowsSelection_ || !canInteract()) return;
    const int row = rowAt(event->position());
    if (row >= 0) {
        if (auto* d = delegate()) d->didSelectRow(*this, row);
    }
}

}  // namespace tarsio::platform
