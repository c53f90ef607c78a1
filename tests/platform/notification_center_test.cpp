/*
 * Tests a notification center that delivers named posts to closures registered on behalf of an
 * owning QObject. An observer registered with an empty name hears every post. Observers receive
 * the post's user info and are called in the order they were registered. They end when removed by
 * id, by owner, or by owner and name, or when their owner is destroyed, including during a post. A
 * post made on another thread is delivered later on the main thread, and the default center turns
 * the application's state changes into notices.
 */
#include <gtest/gtest.h>

#include <tarsio/platform/application.h>
#include <tarsio/platform/notification_center.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include <memory>
#include <string>
#include <vector>

using tarsio::platform::Notification;
using tarsio::platform::NotificationCenter;

namespace {

TEST(NotificationCenter, DeliversByNameWithUserInfoInOrder) {
    NotificationCenter center;
    QObject a, b;
    std::vector<std::string> log;
    center.addObserver(&a, QStringLiteral("changed"), [&](const Notification& n) {
        log.push_back("a:" + n.userInfo.value(QStringLiteral("lang")).toString().toStdString());
    });
    center.addObserver(&b, QStringLiteral("other"), [&](const Notification&) { log.push_back("b"); });
    // The empty name matches any post, so this closure logs "any:changed" even though b registered
    // for nothing by that name.
    center.addObserver(&b, QString(), [&](const Notification& n) {
        log.push_back("any:" + n.name.toStdString());
    });
    // "other" is never posted, so b's named observer stays silent while a's runs with the "lang"
    // user info.
    center.post(QStringLiteral("changed"), {{QStringLiteral("lang"), QStringLiteral("th")}}, &a);
    EXPECT_EQ(log, (std::vector<std::string>{"a:th", "any:changed"}));
}

TEST(NotificationCenter, ObserversEndWithTheirOwner) {
    NotificationCenter center;
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    center.addObserver(owner.get(), QStringLiteral("n"), [&](const Notification&) { ++calls; });
    center.addObserver(owner.get(), QStringLiteral("m"), [&](const Notification&) { ++calls; });
    // observerCount with an owner counts only that owner's observers; without one it counts all of
    // them.
    EXPECT_EQ(center.observerCount(owner.get()), 2);
    center.post(QStringLiteral("n"));
    // Destroying the owner removes both of its observers, so the two later posts call nothing and
    // calls stays at 1.
    owner.reset();
    EXPECT_EQ(center.observerCount(), 0);
    center.post(QStringLiteral("n"));
    center.post(QStringLiteral("m"));
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, RemovalByOwnerAndByName) {
    NotificationCenter center;
    QObject owner;
    std::vector<std::string> log;
    center.addObserver(&owner, QStringLiteral("show"), [&](const Notification&) { log.push_back("show"); });
    center.addObserver(&owner, QStringLiteral("hide"), [&](const Notification&) { log.push_back("hide"); });
    // Removing by owner and name drops only "show"; removing by owner alone then drops everything
    // that owner still has.
    center.removeObserver(&owner, QStringLiteral("show"));
    center.post(QStringLiteral("show"));
    center.post(QStringLiteral("hide"));
    center.removeObserver(&owner);
    center.post(QStringLiteral("hide"));
    EXPECT_EQ(log, (std::vector<std::string>{"hide"}));
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesAndOthersDuringAPost) {
    NotificationCenter center;
    QObject first, second, third;
    std::vector<std::string> log;
    NotificationCenter::ObserverId selfId = 0;
    // selfId is set before any post, so the closure reads the real id through the reference
    // capture.
    selfId = center.addObserver(&first, QStringLiteral("n"), [&](const Notification&) {
        log.push_back("first");
        center.removeObserver(selfId);           // itself: its closure stays valid while it runs
        center.removeObserver(&second);          // a later observer of the same post
        center.addObserver(&third, QStringLiteral("n"),  // added now: hears the next post only
                           [&](const Notification&) { log.push_back("late"); });
        log.push_back("first-end");
    });
    center.addObserver(&second, QStringLiteral("n"), [&](const Notification&) { log.push_back("second"); });
    center.post(QStringLiteral("n"));
    // second was removed before its turn came, so it is skipped within this post. third was added
    // during the post and does not hear it.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first-end"}));
    center.post(QStringLiteral("n"));
    // The second post reaches only third: first removed itself and second was removed by first.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first-end", "late"}));
}

TEST(NotificationCenter, AnObserverWhoseOwnerIsDestroyedMidPostIsSkipped) {
    NotificationCenter center;
    QObject killer;
    auto victim = std::make_unique<QObject>();
    int victimCalls = 0;
    // The first observer destroys the second observer's owner partway through the post, and that
    // observer is then skipped instead of run.
    center.addObserver(&killer, QStringLiteral("n"), [&](const Notification&) { victim.reset(); });
    center.addObserver(victim.get(), QStringLiteral("n"), [&](const Notification&) { ++victimCalls; });
    center.post(QStringLiteral("n"));
    EXPECT_EQ(victimCalls, 0);
}

TEST(NotificationCenter, APostFromAnotherThreadIsDeliveredOnTheMainThread) {
    NotificationCenter center;
    QObject owner;
    QThread* deliveredOn = nullptr;
    center.addObserver(&owner, QStringLiteral("n"),
                       [&](const Notification&) { deliveredOn = QThread::currentThread(); });
    std::unique_ptr<QThread> worker(QThread::create([&] { center.post(QStringLiteral("n")); }));
    worker->start();
    worker->wait();
    // Once the worker has finished, the post has still not been delivered: it is queued, not run
    // on the worker.
    EXPECT_EQ(deliveredOn, nullptr);  // not on the worker, and not yet
    // Processing events on the main thread is what runs the queued delivery.
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}

TEST(NotificationCenter, TheApplicationsStateChangesArePostedOnTheDefaultCenter) {
    using tarsio::platform::ApplicationNotifications;
    // The default center is process-wide, so the observers are tied to a local owner and end with
    // this test.
    auto& center = tarsio::platform::NotificationCenter::defaultCenter();
    QObject owner;
    std::vector<QString> posted;
    for (const QString& name : {ApplicationNotifications::didBecomeActive(), ApplicationNotifications::willResignActive()})
        center.addObserver(&owner, name, [&posted, name](const tarsio::platform::Notification&) { posted.push_back(name); });

    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // Emitting the application's signal directly stands for a real state change. Starting from
    // inactive makes the first switch to active count as a change.
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);  // a known state to start from
    posted.clear();
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    // Only a switch between active and not active is posted: the repeated active state, and hidden
    // after suspended, post nothing.
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);  // no change, no notice
    Q_EMIT app->applicationStateChanged(Qt::ApplicationSuspended);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationHidden);  // still not active
    EXPECT_EQ(posted, (std::vector<QString>{ApplicationNotifications::didBecomeActive(),
                                            ApplicationNotifications::willResignActive()}));
}

}  // namespace
