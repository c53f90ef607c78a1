#pragma once

// Analytics: events are queued, batched and posted to v1/analytics/events as {"events":[...]}.

#include <tarsio/core/api_manager.h>
#include <tarsio/core/sign_in_pause.h>
#include <tarsio/platform/lifetime.h>
#include <tarsio/platform/scheduler.h>

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace tarsio::core {

// Events keep their order: one batch is under way at a time, and a batch that fails for a
// passing reason (no answer, a 5xx, 408 or 429) is retried (with a growing pause) before any later
// event goes. The queue is bounded: when it is full the oldest waiting event is dropped and
// counted. A batch that a retry cannot help (any other refusal, 401 and 403 included, or an
// address that cannot be built) is dropped and counted, and later events go on; the first refusal
// of each status is logged once on "tarsio.core.analytics".
//
// A batch refused with 401 (the backend no longer knows the token: evicted or expired) is sent
// again with a new token when a token renewal is set (setTokenRenewal). A path that keeps refusing
// the token costs a sign-in a handful of times an hour at most (SignInPause: after a sign-in, the
// next one waits kFirstRenewalPause, doubled after each that did not help, up to
// kLongestRenewalPause), a pause the tracker may share with other callers. Meanwhile the refused
// batch waits at the front of the queue, sent again when the pause is over, and the queue keeps
// its bound. Without a token renewal a 401 is a refusal as any other.
//
// Sending never blocks: send() queues and returns; the posting runs on the main scheduler. Events
// still waiting when the tracker is destroyed go out in one last batch, and a batch under way then
// is not cut short: both keep the HTTP adapter until their answers come.
//
// The end of a session loses nothing that can still go: sendWaiting() (the entry object calls it
// when dismissed) sends every waiting event at once, and when the application quits
// (QCoreApplication::aboutToQuit) every tracker sends what is waiting and the quit waits for the
// answers, last batches of trackers already destroyed included, for kQuitWait at most
// (sendAllBeforeQuit()).
class EventTracker {
public:
    // The screen of a screenShown event.
    enum class Screen {
        loadingScreen,
        noLiveShowScreen,
        liveShowScreen,
        clientScreen,
        networkErrorScreen
    };

    // One analytics event: a case and its payload fields, in the order the cases are listed.
    class Event {
    public:
        enum class Kind {
            screenShown,
            initializationError,
            sessionStart,
            showClosed,
            catalogShown,
            catalogClosed,
            likeTapped,
            shareTapped,
            chatOpened,
            chatMessageSent,
            chatClosed,
            collectionUpdated,
            controlsToggled,
            custom,
            viewItemTapped,
            productImageTapped,
            sessionDuration,
            chatKeyboardToggled,
        };

        static Event screenShown(const QString& showId, Screen screen);
        static Event initializationError(const QString& showId, const QString& message,
                                         const QString& latency);
        static Event sessionStart(const QString& entryPoint);
        static Event showClosed(const QString& showId);
        // `expanded`: the catalog panel reached its full height.
        static Event catalogShown(const QString& showId, const QString& collectionId,
                                  const QString& collectionName, bool expanded);
        static Event catalogClosed(const QString& showId, const QString& collectionId,
                                   const QString& collectionName);
        static Event likeTapped(const QString& showId, const QString& collectionId,
                                const QString& collectionName, const QString& latency);
        static Event shareTapped(const QString& showId, const QString& collectionId,
                                 const QString& collectionName, const QString& latency);
        static Event chatOpened(const QString& showId);
        static Event chatMessageSent(const QString& showId, const QString& text,
                                     const QString& collectionId, const QString& collectionName);
        static Event chatClosed(const QString& showId);
        static Event collectionUpdated(const QString& collectionId, const QString& collectionName);
        // `visible`: the controls are now shown.
        static Event controlsToggled(const QString& showId, bool visible);
        // A named event with one text value, for what the other cases do not cover.
        static Event custom(const QString& name, const QString& value);
        static Event viewItemTapped(const QString& showId, const QString& productId,
                                    const QString& clientProductId);
        static Event productImageTapped(const QString& showId, const QString& productId,
                                        const QString& clientProductId);
        static Event sessionDuration(const QString& showId, const QDateTime& start,
                                     const QDateTime& end);
        static Event chatKeyboardToggled(const QString& showId, bool visible);

        Kind kind() const { return kind_; }
        // The name on the wire ("screen_shown", ...).
        QString name() const;
        // The payload fields by their wire names ("show_id", "screen", ...).
        const QJsonObject& properties() const { return properties_; }
        // A text field of the payload, empty when absent.
        QString text(const QString& key) const { return properties_.value(key).toString(); }

        bool operator==(const Event&) const = default;

        static QString screenName(Screen screen);

    private:
        Event(Kind kind, QJsonObject properties)
            : kind_(kind), properties_(std::move(properties)) {}
        Kind kind_;
        QJsonObject properties_;
    };

    struct Options {
        int maxBatchSize = 20;
        // Seconds a part-filled batch waits for more events before it goes.
        double batchDelay = 5.0;
        // Events kept waiting at most (including the batch under way).
        int maxQueuedEvents = 500;
        // Pause before the first retry of a failed batch, doubled on each further failure.
        double retryDelay = 2.0;
        double maxRetryDelay = 60.0;
    };

    // Called with true when the event's batch was accepted, false when the event was dropped.
    using Callback = std::function<void(bool delivered)>;

    static constexpr const char* endpoint = "v1/analytics/events";
    // Seconds before the second sign-in for refused batches, and the longest pause between two.
    static constexpr double kFirstRenewalPause = SignInPause::kFirstPause;
    static constexpr double kLongestRenewalPause = SignInPause::kLongestPause;

    EventTracker(std::shared_ptr<APIManager> api, QString appId, Options options);
    EventTracker(std::shared_ptr<APIManager> api, QString appId);
    ~EventTracker();
    EventTracker(const EventTracker&) = delete;
    EventTracker& operator=(const EventTracker&) = delete;

    void send(const Event& event, Callback callback = {});

    // The backend id of the signed-in profile, stamped on every event sent from now on.
    const QString& profileId() const { return profileId_; }
    void setProfileId(const QString& profileId) { profileId_ = profileId; }

    // Gets the API manager a new access token, calling `done` with whether it did. It is asked
    // within `pause`, shared with whoever else signs in for a refused token; none: the tracker's
    // own.
    using TokenRenewal = std::function<void(std::function<void(bool renewed)> done)>;
    void setTokenRenewal(TokenRenewal renewal, std::shared_ptr<SignInPause> pause = nullptr);
    // A refusal of this status was reported to the host developer by other means (the API address
    // leads to no backend): batches refused with it are dropped without a warning of their own.
    void setRefusalReported(int status) { reportedRefusals_.insert(status); }

    // Starts a batch now instead of waiting for the batch delay (not during a retry pause).
    void flush();
    // Sends every waiting event now, batch after batch without the batch delay, until none is
    // left; events sent meanwhile follow. A failed batch is retried as usual, the rest after it.
    void sendWaiting();

    // The longest an application's quit waits for analytics.
    static constexpr std::chrono::milliseconds kQuitWait{1000};
    // Every tracker sends what is waiting at once (a retry pause cut short), then the call runs
    // the event loop (user input left out) until each batch, last batches of trackers already
    // destroyed included, is answered or `limit` has passed; never longer. Called when the
    // application is about to quit; a host that leaves main() without ending the event loop may
    // call it itself.
    static void sendAllBeforeQuit(std::chrono::milliseconds limit = kQuitWait);

    // Events waiting or under way.
    int pendingCount() const { return static_cast<int>(queue_.size()); }
    // Events dropped because the queue was full or the backend rejected their batch.
    int droppedCount() const { return dropped_; }
    bool isSending() const { return inFlight_ > 0; }
    const Options& options() const { return options_; }

    // The JSON record of an event as posted.
    static QJsonObject record(const Event& event, const QString& profileId, const QString& appId,
                              const QDateTime& timestamp);

private:
    struct Queued {
        QJsonObject record;
        Callback callback;
    };

    void schedule(double delay);
    void sendBatch();
    void batchSucceeded();
    void batchFailed(const APIError& error);
    // A refusal no retry helps: logged once per status, the batch dropped.
    void batchRefused(const APIError& error);
    // A batch refused for its token: a new token when the pause since the last sign-in allows it,
    // else the batch waits for that pause to end.
    void batchRefusedForToken();
    void holdUntilRenewal();
    void dropBatch();
    // After a batch is through: the next one, at once when draining, else when it is due.
    void sendNext(bool full);
    APIRequest batchRequest(std::size_t count) const;

    std::shared_ptr<APIManager> api_;
    QString appId_;
    Options options_;
    QString profileId_;
    std::deque<Queued> queue_;
    std::size_t inFlight_ = 0;  // events at the front of the queue that are under way
    int failures_ = 0;
    int dropped_ = 0;
    std::set<int> reportedRefusals_;  // statuses already logged
    TokenRenewal tokenRenewal_;
    // The batch under way was refused and sent again with a new token.
    bool renewedForBatch_ = false;
    // A batch was refused for its token since one was last taken: the next taken tells the pause
    // that the sign-in helped.
    bool tokenRefused_ = false;
    std::shared_ptr<SignInPause> renewalPause_ = std::make_shared<SignInPause>();
    platform::TimerHandle timer_;
    bool retryPause_ = false;
    bool draining_ = false;  // sendWaiting(): the next batch goes as soon as one is through
    std::shared_ptr<bool> inFlightAnswered_;  // set by the answer to the batch under way
    platform::Lifetime lifetime_;
};

}  // namespace tarsio::core
