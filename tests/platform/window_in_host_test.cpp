// The phone window as a page of a host's own widgets: a QStackedWidget in its QMainWindow, beside
// the shop's home page. The host decides which page shows; the window never shows itself over
// another page.
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view_controller.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QStackedLayout>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace tarsio::platform;

namespace {

// The host's stack: QStackedWidget's own, or a QStackedLayout the host put in a widget of its own.
struct Stack {
    const char* name;
    std::function<QWidget*(QMainWindow&, QWidget* home, Window* phone)> build;
    std::function<void(QWidget* page)> setCurrent;
    std::function<QWidget*()> current;
};

TEST(WindowInHost, AWindowOnAPageThatIsNotCurrentStaysUnseenWhenMadeKeyAndVisible) {
    ManualClock clock;
    QStackedWidget* widgetStack = nullptr;
    QStackedLayout* layoutStack = nullptr;
    const Stack stacks[] = {
        {"QStackedWidget",
         [&](QMainWindow& main, QWidget* home, Window* phone) {
             widgetStack = new QStackedWidget();
             widgetStack->addWidget(home);
             widgetStack->addWidget(phone);
             main.setCentralWidget(widgetStack);
             return widgetStack;
         },
         [&](QWidget* page) { widgetStack->setCurrentWidget(page); },
         [&] { return widgetStack->currentWidget(); }},
        {"QStackedLayout",
         [&](QMainWindow& main, QWidget* home, Window* phone) {
             auto* central = new QWidget();
             layoutStack = new QStackedLayout(central);
             layoutStack->addWidget(home);
             layoutStack->addWidget(phone);
             main.setCentralWidget(central);
             return central;
         },
         [&](QWidget* page) { layoutStack->setCurrentWidget(page); },
         [&] { return layoutStack->currentWidget(); }},
    };
    for (const Stack& stack : stacks) {
        SCOPED_TRACE(stack.name);
        QMainWindow main;
        auto* home = new QWidget();
        auto* phone = new Window();
        auto* root = new ViewController();
        phone->setRootViewController(root);
        stack.build(main, home, phone);
        main.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(stack.current(), home);

        phone->makeKeyAndVisible();
        QCoreApplication::processEvents();
        EXPECT_EQ(stack.current(), home);
        EXPECT_TRUE(home->isVisible());
        EXPECT_FALSE(phone->isVisible()) << "the phone's screen is painted over the home page";
        EXPECT_TRUE(phone->isKeyWindow());

        // The host switches to its page: the root screen shows there.
        stack.setCurrent(phone->desktopWidget());
        QCoreApplication::processEvents();
        EXPECT_TRUE(phone->isVisible());
        EXPECT_FALSE(home->isVisible());
        EXPECT_TRUE(root->isVisible());
    }
}

}  // namespace
