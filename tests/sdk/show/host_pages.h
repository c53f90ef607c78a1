#pragma once

// The phone window as a host keeps it among its own widgets: a page of the QStackedWidget at the
// centre of its QMainWindow, beside the shop's home page (a QLabel of the host's own).
//
//     HostPages host(window);   // the window's page current, the main window shown
//     host.showHome();          // the shop's page current: the window is hidden with its page

#include <tarsio/platform/view_controller.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarsio::test {

class HostPages {
public:
    explicit HostPages(platform::Window& window) : window_(window) {
        main.setWindowTitle(QStringLiteral("Shop"));
        pages = new QStackedWidget();
        main.setCentralWidget(pages);
        home = new QWidget();
        auto* layout = new QVBoxLayout(home);
        homeLabel = new QLabel(QStringLiteral("Today's deals"));
        layout->addWidget(homeLabel);
        pages->addWidget(home);
        pages->addWidget(&window);
        pages->setCurrentWidget(&window);
        main.show();
        QCoreApplication::processEvents();
    }
    // The window goes back to being top-level (and hidden) before the host's widgets, which own
    // their pages, are deleted.
    ~HostPages() {
        if (window_.parentWidget() != nullptr) window_.setParent(nullptr);
    }
    HostPages(const HostPages&) = delete;
    HostPages& operator=(const HostPages&) = delete;

    void showHome() { pages->setCurrentWidget(home); }
    void showPhone() { pages->setCurrentWidget(window_.desktopWidget()); }

    QMainWindow main;
    QStackedWidget* pages = nullptr;
    QWidget* home = nullptr;
    QLabel* homeLabel = nullptr;

private:
    platform::Window& window_;
};

}  // namespace tarsio::test
