#pragma once

// The demo without a display: the shop's user goes through the whole show and each stage is saved
// as a PNG of the phone's window. Against the embedded show server the walk runs on the manual
// clock, so every stage is caught when it should be; against an outside backend, whose show runs
// on its own time, it runs on the real clock and goes by what the screen shows, each wait bounded.
//
// A stage is saved only while its own screen is showing, uncovered and standing still, and shows
// what its name says (the loading screen at rest, the chat with the line sent, the live show with
// its chat preview not scrolling, the result banner of the question answered, the won-voucher
// card and not a promo code's row); else the walk names it missed, with what was showing instead.
// A card (a quiz question, a won voucher) comes before any panel: the chat and the panels open
// only when no card is over the show, and a card that comes while one is open has the panel
// closed and is dealt with first, as a user would (the question answered, the voucher copied);
// the panel's stage then runs again.

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace tarsio {
enum class ChatSendResult;
class FeedbackPopupViewController;
class LiveShowController;
class NetworkErrorController;
class PopupPanel;
class QuestionViewController;
struct StartupFailure;
class VoucherPopupViewController;
namespace platform {
class TextField;
}
}  // namespace tarsio

namespace tarsio::demo {

class HostApp;

class DemoTour {
public:
    enum class Clock {
        manual,  // the show's clock moves as the walk moves it (the embedded server)
        real,    // the show runs on its own time (an outside backend)
    };

    // The demo's exit status for what the walk saw.
    enum ExitStatus {
        completed = 0,       // every stage the show offered was saved
        startupFailed = 1,   // the show did not start: a start-up step failed
        stagesMissed = 2,    // the show played, but some stages were not saved
        connectionLost = 3,  // the user was left on the connection-error card
    };

    struct Result {
        QStringList written;  // the PNG files, in order
        QStringList missed;   // the stages the walk did not save, each with why
        // The stages this show did not offer, each with why (the countdown of a show that was
        // live already, the loading screen of a start-up that ended before it stood still).
        QStringList skipped;
        // Why the show did not start (the step that failed and its cause, unless the library's
        // printed warning gives it, and the screen the user is left on); empty when it started or
        // when no show was scheduled.
        QString failure;
        // What the user is told when the backend has no show scheduled; empty otherwise.
        QString nothingScheduled;
        // The walk ended on the connection-error card (the socket was lost and not given back).
        bool endedOnErrorCard = false;

        ExitStatus exitStatus() const;
    };

    // With `printLibraryLog`, the library's own log lines are printed as they come; without, only
    // its warnings. The walk learns what happened from the library's outcomes (its screens, the
    // delegates, the chat's result, the start-up's failure), never from its log.
    DemoTour(HostApp& app, QString outputDir, Clock clock, bool printLibraryLog);

    // Runs every stage. A stage that cannot be reached is reported on stderr and the walk goes on
    // with the next that can; a start-up that fails ends the walk on the screen it leaves, and so
    // does the connection-error card.
    Result run();

private:
    enum class Outcome { pending, live, noLiveShow, closed };

    // Moves the show on by `seconds`: the manual clock, letting the loopback traffic and the
    // video's frames through; on the real clock, that much time.
    void advance(double seconds);
    // Moves on until the condition holds, or the connection-error card is up; false after
    // `maxSeconds` of the show's time.
    bool waitFor(const std::function<bool()>& condition, double maxSeconds);
    // Waits for what the backend brings when it pleases: on the manual clock `showSeconds` of the
    // embedded show's time, on the real clock up to `realSeconds`.
    bool waitForBackend(const std::function<bool()>& condition, double showSeconds,
                        double realSeconds);
    // Waits for the screens to answer a tap (a panel opening, a keyboard going): a few seconds of
    // the show's time, on the real clock what a busy machine may need.
    bool waitForScreen(const std::function<bool()>& condition);
    // Lets real time pass, the show's clock standing still, until the condition holds (at most
    // `maxMilliseconds`): for what the network and the decoder take.
    bool settle(const std::function<bool()>& condition, int maxMilliseconds);
    // Waits, as waitForBackend, until the condition holds with no card over the live show screen.
    // A card that comes meanwhile is dealt with: a question answered and a won voucher copied,
    // once each; another card is waited out. Time under a card does not count. False when the
    // show has ended or the connection-error card is up.
    bool whenClear(const std::function<bool()>& condition, double showSeconds, double realSeconds);

    void tap(QWidget* widget);
    // Types the text into the field, key by key, and sends it with the return key.
    void type(platform::TextField* field, const QString& text);
    // A finger moving from one point of the window to another.
    void drag(QPointF from, QPointF to);
    // Closes the bottom panel on view as a user does, with a swipe down from its top, and waits
    // for it to go. A card that came up over the panel meanwhile is dealt with first.
    void swipeDownPanel();
    // A tap above the bottom panel on view, half way between the window's top and the panel's.
    void tapAbovePanel();
    // The open panel once a finger can reach it (standing still, no card over it); none when no
    // panel is open.
    PopupPanel* reachablePanel();
    // Closes the open panel with a swipe down when a finger can reach it (a question slides in
    // beneath it), and waits for it to go.
    void closePanel();
    // Runs a stage that opens a panel; `attempt` answers false when a card came while its panel
    // was open. The panel is then closed, the card dealt with and the stage run again (a few times
    // at most).
    void panelStage(const QString& stage, const std::function<bool()>& attempt);
    // Waits, on the manual clock only, before the picture of a copied code's toast.
    void afterCopy();

    // The top-most widget of that kind that a finger on its middle would touch; none when there is
    // none.
    template <class T>
    T* visible() const;
    // A screen of that kind of the library's whose view is on the window; none when there is none.
    template <class C>
    C* screenShown() const;
    LiveShowController* liveScreen() const;
    bool isLive() const;
    QuestionViewController* questionCard() const;
    VoucherPopupViewController* voucherCard() const;
    NetworkErrorController* errorCard() const;
    bool cardUp() const;
    // The toasts on view (a copied code's, a chat line's failure).
    QList<FeedbackPopupViewController*> toasts() const;
    // Whether a toast is over the show.
    bool toastUp() const;
    // Whether a toast other than `own` is on view.
    bool otherToastUp(const FeedbackPopupViewController* own) const;
    // The toasts on view, held so that one gone reads null (another may come at its address).
    QList<QPointer<FeedbackPopupViewController>> heldToasts() const;
    // A toast on view that is none of `before`: the one a tap put up.
    FeedbackPopupViewController* toastNotIn(
        const QList<QPointer<FeedbackPopupViewController>>& before) const;
    // Whether the toast is on view, its bubble laid out on the screen with its message.
    bool toastDrawn(const FeedbackPopupViewController* toast) const;
    // Whether every count on the screen (viewers, likes) stands at rest: none is pushing a new
    // value in.
    bool countsAtRest() const;
    // Whether the live screen's chat preview is at rest: no scroll running, and none waiting to
    // bring up its newest line.
    bool previewStill() const;
    bool homeShows() const;
    // Whether a bottom panel is open on the live show screen, touchable or under a card.
    bool panelOpen() const;
    // The start-up step that failed and why, as the library tells it; none while the start-up
    // runs, after it succeeded, or when the backend has no show scheduled.
    std::optional<StartupFailure> startupFailure() const;
    // How the chat line sent last ended, as the chat's sender tells it; none while it is on its
    // way, or with no show.
    std::optional<ChatSendResult> chatSendResult() const;
    // What is on view instead of a stage's screen, for the line naming it missed.
    QString whatShows() const;
    Outcome startupOutcome() const;

    // Waits, as whenClear, until the live screen's control is there to tap, and taps it; else
    // names the stage missed, with `hidden` when the screen shows no such control.
    bool tapWhenClear(const QString& stage,
                      const std::function<QWidget*(LiveShowController&)>& control,
                      double realSeconds, const QString& hidden = {});

    // The stages.
    void captureLoading();
    void captureStartupEnd(Outcome outcome);
    void share();
    void promoCode();
    bool promoCodeAttempt();
    void chat();
    bool chatAttempt();
    // Waits for a card of the backend's (a question, a won voucher) until `done`, unless one came
    // already (`seen`); names `stage` missed, with `none`, when none came.
    void awaitCard(const bool& done, const std::function<bool()>& seen, const QString& stage,
                   const QString& none, double showSeconds);
    void catalog();
    bool catalogAttempt();
    void endOfShow();
    // The question card on view: its first choice tapped, the card and its result banner saved.
    void answer(QuestionViewController* card);
    // The won-voucher card on view: saved, its code copied, the copied toast saved.
    void copyVoucher(VoucherPopupViewController* card);
    // Whether the connection-error card is up; the first time, it is saved and the walk ends.
    bool stuck();

    // Saves the stage when `showing` holds at rest: no toast over it but `ownToast` (the stage's
    // own, which must then be drawn), no count half-way through its change; it waits for what goes
    // by itself. Else names it missed, with what shows instead.
    bool capture(const QString& stage, const std::function<bool()>& showing,
                 FeedbackPopupViewController* ownToast = nullptr);
    // The window's picture now; names on stderr each fault the check of drawn text finds in it
    // (examples/common/drawn_text_check.h), as the gallery does on its pages.
    QPixmap snap(const QString& stage);
    // Saves the picture as the stage's, numbered in turn.
    bool keep(const QString& stage, const QPixmap& picture);
    // Names the stage missed, once, unless it was saved.
    void miss(const QString& stage, const QString& why);
    void skip(const QString& stage, const QString& why);
    // Names missed every stage of the show neither saved, skipped nor named missed yet: one
    // reached only through a stage not saved (the product page through the catalog) for that.
    void missTheRest();

    HostApp& app_;
    QString outputDir_;
    Clock clock_;
    bool printLibraryLog_;
    Result result_;
    bool quizDone_ = false;
    bool voucherDone_ = false;
    // The question cards and the won-voucher card already dealt with.
    QList<QPointer<QuestionViewController>> questionsSeen_;
    QPointer<VoucherPopupViewController> voucherSeen_;
    bool voucherShown_ = false;
    // The chat line went out (the backend took it).
    bool chatLineSent_ = false;
    // The stages saved, named missed (as result_.missed, in its order) and skipped.
    QStringList saved_;
    QStringList missedStages_;
    QStringList skippedStages_;
};

}  // namespace tarsio::demo
