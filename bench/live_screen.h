#pragma once
// The live show screen as a viewer sees it with nothing moving: started, viewers shown, in a shown
// phone window, no heart in flight and no video playing, after a second on the real clock to let
// the start settle (its one-off work and any short transition).
#include <tarsio/chat/chat_data_source.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/platform/view_controller.h>

#include <QEventLoop>
#include <QTimer>

#include <memory>

struct LiveScreen {
    // `chat`: the lines the screen's chat shows; none, no chat list.
    explicit LiveScreen(std::shared_ptr<tarsio::ChatDataSource> chat = nullptr) {
        tarsio::LiveShowController::resetInjectionPoints();
        screen = new tarsio::LiveShowController(&window);
        screen->loadViewIfNeeded();
        screen->setTitle(QStringLiteral("Spring Sneaker Drop"));
        if (chat) screen->setChatDataSource(std::move(chat));
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        screen->start(false);
        screen->setViewers(1250);
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
    }

    tarsio::platform::Window window;
    tarsio::LiveShowController* screen = nullptr;
};
