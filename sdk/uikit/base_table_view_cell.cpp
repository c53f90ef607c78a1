#include "tarsio/uikit/base_table_view_cell.h"

namespace tarsio {

BaseTableViewCell::BaseTableViewCell(QString reuseIdentifier, QWidget* parent)
    : platform::TableViewCell(std::move(reuseIdentifier), parent) {}

BaseTableViewCellDelegate* BaseTableViewCell::delegate() const {
    return delegateAlive_.expired() ? nullptr : delegate_;
}

void BaseTableViewCell::setDelegate(BaseTableViewCellDelegate* delegate) {
    delegate_ = delegate;
    delegateAlive_ = delegate != nullptr ? delegate->alive_ : std::weak_ptr<char>();
}

void BaseTableViewCell::tableViewCellDidSelect(QAbstractButton* sender) {
    Q_UNUSED(sender);
    if (auto* receiver = delegate()) receiver->didSelectTableViewCell(this);
}

}  // namespace tarsio
