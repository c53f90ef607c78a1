#pragma once

#include <tarsio/platform/animation.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/view.h>

#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tarsio::platform {

class PanGestureRecognizer;
class TableView;

// A row of a TableView. Rows are reused: when one scrolls out of sight it waits in its table's
// pool under its reuse identifier, and `dequeueReusableCell` hands it out again for another row,
// after `prepareForReuse()`. A subclass resets there whatever a row must not carry over; pictures
// still loading into the cell through ImageLoader::shared() are cancelled before that.
class TableViewCell : public View {
    Q_OBJECT
public:
    explicit TableViewCell(QString reuseIdentifier = {}, QWidget* parent = nullptr);

    QString reuseIdentifier() const { return reuseIdentifier_; }
    // The row it shows now, or -1 while it waits for reuse.
    int row() const { return row_; }

    // Called before the cell is handed out again.
    virtual void prepareForReuse() {}

    // With a Qt layout: the layout's height for `size.width()`; otherwise View's answer.
    QSizeF sizeThatFits(const QSizeF& size) const override;

private:
    friend class TableView;
    QString reuseIdentifier_;
    int row_ = -1;
};

// Where scrollToRow puts the row: at the top, middle or bottom of the visible area, or (none)
// the least scrolling that brings it fully into view.
enum class TableScrollPosition { none, top, middle, bottom };

// What fills the table. The table does not own it. When it is also a QObject, the table stops
// asking it once it is destroyed.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRows(TableView& table) = 0;
    // A cell for the row, normally from table.dequeueReusableCell(identifier).
    virtual TableViewCell* cellForRow(TableView& table, int row) = 0;
};

// Optional behaviour. The same ownership rule as for the data source applies.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // A fixed height for the row; nothing uses the table's rowHeight.
    virtual std::optional<double> heightForRow(TableView& /*table*/, int /*row*/) {
        return std::nullopt;
    }
    virtual void willDisplayCell(TableView& /*table*/, TableViewCell& /*cell*/, int /*row*/) {}
    virtual void didSelectRow(TableView& /*table*/, int /*row*/) {}
    virtual void didScroll(TableView& /*table*/) {}
};

// A single-section list of rows as views, built for long lists: only the rows in sight exist as
// cells, and cells are reused per identifier.
//
// Heights. A row's height comes from the delegate, else the table's rowHeight; with rowHeight set
// to `automaticDimension` it is measured from the cell (sizeThatFits at the table's width) when
// the row first comes into sight, and until then `estimatedRowHeight` stands for it. A cell that
// measures 0 (typically one with neither a Qt layout nor a sizeThatFits of its own) keeps the
// estimate instead, and the table says so once, under the log category "tarsio.platform.table".
//
// Scrolling. contentOffset is the point of the content shown at the table's top edge; contentInset
// adds room around the content. The wheel scrolls the table while user interaction is on, and so
// does a drag, through panGestureRecognizer(): a pan recognizer on the table that takes part in the
// arbitration of gestures.h like any other. A drag that begins on a row's content (a button in a
// row) scrolls too, and cancels that touch in the row; another recognizer may hold the scrolling
// back (shouldBeRequiredToFailBy) or share the drag with it (shouldRecognizeSimultaneously). A
// press released without a drag selects the row under it. Animated scrolling (scrollToRow,
// setContentOffset) is an animation of the content offset, so it runs on the scheduler's clock;
// a drag ends it. The footer view follows the last row at its own height.
class TableView : public View {
    Q_OBJECT
public:
    static constexpr double automaticDimension = -1;
    static constexpr double defaultRowHeight = 44;
    static constexpr double scrollAnimationDuration = 0.3;
    // A drag let go faster than this (points per second) flings the list on, which slows to a
    // stop over about half a second of the release speed's worth of distance, as a phone's does.
    static constexpr double minimumFlingVelocity = 50;
    static constexpr double flingDistancePerVelocity = 0.5;

    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    void setDataSource(TableViewDataSource* dataSource);
    TableViewDataSource* dataSource() const;
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* delegate() const;

    // Reuse. A registered factory makes a new cell when the pool for its identifier is empty.
    using CellFactory = std::function<TableViewCell*(const QString& identifier)>;
    void registerCell(const QString& identifier, CellFactory factory);
    template <class Cell>
    void registerCellClass(const QString& identifier) {
        registerCell(identifier, [](const QString& id) { return new Cell(id); });
    }
    // A waiting cell of that identifier (after prepareForReuse), else a new one from the
    // registered factory, else null.
    TableViewCell* dequeueReusableCell(const QString& identifier);

    // Asks the data source again for the number of rows and the cells in sight; the offset stays
    // (clamped to the new content).
    void reloadData();
    // Tells the table that the data source gained `count` rows at `first`: the rows before keep
    // their heights (measured ones stay measured) and only the offsets from `first` on are worked
    // out again, so adding lines to a long list costs as much as adding them to a short one. A
    // data source whose count is not the table's plus `count` is reloaded instead.
    void insertRows(int first, int count);
    // Tells the table that the data source lost `count` rows at `first`: the other rows keep their
    // heights, and rows taken from above the top edge move the offset with them, so what is in
    // sight stays in place. A data source whose count is not the table's less `count` is reloaded
    // instead. A running scroll stops where it is.
    void deleteRows(int first, int count);
    int numberOfRows() const { return static_cast<int>(rows_.size()); }

    // Rows with a cell in sight, in order.
    QList<int> visibleRows() const;
    QList<TableViewCell*> visibleCells() const;
    // The row's cell while it is in sight.
    TableViewCell* cellForRow(int row) const;
    // The row shown at `point` (table coordinates), or -1.
    int rowAt(const QPointF& point) const;
    // The row's rectangle in content coordinates (empty for a row out of range).
    QRectF rectForRow(int row) const;

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(double height);

    // Placed after the last row, as wide as the table, at its own height. The table owns it.
    void setTableFooterView(QWidget* footer);
    QWidget* tableFooterView() const { return footer_; }

    QSizeF contentSize() const;
    QPointF contentOffset() const { return offset_.value(); }
    QPointF presentedContentOffset() const { return offset_.presented(); }
    void setContentOffset(const QPointF& offset, bool animated = false);
    EdgeInsets contentInset() const { return inset_; }
    void setContentInset(const EdgeInsets& inset);

    void scrollToRow(int row, TableScrollPosition position, bool animated);

    bool isScrollEnabled() const { return scrollEnabled_; }
    // Off, neither drags nor the wheel scroll the table (its pan recognizer is turned off).
    void setScrollEnabled(bool enabled);
    // The recognizer of drags that scroll the table; owned by the table.
    PanGestureRecognizer* panGestureRecognizer() const { return pan_; }

    // On, a row cut through by the top edge is left undrawn while no finger drags the list, so the
    // list seems to start on a whole row wherever it comes to rest or scrolls to by itself; a row
    // taller than the sight is always drawn. Off by default.
    bool hidesRowCutAtTop() const { return hidesRowCutAtTop_; }
    void setHidesRowCutAtTop(bool hides);

    // Ends the animated scrolling too.
    void removeAllAnimations() override;
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }

    // Waiting cells per identifier (for tests and diagnostics).
    int reusableCellCount(const QString& identifier) const;
    // Row tops worked out since the table was made (for tests and diagnostics): a change of
    // heights leaves the tops after it to be worked out when next read, once for all the rows
    // measured in one layout or scroll.
    std::size_t rowOffsetsWorkedOut() const { return offsetsWorkedOut_; }

Q_SIGNALS:
    void contentOffsetChanged(QPointF offset);

protected:
    void layoutSubviews() override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Row {
        double height = 0;
        bool measured = false;  // false: an estimate stands for it
    };

    void rebuildHeights();
    Row initialRow(int row) const;
    // Marks the tops after row `from` as changed; the ones up to it stand.
    void recomputeOffsets(std::size_t from = 0);
    // The top of a row (rows_.size(): the rows' total height), worked out on the way when stale.
    double top(std::size_t row) const;
    double rowsHeight() const;
    // The row whose extent holds `y` (the first when above, the last when below).
    int firstRowBelow(double y) const;
    double heightOfRow(int row) const;
    double viewportHeight() const { return bounds().height(); }
    double maximumOffsetY() const;
    double minimumOffsetY() const { return -inset_.top; }
    QPointF clamped(QPointF offset) const;
    void layoutRows();
    void enqueue(TableViewCell* cell);
    TableViewCell* obtainCell(int row);
    bool measure(int row, TableViewCell* cell);
    void dragged(PanGestureRecognizer& pan);
    // Stops a running scroll where it shows now; true when one ran.
    bool stopScrolling();
    void measureRow(int row);
    double targetOffsetFor(int row, TableScrollPosition position) const;
    bool canInteract() const;

    QPointer<QObject> dataSourceGuard_;
    TableViewDataSource* dataSource_ = nullptr;
    bool dataSourceIsObject_ = false;
    QPointer<QObject> delegateGuard_;
    TableViewDelegate* delegate_ = nullptr;
    bool delegateIsObject_ = false;

    QHash<QString, CellFactory> factories_;
    QHash<QString, QList<QPointer<TableViewCell>>> pool_;
    std::map<int, QPointer<TableViewCell>> visible_;

    std::vector<Row> rows_;
    // rows_.size() + 1 entries: top of each row, then the total; the first validTops_ are current.
    mutable std::vector<double> tops_;
    mutable std::size_t validTops_ = 1;
    mutable std::size_t offsetsWorkedOut_ = 0;
    double rowHeight_ = defaultRowHeight;
    double estimatedRowHeight_ = 0;
    QPointer<QWidget> footer_;

    AnimatableProperty<QPointF> offset_;
    EdgeInsets inset_;
    bool scrollEnabled_ = true;
    bool allowsSelection_ = true;
    bool layingOut_ = false;
    bool hidesRowCutAtTop_ = false;
    bool dragging_ = false;  // a finger is dragging the list
    double measuredWidth_ = -1;

    PanGestureRecognizer* pan_ = nullptr;
    QPointF dragStartOffset_;
    bool pressed_ = false;
    bool draggedSincePress_ = false;
    bool warnedZeroHeight_ = false;
};

}  // namespace tarsio::platform
