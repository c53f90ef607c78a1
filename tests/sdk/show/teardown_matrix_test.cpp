// Ending the show while something of it is open and live events keep arriving: the chat, the
// catalog, the promo-code panel, a won-voucher card, a question card, the result banner or a
// panel sliding, under a few events a second or a flood of them, ended by dismiss(), by deleting
// the entry object, or by hiding or closing the host window. Whatever was open, nothing of the
// show acts on what has gone (the sanitizer build runs this suite), nothing is logged, the host's
// window takes a tap again and a new show comes up.
#include "entry_fixture.h"

#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/voucher_popup.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/quiz/question_view_controller.h>
#include <tarsio/quiz/result_indicator_view.h>
#include <tarsio/uikit/round_button.h>

#include <QApplication>

#include <string>
#include <vector>

using namespace tarsio;
using namespace tarsio::test;

namespace {

enum class Open { chat, catalog, promoCodes, wonVoucher, question, resultBanner, sliding };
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

const std::vector<Open> kOpens = {Open::chat,       Open::catalog,  Open::promoCodes,
                                  Open::wonVoucher, Open::question, Open::resultBanner,
                                  Open::sliding};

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
        // The promo codes the show hands out, so that the panel has rows to copy from.
        backend.bodies[QStringLiteral("v1/show/show-1/vouchers")] =
            R"({"data":[{"id":"v-1","code":"SPRING15","title":"Spring","description":"15% off"}]})";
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
                window.hide();
                break;
            case End::closeWindow:
                window.close();
                break;
        }
    }

    // What the user can do once the show has gone: the host screen is on top and takes a tap.
    void expectHostWindowUsable() {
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

}  // namespace
