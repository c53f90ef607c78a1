/*
 * Reports a factory slot that the wiring left empty. `description` names the slot, and `logOnce`
 * warns under the vouchers category once for each slot name.
 */
#include <tarsio/catalog/missing_dependency.h>

#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcVouchers, "tarsio.vouchers", QtWarningMsg)

namespace tarsio {

QString MissingDependency::description() const {
    return QStringLiteral("%1 is not set: the library's wiring has not run").arg(slot);
}

void MissingDependency::logOnce() const {
    static QSet<QString> logged;
    if (logged.contains(slot)) return;
    logged.insert(slot);
    qCWarning(lcVouchers).noquote() << description();
}

}  // namespace tarsio
