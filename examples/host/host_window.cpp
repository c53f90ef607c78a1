/*
 * Builds a fixed, phone-sized home window: a title and subtitle at the top, a stretch, then a
 * styled "Watch live" button at the bottom, which the header's watchLiveButton() hands out.
 */
#include "host_window.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsio::demo {

namespace {
constexpr int kPhoneWidth = 390;
constexpr int kPhoneHeight = 844;
}  // namespace

HostWindow::HostWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Tarsio Shop"));
    // Fixed size, so the layout below always works in 390 x 844 and the window cannot be resized.
    setFixedSize(kPhoneWidth, kPhoneHeight);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("background: #F6F4FB;"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 80, 24, 48);
    layout->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("Tarsio Shop"), this);
    title->setStyleSheet(QStringLiteral("font-size: 30px; font-weight: 700; color: #1E1B2E;"));
    auto* subtitle = new QLabel(QStringLiteral("Live deals, quizzes and vouchers every evening."), this);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("font-size: 16px; color: #5B5870;"));
    layout->addWidget(title);
    layout->addWidget(subtitle);
    // The stretch takes all spare height, so the button sits at the bottom margin.
    layout->addStretch(1);

    watchLive_ = new QPushButton(QStringLiteral("Watch live"), this);
    watchLive_->setObjectName(QStringLiteral("watchLiveButton"));
    // A height of 56 against the style's 28px radius (half of it) gives fully round pill ends.
    watchLive_->setMinimumHeight(56);
    watchLive_->setCursor(Qt::PointingHandCursor);
    watchLive_->setStyleSheet(QStringLiteral(
        "QPushButton { background: #FF3B6B; color: white; border: none; border-radius: 28px;"
        " font-size: 18px; font-weight: 600; }"
        "QPushButton:pressed { background: #D92E58; }"));
    layout->addWidget(watchLive_);
}

}  // namespace tarsio::demo
