/*
 * Queues analytics events as JSON records and posts them in batches to one endpoint through
 * APIManager. The first inFlight_ entries of queue_ form the batch under way and the rest wait.
 * Sends are timed on the platform Scheduler, after batchDelay or at the next pass when a batch is
 * full. An answer either completes the batch, drops it, retries it with exponential backoff, or
 * renews the token under the limits of a SignInPause. A process-wide QuitWait tracks live trackers
 * and the last batches of destroyed ones, so the application's aboutToQuit can flush them and
 * wait, on the main thread, until they settle or a time limit passes.
 */
#include <tarsio/core/event_tracker.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace tarsio::core {

using Event = EventTracker::Event;
using platform::Scheduler;

namespace {

Q_LOGGING_CATEGORY(lcAnalytics, "tarsio.core.analytics", QtWarningMsg)

// Whether sending the same batch again may succeed: no answer, a server fault, or a refusal that
// names a passing cause (timeout, rate limit).
bool worthRetrying(const APIError& error) {
    // Example: a network error or a server answer of 503, 408 or 429 is retried; 400, 404 or any
    // other kind of error is not.
    if (error.kind() == APIError::Kind::network) return true;
    if (error.kind() != APIError::Kind::server) return false;
    const int status = error.status();
    return status >= 500 || status == 408 || status == 429;
}

QString iso(const QDateTime& date) {
    // UTC with milliseconds, so records made in different time zones compare directly.
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// What an application's quit waits for: the trackers alive, and the last batches of destroyed
// ones still under way. All on the main thread.
struct QuitWait {
    // A destroyed tracker's last batch: its "answered" flag, held by the batch's completion, and
    // the adapter that carries it, kept here (not by the completion, which the adapter itself
    // holds) until the answer comes or the adapter drops the completion unanswered.
    struct LastBatch {
        std::weak_ptr<const bool> answered;
        std::shared_ptr<HTTPAdapter> adapter;
    };

    // Raw pointers added by each constructor and removed by its destructor, so the quit code only
    // touches trackers still alive.
    std::set<EventTracker*> trackers;
    std::vector<LastBatch> lastBatches;
    QPointer<QCoreApplication> hookedTo;  // the application whose aboutToQuit calls us

    // Settled entries are pruned before adding, so the list does not grow with batches that were
    // answered long ago.
    void keep(std::weak_ptr<const bool> answered, std::shared_ptr<HTTPAdapter> adapter) {
        lastBatchesUnderWay();
        lastBatches.push_back({std::move(answered), std::move(adapter)});
    }

    bool lastBatchesUnderWay() {
        // An entry is settled once its flag is set, or once the completion holding the flag is
        // gone and the weak pointer expires, which means the adapter dropped it unanswered.
        std::erase_if(lastBatches, [](const LastBatch& batch) {
            const auto answered = batch.answered.lock();
            return !answered || *answered;
        });
        return !lastBatches.empty();
    }
};

QuitWait& quitWait() {
    // Never destroyed: a tracker held by a static object may go after every static of this file.
    static auto* wait = new QuitWait;
    return *wait;
}

void hookQuit() {
    QCoreApplication* app = QCoreApplication::instance();
    QuitWait& wait = quitWait();
    // Each application instance is hooked once. With no application yet nothing is hooked, and a
    // tracker built later hooks it; a new application after the old one is gone is hooked again,
    // because hookedTo is a QPointer.
    if (app == nullptr || wait.hookedTo == app) return;
    wait.hookedTo = app;
    // The application is the context object, so the connection ends when the application is
    // destroyed.
    QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                     [] { EventTracker::sendAllBeforeQuit(); });
}

// The show and collection fields shared by several catalog, like, share and chat events.
QJsonObject collection(const QString& showId, const QString& collectionId,
                       const QString& collectionName) {
    return {{QStringLiteral("show_id"), showId},
            {QStringLiteral("collection_id"), collectionId},
            {QStringLiteral("collection_name"), collectionName}};
}

}  // namespace

QString Event::screenName(Screen screen) {
    switch (screen) {
        case Screen::loadingScreen:
            return QStringLiteral("loading_screen");
        case Screen::noLiveShowScreen:
            return QStringLiteral("no_live_show_screen");
        case Screen::liveShowScreen:
            return QStringLiteral("live_show_screen");
        case Screen::clientScreen:
            return QStringLiteral("client_screen");
        case Screen::networkErrorScreen:
            return QStringLiteral("network_error_screen");
    }
    // A value outside the enumeration gives an empty screen name.
    return {};
}

Event Event::screenShown(const QString& showId, Screen screen) {
    return {Kind::screenShown,
            {{QStringLiteral("show_id"), showId}, {QStringLiteral("screen"), screenName(screen)}}};
}

Event Event::initializationError(const QString& showId, const QString& message,
                                 const QString& latency) {
    return {Kind::initializationError,
            {{QStringLiteral("show_id"), showId},
             {QStringLiteral("message"), message},
             {QStringLiteral("latency"), latency}}};
}

Event Event::sessionStart(const QString& entryPoint) {
    return {Kind::sessionStart, {{QStringLiteral("entry_point"), entryPoint}}};
}

Event Event::showClosed(const QString& showId) {
    return {Kind::showClosed, {{QStringLiteral("show_id"), showId}}};
}

Event Event::catalogShown(const QString& showId, const QString& collectionId,
                          const QString& collectionName, bool expanded) {
    QJsonObject p = collection(showId, collectionId, collectionName);
    p.insert(QStringLiteral("expanded"), expanded);
    return {Kind::catalogShown, p};
}

Event Event::catalogClosed(const QString& showId, const QString& collectionId,
                           const QString& collectionName) {
    return {Kind::catalogClosed, collection(showId, collectionId, collectionName)};
}

Event Event::likeTapped(const QString& showId, const QString& collectionId,
                        const QString& collectionName, const QString& latency) {
    QJsonObject p = collection(showId, collectionId, collectionName);
    p.insert(QStringLiteral("latency"), latency);
    return {Kind::likeTapped, p};
}

Event Event::shareTapped(const QString& showId, const QString& collectionId,
                         const QString& collectionName, const QString& latency) {
    QJsonObject p = collection(showId, collectionId, collectionName);
    p.insert(QStringLiteral("latency"), latency);
    return {Kind::shareTapped, p};
}

Event Event::chatOpened(const QString& showId) {
    return {Kind::chatOpened, {{QStringLiteral("show_id"), showId}}};
}

Event Event::chatMessageSent(const QString& showId, const QString& text,
                             const QString& collectionId, const QString& collectionName) {
    QJsonObject p = collection(showId, collectionId, collectionName);
    p.insert(QStringLiteral("text"), text);
    return {Kind::chatMessageSent, p};
}

Event Event::chatClosed(const QString& showId) {
    return {Kind::chatClosed, {{QStringLiteral("show_id"), showId}}};
}

Event Event::collectionUpdated(const QString& collectionId, const QString& collectionName) {
    return {Kind::collectionUpdated,
            {{QStringLiteral("collection_id"), collectionId},
             {QStringLiteral("collection_name"), collectionName}}};
}

Event Event::controlsToggled(const QString& showId, bool visible) {
    return {Kind::controlsToggled,
            {{QStringLiteral("show_id"), showId}, {QStringLiteral("visible"), visible}}};
}

Event Event::custom(const QString& name, const QString& value) {
    return {Kind::custom, {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}}};
}

Event Event::viewItemTapped(const QString& showId, const QString& productId,
                            const QString& clientProductId) {
    return {Kind::viewItemTapped,
            {{QStringLiteral("show_id"), showId},
             {QStringLiteral("product_id"), productId},
             {QStringLiteral("client_product_id"), clientProductId}}};
}

Event Event::productImageTapped(const QString& showId, const QString& productId,
                                const QString& clientProductId) {
    return {Kind::productImageTapped,
            {{QStringLiteral("show_id"), showId},
             {QStringLiteral("product_id"), productId},
             {QStringLiteral("client_product_id"), clientProductId}}};
}

Event Event::sessionDuration(const QString& showId, const QDateTime& start, const QDateTime& end) {
    return {Kind::sessionDuration,
            {{QStringLiteral("show_id"), showId},
             {QStringLiteral("start"), iso(start)},
             {QStringLiteral("end"), iso(end)},
             {QStringLiteral("duration"), static_cast<double>(start.msecsTo(end)) / 1000.0}}};
}

Event Event::chatKeyboardToggled(const QString& showId, bool visible) {
    return {Kind::chatKeyboardToggled,
            {{QStringLiteral("show_id"), showId}, {QStringLiteral("visible"), visible}}};
}

QString Event::name() const {
    switch (kind_) {
        case Kind::screenShown:
            return QStringLiteral("screen_shown");
        case Kind::initializationError:
            return QStringLiteral("initialization_error");
        case Kind::sessionStart:
            return QStringLiteral("session_start");
        case Kind::showClosed:
            return QStringLiteral("show_closed");
        case Kind::catalogShown:
            return QStringLiteral("catalog_shown");
        case Kind::catalogClosed:
            return QStringLiteral("catalog_closed");
        case Kind::likeTapped:
            return QStringLiteral("like_tapped");
        case Kind::shareTapped:
            return QStringLiteral("share_tapped");
        case Kind::chatOpened:
            return QStringLiteral("chat_opened");
        case Kind::chatMessageSent:
            return QStringLiteral("chat_message_sent");
        case Kind::chatClosed:
            return QStringLiteral("chat_closed");
        case Kind::collectionUpdated:
            return QStringLiteral("collection_updated");
        case Kind::controlsToggled:
            return QStringLiteral("controls_toggled");
        case Kind::custom:
            return QStringLiteral("custom");
        case Kind::viewItemTapped:
            return QStringLiteral("view_item_tapped");
        case Kind::productImageTapped:
            return QStringLiteral("product_image_tapped");
        case Kind::sessionDuration:
            return QStringLiteral("session_duration");
        case Kind::chatKeyboardToggled:
            return QStringLiteral("chat_keyboard_toggled");
    }
    // A kind outside the enumeration gives an empty event name.
    return {};
}

EventTracker::EventTracker(std::shared_ptr<APIManager> api, QString appId, Options options)
    : api_(std::move(api)), appId_(std::move(appId)), options_(options) {
    // Example: maxBatchSize 0 becomes 1, and maxQueuedEvents 5 with a batch size of 20 becomes 20,
    // so a full batch always fits in the queue.
    options_.maxBatchSize = std::max(1, options_.maxBatchSize);
    options_.maxQueuedEvents = std::max(options_.maxBatchSize, options_.maxQueuedEvents);
    quitWait().trackers.insert(this);
    hookQuit();
}

EventTracker::EventTracker(std::shared_ptr<APIManager> api, QString appId)
    : EventTracker(std::move(api), std::move(appId), Options{}) {}

EventTracker::~EventTracker() {
    // Removed first, so a quit wait started from here on never reaches this tracker.
    quitWait().trackers.erase(this);
    // A batch still under way lives on in the adapter; keeping its flag with the adapter lets a
    // quit wait for its answer.
    if (inFlight_ > 0 && inFlightAnswered_ && api_)
        quitWait().keep(inFlightAnswered_, api_->adapter());
    timer_.cancel();
    // Whatever is still waiting goes out in one last batch. The adapter is kept alive until the
    // answer (or its time limit) comes; nobody is told the outcome, but a quit waits for it.
    const std::size_t waiting = queue_.size() - inFlight_;
    if (waiting == 0 || !api_) return;
    QJsonArray events;
    for (std::size_t i = inFlight_; i < queue_.size(); ++i) events.append(queue_[i].record);
    APIRequest request(HTTPMethod::post, QString::fromLatin1(endpoint));
    request.parameters = QJsonObject{{QStringLiteral("events"), events}};
    auto http = api_->makeHTTPRequest(request);
    if (!http) return;
    std::shared_ptr<HTTPAdapter> adapter = api_->adapter();
    if (!adapter) return;
    auto answered = std::make_shared<bool>(false);
    quitWait().keep(answered, adapter);
    // The completion holds only the flag and not this tracker, which is being destroyed.
    adapter->send(*http, [answered](HTTPResult) { *answered = true; });
}

// Each tracker's retry pause is cancelled and its waiting events sent in draining mode, so every
// answer sends the next batch straight away.
void EventTracker::sendAllBeforeQuit(std::chrono::milliseconds limit) {
    QuitWait& wait = quitWait();
    // A copy: a tracker's callback may destroy another.
    const std::set<EventTracker*> trackers = wait.trackers;
    for (EventTracker* tracker : trackers) {
        if (!wait.trackers.contains(tracker)) continue;
        // No time is left for a pause.
        if (tracker->retryPause_) {
            tracker->timer_.cancel();
            tracker->retryPause_ = false;
        }
        tracker->sendWaiting();
    }
    // Settled means no last batch is pending and each tracker is empty, has no API, or sits idle
    // in a retry pause after a failure.
    const auto settled = [&wait] {
        if (wait.lastBatchesUnderWay()) return false;
        return std::all_of(wait.trackers.begin(), wait.trackers.end(), [](EventTracker* t) {
            return t->queue_.empty() || !t->api_ || (t->inFlight_ == 0 && t->retryPause_);
        });
    };
    // With no application no event loop can run, so there is nothing to wait on.
    if (settled() || QCoreApplication::instance() == nullptr) return;
    // The answers come through the event loop; the platform scheduler may stand still (a
    // manual clock), so the wait is on the real clock, and a failed batch is not waited for.
    const QDeadlineTimer deadline(limit);
    QEventLoop loop;
    QTimer check;
    // The check runs every 10 ms; user input is not processed while the loop waits.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (settled() || deadline.hasExpired()) loop.quit();
    });
    check.start(10);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QJsonObject EventTracker::record(const Event& event, const QString& profileId, const QString& appId,
                                 const QDateTime& timestamp) {
    return {{QStringLiteral("name"), event.name()},
            {QStringLiteral("properties"), event.properties()},
            {QStringLiteral("profile_id"), profileId},
            {QStringLiteral("app_id"), appId},
            {QStringLiteral("timestamp"), iso(timestamp)}};
}

// A null pause leaves the earlier pause in place.
void EventTracker::setTokenRenewal(TokenRenewal renewal, std::shared_ptr<SignInPause> pause) {
    tokenRenewal_ = std::move(renewal);
    if (pause) renewalPause_ = std::move(pause);
}

void EventTracker::send(const Event& event, Callback callback) {
    queue_.push_back(
        {record(event, profileId_, appId_, Scheduler::main().currentDate()), std::move(callback)});
    // Full: the oldest event that is not under way makes room.
    while (queue_.size() > static_cast<std::size_t>(options_.maxQueuedEvents) &&
           queue_.size() > inFlight_) {
        auto dropped = std::move(queue_[inFlight_]);
        queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(inFlight_));
        ++dropped_;
        if (dropped.callback) dropped.callback(false);
    }
    // A retry pause whose timer is gone (the scheduler's clock was switched) no longer holds.
    if (retryPause_ && !timer_.isActive()) retryPause_ = false;
    // While a batch is under way or paused, its answer or timer starts the next send.
    if (inFlight_ > 0 || retryPause_) return;
    const bool full = queue_.size() >= static_cast<std::size_t>(options_.maxBatchSize);
    if (full) {
        schedule(0);
    } else if (!timer_.isActive()) {
        schedule(options_.batchDelay);
    }
}

// A pending timer is cancelled and the batch goes out now, unless one is under way, a retry pause
// holds, or nothing is queued.
void EventTracker::flush() {
    if (retryPause_ && !timer_.isActive()) retryPause_ = false;
    if (inFlight_ > 0 || retryPause_ || queue_.empty()) return;
    timer_.cancel();
    sendBatch();
}

void EventTracker::sendWaiting() {
    if (queue_.empty()) return;
    // The flag stays set until the queue empties, as seen in sendNext.
    draining_ = true;
    flush();
}

void EventTracker::sendNext(bool full) {
    if (queue_.empty()) {
        draining_ = false;
        return;
    }
    // Straight from the answer, not through the scheduler: a quit's wait runs on its own.
    if (draining_) {
        sendBatch();
        return;
    }
    // A full queue goes out at the next pass; a partial one waits batchDelay.
    schedule(full ? 0 : options_.batchDelay);
}

void EventTracker::schedule(double delay) {
    timer_.cancel();
    // The watch makes a timer that fires after the tracker is destroyed do nothing. Firing ends
    // any retry pause, because the pause is exactly this timer.
    const platform::Lifetime::Watch life = lifetime_.watch();
    auto work = [this, life] {
        if (life.ended()) return;
        retryPause_ = false;
        sendBatch();
    };
    timer_ = delay <= 0 ? Scheduler::main().nextPass(work) : Scheduler::main().after(delay, work);
}

APIRequest EventTracker::batchRequest(std::size_t count) const {
    QJsonArray events;
    // The first count entries of the queue, which are the ones in flight.
    for (std::size_t i = 0; i < count; ++i) events.append(queue_[i].record);
    APIRequest request(HTTPMethod::post, QString::fromLatin1(endpoint));
    request.parameters = QJsonObject{{QStringLiteral("events"), events}};
    return request;
}

void EventTracker::sendBatch() {
    if (inFlight_ > 0 || queue_.empty() || !api_) return;
    // Example: 45 queued events with maxBatchSize 20 put 20 in flight.
    inFlight_ = std::min(queue_.size(), static_cast<std::size_t>(options_.maxBatchSize));
    const platform::Lifetime::Watch life = lifetime_.watch();
    // The batch outlives the tracker: the destructor keeps its adapter until the answer comes,
    // and a quit waits for it.
    auto answered = std::make_shared<bool>(false);
    // The flag is shared with the destructor so a batch that outlives the tracker can still be
    // waited for.
    inFlightAnswered_ = answered;
    api_->sendRequest(
        batchRequest(inFlight_),
        [this, life, answered] {
            *answered = true;
            if (!life.ended()) batchSucceeded();
        },
        [this, life, answered](const APIError& error) {
            *answered = true;
            if (!life.ended()) batchFailed(error);
        });
}

void EventTracker::batchSucceeded() {
    std::vector<Callback> callbacks;
    // Callbacks are moved out before the entries are erased and called after the next send starts,
    // so a callback that sends or destroys the tracker finds a consistent queue; the watch stops
    // the loop if a callback destroyed the tracker.
    for (std::size_t i = 0; i < inFlight_; ++i) callbacks.push_back(std::move(queue_[i].callback));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(inFlight_));
    inFlight_ = 0;
    failures_ = 0;
    renewedForBatch_ = false;
    // A success after a token refusal tells the pause that the renewal helped.
    if (std::exchange(tokenRefused_, false)) renewalPause_->helped();
    sendNext(queue_.size() >= static_cast<std::size_t>(options_.maxBatchSize));
    const platform::Lifetime::Watch life = lifetime_.watch();
    for (auto& callback : callbacks) {
        if (life.ended()) return;
        if (callback) callback(true);
    }
}

// Counts the batch as dropped and moves to the next one without batchDelay; callbacks get false.
void EventTracker::dropBatch() {
    std::vector<Callback> callbacks;
    for (std::size_t i = 0; i < inFlight_; ++i) callbacks.push_back(std::move(queue_[i].callback));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(inFlight_));
    dropped_ += static_cast<int>(inFlight_);
    inFlight_ = 0;
    failures_ = 0;
    renewedForBatch_ = false;
    sendNext(true);
    const platform::Lifetime::Watch life = lifetime_.watch();
    for (auto& callback : callbacks) {
        if (life.ended()) return;
        if (callback) callback(false);
    }
}

void EventTracker::batchRefused(const APIError& error) {
    // One warning per status code; later refusals with the same code are dropped without a log
    // line.
    if (reportedRefusals_.insert(error.status()).second) {
        qCWarning(lcAnalytics).noquote()
            << "dropping an analytics batch of" << inFlight_ << "events:" << error.message()
            << "(further batches refused the same way are dropped quietly)";
    }
    dropBatch();
}

void EventTracker::batchRefusedForToken() {
    tokenRefused_ = true;
    // A batch gets at most one renewal, and the pause's take decides whether a renewal is allowed
    // at the current time.
    if (renewedForBatch_ || !renewalPause_->take(Scheduler::main().now())) {
        // Refused with a token just had, or a sign-in was had lately: no other one yet.
        holdUntilRenewal();
        return;
    }
    // The batch stays under way (nothing overtakes it) while a new token is had.
    renewedForBatch_ = true;
    const platform::Lifetime::Watch life = lifetime_.watch();
    tokenRenewal_([this, life](bool renewed) {
        if (life.ended()) return;
        if (!renewed) {
            holdUntilRenewal();
            return;
        }
        // Clearing the count lets sendBatch send again from the front of the queue: the same
        // entries plus any newer ones, up to maxBatchSize.
        inFlight_ = 0;
        sendBatch();
    });
}

void EventTracker::holdUntilRenewal() {
    inFlight_ = 0;
    renewedForBatch_ = false;
    const std::optional<double> next = renewalPause_->nextAllowed();
    // Example: a next allowed time of 30 with now at 12 gives a delay of 18; a past time gives 0,
    // and no known time gives kFirstRenewalPause.
    schedule(next ? std::max(0.0, *next - Scheduler::main().now()) : kFirstRenewalPause);
    // The pause holds until the scheduled timer fires and clears it.
    retryPause_ = true;
}

void EventTracker::batchFailed(const APIError& error) {
    // A 401 goes to renewal only when a renewal is set; otherwise it is not worth retrying and the
    // batch is dropped.
    if (error.kind() == APIError::Kind::server && error.status() == 401 && tokenRenewal_) {
        batchRefusedForToken();
        return;
    }
    if (!worthRetrying(error)) {
        batchRefused(error);
        return;
    }
    inFlight_ = 0;
    ++failures_;
    // Example: retryDelay 2 after 3 failures gives 2 × 4 = 8, capped at maxRetryDelay; the
    // exponent stops at 30, so the power stays finite.
    const double delay = std::min(options_.maxRetryDelay,
                                  options_.retryDelay * std::pow(2.0, std::min(failures_ - 1, 30)));
    schedule(delay);
    retryPause_ = true;
}

}  // namespace tarsio::core
