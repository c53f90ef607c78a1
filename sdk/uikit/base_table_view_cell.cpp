#include "tarsio/uikit/base_table_view_cell.h"

namespace tarsio {

BaseTableViewCell::BaseTableViewCell(TableViewCellStyle style,
                                     std::optional<QString> reuseIdentifier, QWidget* parent)
    : platform::TableViewCell(std::move(reuseIdentifier).value_or(QString()), parent),
      style_(style) {}

BaseTableViewCell::BaseTableViewCell(QWidget* parent)
    : BaseTableViewCell(TableViewCellStyle::defaultStyle, std::nullopt, parent) {}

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
