// Ending the show while something of it is open and live events keep arriving: the chat, the
// catalog, the promo-code panel, the share sheet, a won-voucher card, a question card, the result
// banner or a panel sliding, under a few events a second or a flood of them, ended by dismiss(),
// by deleting the entry object, by hiding or closing the host window, or by quitting the
// application. Whatever was open, nothing of the show acts on what has gone (the sanitizer build
// runs this suite), nothing is logged, the host's window takes a tap again and a new show comes
// up. Quitting ends the process: each of those rows runs in a process of its own, this test
// program started again for the one row. The phone window is a top-level window, or a page of
// the QStackedWidget in a host's QMainWindow (drawn as it is, not scaled), where the host hides it
// by switching to another page and closes it with its main window.
#include "entry_fixture.h"
#include "host_pages.h"
#include "support/test_support.h"

#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/voucher_popup.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/share_service.h>
#include <tarsio/quiz/question_view_controller.h>
#include <tarsio/quiz/result_indicator_view.h>
#include <tarsio/uikit/round_button.h>

#include <QApplication>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <optional>

#include <string>
#include <vector>

using namespace tarsio;
using namespace tarsio::test;

namespace {

enum class Open {
    chat,
    catalog,
    promoCodes,
    shareSheet,
    wonVoucher,
    question,
    resultBanner,
    sliding
};
enum class Traffic { steady, flood };
enum class End { dismiss, deleteEntry, hideWindow, closeWindow };

const char* name(Open open) {
    switch (open) {
        case Open::chat:
            return "Chat";
        case Open::catalog:
            return "Catalog";
        case Open::promoCodes:
            return "PromoCodes";
        case Open::shareSheet:
            return "ShareSheet";
        case Open::wonVoucher:
            return "WonVoucher";
        case Open::question:
            return "Question";
        case Open::resultBanner:
            return "ResultBanner";
        case Open::sliding:
            return "PanelSliding";
    }
    return "";
}
const char* name(Traffic traffic) {
    return traffic == Traffic::steady ? "Steady" : "Flood";
}
const char* name(End end) {
    switch (end) {
        case End::dismiss:
            return "Dismiss";
        case End::deleteEntry:
            return "DeleteEntry";
        case End::hideWindow:
            return "HideWindow";
        case End::closeWindow:
            return "CloseWindow";
    }
    return "";
}

const std::vector<Open> kOpens = {Open::chat,         Open::catalog,    Open::promoCodes,
                                  Open::shareSheet,   Open::wonVoucher, Open::question,
                                  Open::resultBanner, Open::sliding};

// Seconds between two passes of the pump, and between two events of each kind at the steady rate
// (five a second).
constexpr double kPass = 0.1;
constexpr double kSteadyInterval = 0.2;
// A flood: this many chat lines and counts of each kind in one pass.
constexpr int kFloodEvents = 300;

// What Qt Multimedia says once per process on a machine without a sound server, when the first
// player is made: the machine's, not the show's.
bool isMachines(const QString& message) {
    return message.startsWith(QLatin1String("PulseAudioService: "));
}

// Every message at warning level or above, of any category, while it lives (the machine's aside).
class Warnings {
public:
    Warnings() {
        lines().clear();
        previous_ = qInstallMessageHandler(&Warnings::handle);
    }
    ~Warnings() { qInstallMessageHandler(previous_); }
    Warnings(const Warnings&) = delete;
    Warnings& operator=(const Warnings&) = delete;
    static QStringList& lines() {
        static QStringList all;
        return all;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtDebugMsg || type == QtInfoMsg || isMachines(message)) return;
        lines() << QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
    }
    QtMessageHandler previous_ = nullptr;
};

class TeardownFixture : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        quitOnLastWindowClosed_ = QApplication::quitOnLastWindowClosed();
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override {
        EntryFixture::TearDown();
        QApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
    }

    // The events of one moment: each kind once at the steady rate, a flood of each otherwise.
    void sendEvents(int count) {
        for (int i = 0; i < count; ++i) {
            const int n = ++sent_;
            socketServer.inject(
                QStringLiteral("chat_message"),
                QJsonObject{{QStringLiteral("sender_id"), QStringLiteral("viewer-9")},
                            {QStringLiteral("name"), QStringLiteral("Mali")},
                            {QStringLiteral("message"), QStringLiteral("line %1").arg(n)}});
            socketServer.inject(QStringLiteral("like_count"),
                                QJsonObject{{QStringLiteral("like_count"), 100 + n}});
            socketServer.inject(QStringLiteral("active_live_users"),
                                QJsonObject{{QStringLiteral("active_live_users"), 40 + n % 7}});
            if (n % 20 == 0 || count == 1) {
                socketServer.inject(
                    QStringLiteral("collection_update"),
                    QJsonObject{
                        {QStringLiteral("active_collection"),
                         QJsonObject{
                             {QStringLiteral("id"), QStringLiteral("col-1")},
                             {QStringLiteral("name"), QStringLiteral("Sneakers")},
                             {QStringLiteral("products"),
                              QJsonArray{FakeBackend::product(QStringLiteral("p-%1").arg(n % 3)),
                                         FakeBackend::product(QStringLiteral("p-1"))}}}}});
            }
        }
    }

    // `seconds` of the show as a running app lives them: events arrive (a flood in the first
    // pass, when asked), answers come, deferred deletions happen, the clock moves.
    void pump(double seconds, std::optional<Traffic> traffic) {
        double untilNext = 0;
        for (double t = 0; t < seconds; t += kPass) {
            if (traffic == Traffic::flood && t == 0) {
                sendEvents(kFloodEvents);
            } else if (traffic && untilNext <= 0) {
                sendEvents(1);
                untilNext = kSteadyInterval;
            }
            untilNext -= kPass;
            for (int i = 0; i < 2; ++i) {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                http->runCompletions();
                clock.flush();
            }
            clock.advance(kPass);
        }
    }

    // The chat's or the catalog's panel, or the screen's own promo-code panel.
    PopupPanelController* openPanel() const {
        if (!screen) return nullptr;
        auto* panel = qobject_cast<PopupPanelController*>(session().popupController());
        if (panel && panel->isPresented()) return panel;
        for (auto* child : screen->findChildren<PopupPanelController*>()) {
            if (child->isPresented()) return child;
        }
        return nullptr;
    }
    template <class T>
    T* panelContent() const {
        PopupPanelController* panel = openPanel();
        return panel ? qobject_cast<T*>(panel->contentViewController()) : nullptr;
    }
    QuestionViewController* questionCard() const {
        if (!screen) return nullptr;
        return dynamic_cast<QuestionViewController*>(
            screen->popupController()->displayingPopupView().get());
    }

    // Opens `open` as the user or the backend does; false when it did not come up.
    bool open(Open open) {
        switch (open) {
            case Open::chat:
            case Open::sliding:
                screen->onChatTapped()();
                run();
                return panelContent<ChatController>() != nullptr;
            case Open::catalog:
                screen->onCartTapped()();
                run();
                return panelContent<CatalogController>() != nullptr;
            case Open::promoCodes:
                if (!screen->promoCodeButton()->onTapped) return false;
                screen->promoCodeButton()->onTapped();
                run();
                return panelContent<PromoCodeViewController>() != nullptr;
            case Open::shareSheet:
                screen->onShareTapped()();
                run();
                return !window.findChildren<platform::ShareSheet*>().isEmpty();
            case Open::wonVoucher:
                socketServer.inject(QStringLiteral("user_won_voucher"),
                                    QJsonObject{{"id", "v-9"},
                                                {"code", "QUIZWIN15"},
                                                {"title", "Quiz winner"},
                                                {"description", "15% off"}});
                run();
                return qobject_cast<VoucherPopupViewController*>(
                           screen->presentedViewController()) != nullptr;
            case Open::question:
            case Open::resultBanner: {
                QJsonArray answers;
                for (const char* id : {"a1", "a2", "a3"})
                    answers.append(QJsonObject{{"id", id}, {"text", QString::fromLatin1(id)}});
                socketServer.inject(
                    QStringLiteral("TRIGGER_QUESTION"),
                    QJsonObject{{"question", QJsonObject{{"id", "q-1"},
                                                         {"text", "Which size fits?"},
                                                         {"answers", answers},
                                                         {"correct_answers", QJsonArray{"a2"}}}}});
                run();
                return questionCard() != nullptr;
            }
        }
        return false;
    }
    // Whether `open` is still up as the show is ended.
    bool isOpen(Open open) const {
        switch (open) {
            case Open::chat:
                return panelContent<ChatController>() != nullptr;
            case Open::catalog:
                return panelContent<CatalogController>() != nullptr;
            case Open::promoCodes:
                return panelContent<PromoCodeViewController>() != nullptr;
            case Open::shareSheet:
                return !window.findChildren<platform::ShareSheet*>().isEmpty();
            case Open::wonVoucher:
                return qobject_cast<VoucherPopupViewController*>(
                           screen->presentedViewController()) != nullptr;
            case Open::question:
                return questionCard() != nullptr;
            case Open::resultBanner: {
                QuestionViewController* card = questionCard();
                const ResultIndicatorView* banner = card ? card->ui().resultContainerView : nullptr;
                return banner && banner->isVisible();
            }
            case Open::sliding:
                return openPanel() != nullptr;
        }
        return false;
    }

    // Opens `what`, lets the events of `traffic` arrive for a second and leaves it as it is to
    // be ended.
    void openUnderTraffic(Open what, Traffic traffic) {
        presentLiveShow();
        ASSERT_TRUE(open(what)) << name(what) << " did not open";
        pump(1.0, traffic);
        // The result comes 15.9 s after the card: the clock goes there at once.
        if (what == Open::resultBanner) run(15.5);
        ASSERT_TRUE(isOpen(what)) << name(what) << " is no longer open";
        if (what == Open::sliding) {
            // The cart button swaps the chat for the catalog: the chat's card slides down.
            screen->onCartTapped()();
            clock.advance(PopupPanelController::kAnimationDuration / 2);
        }
    }

    void end(End how) {
        switch (how) {
            case End::dismiss:
                entry->dismiss();
                break;
            case End::deleteEntry: {
                TarsioLiveCommerce* raw = entry.get();
                entry.reset();  // the host screen's view holds it still
                delete raw;
                break;
            }
            case End::hideWindow:
                if (pages) {
                    pages->showHome();
                } else {
                    window.hide();
                }
                break;
            case End::closeWindow:
                if (pages) {
                    pages->main.close();
                } else {
                    window.close();
                }
                break;
        }
    }

    // What the user can do once the show has gone: the host screen is on top and takes a tap.
    void expectHostWindowUsable() {
        if (pages) {
            pages->main.show();
            pages->showPhone();
        }
        if (!window.isVisible()) window.makeKeyAndVisible();
        pump(0.5, std::nullopt);
        EXPECT_EQ(host->presentedViewController(), nullptr);
        auto* button = new platform::Control();
        button->setFrame(host->view()->bounds());
        host->view()->addSubview(button);
        int taps = 0;
        button->onTouchUpInside = [&taps] { ++taps; };
        platform::TouchSimulator touch(&window);
        touch.tap(button->mapTo(&window, button->rect().center()));
        EXPECT_EQ(taps, 1) << "a tap on the host screen reached "
                           << (touch.target() ? touch.target()->metaObject()->className()
                                              : "nothing");
        delete button;
    }

    // A new show on the same host screen, with a chat line of its own reaching its chat.
    void expectNewShow() {
        presentLiveShow();
        EXPECT_EQ(top(), screen.data());
        const qsizetype before = session().chatDataSource()->count();
        sendEvents(1);
        run();
        EXPECT_EQ(session().chatDataSource()->count(), before + 1);
    }

    int sent_ = 0;
    bool quitOnLastWindowClosed_ = true;
    // The host's widgets the window is a page of, when it is not a top-level window.
    std::optional<HostPages> pages;
};

// ---- Ending the show inside the process

using Row = std::tuple<Open, Traffic, End>;

class TeardownMatrixTest : public TeardownFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(TeardownMatrixTest, NothingActsOnTheGoneShowAndTheHostCarriesOn) {
    const auto [what, traffic, how] = GetParam();
    const Warnings warnings;
    openUnderTraffic(what, traffic);
    if (HasFatalFailure()) return;
    end(how);
    // The screens slide away while events keep coming, and the socket ends.
    pump(1.5, traffic);
    expectHostWindowUsable();
    expectNewShow();
    EXPECT_EQ(Warnings::lines(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Rows, TeardownMatrixTest,
                         ::testing::Combine(::testing::ValuesIn(kOpens),
                                            ::testing::Values(Traffic::steady, Traffic::flood),
                                            ::testing::Values(End::dismiss, End::deleteEntry,
                                                              End::hideWindow, End::closeWindow)),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(name(std::get<0>(info.param))) +
                                    name(std::get<1>(info.param)) + name(std::get<2>(info.param));
                         });

// The window as a page of the host's widgets: what the show opens goes with it there too, the share
// sheet (put over the window, outside the library's screens) among them. Ended every way, with
// what opens over or beside the screens.
using PageRow = std::tuple<Open, End>;

class TeardownInHostPagesTest : public TeardownFixture,
                                public ::testing::WithParamInterface<PageRow> {
protected:
    void SetUp() override {
        TeardownFixture::SetUp();
        pages.emplace(window);
    }
    void TearDown() override {
        TeardownFixture::TearDown();
        pages.reset();
    }
};

TEST_P(TeardownInHostPagesTest, NothingActsOnTheGoneShowAndTheHostCarriesOn) {
    const auto [what, how] = GetParam();
    const Warnings warnings;
    openUnderTraffic(what, Traffic::steady);
    if (HasFatalFailure()) return;
    end(how);
    pump(1.5, Traffic::steady);
    EXPECT_TRUE(window.findChildren<platform::ShareSheet*>().isEmpty());
    expectHostWindowUsable();
    expectNewShow();
    EXPECT_EQ(Warnings::lines(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Rows, TeardownInHostPagesTest,
                         ::testing::Combine(::testing::Values(Open::catalog, Open::shareSheet,
                                                              Open::wonVoucher, Open::question),
                                            ::testing::Values(End::dismiss, End::deleteEntry,
                                                              End::hideWindow, End::closeWindow)),
                         [](const ::testing::TestParamInfo<PageRow>& info) {
                             return std::string(name(std::get<0>(info.param))) +
                                    name(std::get<1>(info.param));
                         });

// ---- Quitting the application

constexpr char kQuitRow[] = "TARSIO_TEARDOWN_QUIT_ROW";
constexpr char kLoggedMark[] = "logged: ";

// In a process of its own the row's warnings go to the output, to the very end of the process.
void printWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || isMachines(message)) return;
    std::fprintf(stderr, "%s%s: %s\n", kLoggedMark, context.category, qPrintable(message));
}

// The row named by the environment, then the quit as an app quits: the event loop ends while
// events still arrive, and everything is torn down in the order it was made, with no pass of the
// loop after (the fixture's own clean-up is left out), the application object last.
class TeardownQuitRun : public TeardownFixture {
protected:
    void TearDown() override {
        if (!quitting_) TeardownFixture::TearDown();
    }
    bool quitting_ = false;
};

TEST_F(TeardownQuitRun, QuitsTheApplicationWithTheRowOfItsEnvironment) {
    const QStringList row = qEnvironmentVariable(kQuitRow).split(u'/');
    if (row.size() != 2) GTEST_SKIP() << "started by QuitTeardownTest, in a process of its own";
    quitting_ = true;
    qInstallMessageHandler(&printWarnings);
    const Open what = kOpens.at(row[0].toUInt());
    const Traffic traffic = row[1] == QLatin1String("flood") ? Traffic::flood : Traffic::steady;
    openUnderTraffic(what, traffic);
    if (HasFatalFailure()) return;
    std::printf("open: %s\n", name(what));
    QTimer::singleShot(0, qApp, [this, traffic] {
        sendEvents(traffic == Traffic::flood ? kFloodEvents : 1);
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    std::printf("quit\n");
    std::fflush(stdout);
}

TEST(QuitTeardownTest, TheAppEndsCleanlyAndQuietlyWhateverIsOpen) {
    struct Run {
        QString row;
        std::unique_ptr<QProcess> process;
    };
    std::vector<QString> rows;
    for (std::size_t i = 0; i < kOpens.size(); ++i) {
        for (const char* traffic : {"steady", "flood"})
            rows.push_back(QStringLiteral("%1/%2").arg(i).arg(QLatin1String(traffic)));
    }
    // A few at a time: each is a whole application.
    constexpr std::size_t kAtOnce = 4;
    for (std::size_t first = 0; first < rows.size(); first += kAtOnce) {
        std::vector<Run> runs;
        for (std::size_t i = first; i < std::min(rows.size(), first + kAtOnce); ++i) {
            auto process = std::make_unique<QProcess>();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QLatin1String(kQuitRow), rows[i]);
            process->setProcessEnvironment(environment);
            process->setProcessChannelMode(QProcess::MergedChannels);
            process->start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--gtest_filter=TeardownQuitRun.*")});
            runs.push_back({rows[i], std::move(process)});
        }
        for (Run& run : runs) {
            const QStringList parts = run.row.split(u'/');
            const std::string label =
                std::string(name(kOpens.at(parts[0].toUInt()))) + " " + parts[1].toStdString();
            const bool finished = run.process->waitForFinished(kRealTimeWaitMs);
            const QString output = QString::fromLocal8Bit(run.process->readAll());
            ASSERT_TRUE(finished) << label << " did not end:\n" << output.toStdString();
            EXPECT_EQ(run.process->exitStatus(), QProcess::NormalExit) << label << " crashed:\n"
                                                                       << output.toStdString();
            EXPECT_EQ(run.process->exitCode(), 0) << label << ":\n" << output.toStdString();
            EXPECT_TRUE(output.contains(QStringLiteral("open: ")) &&
                        output.contains(QStringLiteral("\nquit\n")))
                << label << " did not get to its quit:\n"
                << output.toStdString();
            EXPECT_FALSE(output.contains(QLatin1String(kLoggedMark))) << label << " logged:\n"
                                                                      << output.toStdString();
        }
    }
}

}  // namespace
