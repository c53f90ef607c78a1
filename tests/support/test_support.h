#pragma once

#include <QString>

class QWidget;

namespace tarsio::test {

// The folder given with --screenshots, or empty when screenshots are not wanted.
QString screenshotDir();

// Renders the widget (and its children) into DIR/<name>.png when --screenshots is given.
// Returns the path written, or an empty string.
QString saveScreenshot(QWidget* widget, const QString& name);

// The repository's root folder, fixed when the suites are configured, so that tests find the
// files they read from the source tree wherever and however the build runs.
QString sourceRoot();

}  // namespace tarsio::test
