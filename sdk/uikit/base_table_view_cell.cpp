/*
 * BaseTableViewCell keeps a cell style and, when selected, tells its delegate if one is set; a
 * missing reuse identifier becomes an empty string.
 */
#include "tarsio/uikit/base_table_view_cell.h"

namespace tarsio {

BaseTableViewCell::BaseTableViewCell(TableViewCellStyle style,
                                     std::optional<QString> reuseIdentifier, QWidget* parent)
    : platform::TableViewCell(std::move(reuseIdentifier).value_or(QString()), parent),
      style_(style) {}

BaseTableViewCell::BaseTableViewCell(QWidget* parent)
    : BaseTableViewCell(TableViewCellStyle::defaultStyle, std::nullopt, parent) {}

void BaseTableViewCell::tableViewCellDidSelect(QAbstractButton* sender) {
    Q_UNUSED(sender);
    if (auto* receiver = delegate()) receiver->didSelectTableViewCell(this);
}

}  // namespace tarsio
