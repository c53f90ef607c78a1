#pragma once

#include <tarsio/foundation/animator.h>
#include <tarsio/foundation/weak_delegate.h>
#include <tarsio/platform/table_view.h>

#include <memory>
#include <optional>

class QAbstractButton;

namespace tarsio {

class BaseTableViewCell;

// Receives a row's selection report. The cell holds its delegate weakly: a destroyed delegate
// reads as none.
class BaseTableViewCellDelegate : public virtual WeaklyReferenced {
public:
    virtual void didSelectTableViewCell(BaseTableViewCell* cell) = 0;
};

// The built-in layouts a table row is made with. The library's rows lay out their own content,
// so the style is kept for the row and changes nothing by itself.
enum class TableViewCellStyle { defaultStyle, value1, value2, subtitle };

// The base of the library's table rows: a weak delegate to which a row reports that the user
// selected it. Reuse does not clear the delegate; the table's owner sets it when it fills a row.
class BaseTableViewCell : public platform::TableViewCell {
    Q_OBJECT

public:
    // A row made in code, to be reused under `reuseIdentifier` (none: not reused).
    BaseTableViewCell(TableViewCellStyle style, std::optional<QString> reuseIdentifier,
                      QWidget* parent = nullptr);
    // A row made by an interface file: the default style, no reuse identifier.
    explicit BaseTableViewCell(QWidget* parent = nullptr);

    TableViewCellStyle style() const { return style_; }

    // None after construction and once the delegate is destroyed.
    BaseTableViewCellDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(BaseTableViewCellDelegate* delegate) { delegate_ = delegate; }

    // The shared animation switch with its animate and layout functions, for subclasses.
    Animator& animator() const { return Animator::shared(); }

    // The action a row's button is bound to: reports this row to the delegate, when there is one.
    // The sender is not used.
    void tableViewCellDidSelect(QAbstractButton* sender = nullptr);

private:
    TableViewCellStyle style_ = TableViewCellStyle::defaultStyle;
    WeakDelegate<BaseTableViewCellDelegate> delegate_;
};

}  // namespace tarsio
