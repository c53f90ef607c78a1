#pragma once

#include <QString>

class QWidget;

namespace tarsio::test {

// The longest a test waits on the real clock for what its manual clock does not drive: loopback
// traffic, another process, a decoder thread, a display. What a busy two-core machine can need;
// every such wait returns as soon as its condition holds, so that a quiet run is no slower for it.
inline constexpr int kRealTimeWaitMs = 30'000;

// The folder given with --screenshots, or empty when screenshots are not wanted.
QString screenshotDir();

// Renders the widget (and its children) into DIR/<name>.png when --screenshots is given.
// Returns the path written, or an empty string.
QString saveScreenshot(QWidget* widget, const QString& name);

// The repository's root folder, fixed when the suites are configured, so that tests find the
// files they read from the source tree wherever and however the build runs.
QString sourceRoot();

}  // namespace tarsio::test
