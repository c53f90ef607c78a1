/*
 * Holds the folder that main takes from --screenshots and renders widgets into PNG files there;
 * while the folder is empty, no screenshot is taken.
 */
#include "support/test_support.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace tarsio::test {

QString& screenshotDirStorage() {
    static QString dir;
    return dir;
}

QString screenshotDir() { return screenshotDirStorage(); }

QString saveScreenshot(QWidget* widget, const QString& name) {
    const QString dir = screenshotDir();
    if (dir.isEmpty() || widget == nullptr) return {};
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    // A failed save also gives an empty string, so a caller cannot tell it apart from screenshots
    // being off.
    return widget->grab().save(path) ? path : QString();
}

QString sourceRoot() { return QStringLiteral(TARSIO_SOURCE_ROOT); }

}  // namespace tarsio::test
