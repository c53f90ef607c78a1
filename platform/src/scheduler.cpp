#include <tarsio/platform/scheduler.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace tarsio::platform {

namespace {
// Repeated additions of decimal steps (0.1 ten times) land a hair short of the decimal total;
// work due within this margin of the target time still runs.
constexpr double kTimeEpsilon = 1e-9;

double systemDateSeconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}
}  // namespace

struct Scheduler::Impl {
    struct Entry {
        double due = 0;
        std::uint64_t seq = 0;
        double interval = 0;  // 0: once
        bool frame = false;
        std::function<void()> work;
        std::function<void(double)> tick;
        bool owned = false;
        QPointer<QObject> owner;
        double lastTick = -1;
    };

    std::map<std::uint64_t, Entry> entries;
    std::set<std::pair<std::pair<double, std::uint64_t>, std::uint64_t>> queue;  // ((due, seq), id)
    std::uint64_t nextId = 1;
    std::uint64_t nextSeq = 1;

    bool manual = false;
    double manualNow = 0;
    double manualDateAtZero = 0;  // the manual clock's date, in seconds since 1970, at time 0
    QElapsedTimer elapsed;
    QTimer driver;

    double now() const { return manual ? manualNow : elapsed.nsecsElapsed() / 1e9; }

    void enqueue(std::uint64_t id, Entry& e) {
        e.seq = nextSeq++;
        queue.insert({{e.due, e.seq}, id});
    }

    std::uint64_t add(Entry e) {
        const auto id = nextId++;
        auto [it, _] = entries.emplace(id, std::move(e));
        enqueue(id, it->second);
        rearm();
        return id;
    }

    void remove(std::uint64_t id) {
        auto it = entries.find(id);
        if (it == entries.end()) return;
        queue.erase({{it->second.due, it->second.seq}, id});
        entries.erase(it);
    }

    static Entry makeEntry(double due, double interval, const QObject* owner) {
        Entry e;
        e.due = due;
        e.interval = interval;
        e.owned = owner != nullptr;
        e.owner = const_cast<QObject*>(owner);
        return e;
    }

    bool ownerGone(const Entry& e) const { return e.owned && e.owner.isNull(); }

    // Runs the earliest entry due at or before `limit`. Returns false when none is due.
    bool runOne(double limit) {
        if (queue.empty()) return false;
        auto first = queue.begin();
        const double due = first->first.first;
        if (due > limit + kTimeEpsilon) return false;
        const auto id = first->second;
        queue.erase(first);
        auto it = entries.find(id);
        if (it == entries.end()) return true;
        if (manual) manualNow = std::max(manualNow, due);
        if (ownerGone(it->second)) {
            entries.erase(it);
            return true;
        }
        Entry& e = it->second;
        const bool repeating = e.interval > 0;
        if (repeating) {
            // Reschedule before running so that the work may cancel itself.
            e.due = due + e.interval;
            enqueue(id, e);
        }
        if (e.frame) {
            auto tick = e.tick;  // the entry may be removed while it runs
            e.lastTick = now();
            tick(now());
        } else if (repeating) {
            auto work = e.work;
            work();
        } else {
            auto work = std::move(e.work);
            entries.erase(it);
            work();
        }
        return true;
    }

    void rearm() {
        // After the application object is gone (a static owner cancelling its timers at exit)
        // there is no event loop to arm a timer on, and Qt warns of every attempt.
        if (manual || QCoreApplication::instance() == nullptr) return;
        if (queue.empty()) {
            driver.stop();
            return;
        }
        // A Qt timer holds an int of milliseconds: a longer wait is armed in steps (the driver
        // finds nothing due and arms again).
        constexpr double kLongestWaitMs = 24.0 * 3600 * 1000;
        const double wait = queue.begin()->first.first - now();
        const double ms = wait <= 0 ? 0 : std::min(std::ceil(wait * 1000.0), kLongestWaitMs);
        driver.start(static_cast<int>(ms));
    }

    void onDriver() {
        const double limit = now();
        // Bound the pass so that a zero-interval chain cannot starve the event loop.
        for (int guard = 0; guard < 10000 && runOne(limit); ++guard) {
        }
        rearm();
    }
};

Scheduler::Scheduler() : d_(std::make_unique<Impl>()) {
    d_->elapsed.start();
    d_->driver.setSingleShot(true);
    d_->driver.setTimerType(Qt::PreciseTimer);
    QObject::connect(&d_->driver, &QTimer::timeout, [this] { d_->onDriver(); });
}

Scheduler::~Scheduler() = default;

Scheduler& Scheduler::main() {
    static Scheduler instance;
    return instance;
}

double Scheduler::now() const { return d_->now(); }

double Scheduler::currentDateSeconds() const {
    return d_->manual ? d_->manualDateAtZero + d_->manualNow : systemDateSeconds();
}

QDateTime Scheduler::currentDate() const {
    const auto ms = static_cast<qint64>(std::floor(currentDateSeconds() * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

TimerHandle Scheduler::nextPass(std::function<void()> work, const QObject* owner) {
    return after(0, std::move(work), owner);
}

TimerHandle Scheduler::after(double seconds, std::function<void()> work, const QObject* owner) {
    auto e = Impl::makeEntry(now() + std::max(0.0, seconds), 0, owner);
    e.work = std::move(work);
    return TimerHandle(d_->add(std::move(e)));
}

TimerHandle Scheduler::every(double interval, std::function<void()> work, const QObject* owner) {
    interval = std::max(interval, 1e-3);
    auto e = Impl::makeEntry(now() + interval, interval, owner);
    e.work = std::move(work);
    return TimerHandle(d_->add(std::move(e)));
}

TimerHandle Scheduler::onFrame(std::function<void(double)> tick, const QObject* owner) {
    auto e = Impl::makeEntry(now() + frameInterval, frameInterval, owner);
    e.frame = true;
    e.tick = std::move(tick);
    return TimerHandle(d_->add(std::move(e)));
}

void Scheduler::cancel(const TimerHandle& handle) {
    d_->remove(handle.id_);
    d_->rearm();
}

bool Scheduler::isActive(const TimerHandle& handle) const {
    auto it = d_->entries.find(handle.id_);
    return it != d_->entries.end() && !d_->ownerGone(it->second);
}

int Scheduler::pendingCount() const {
    int count = 0;
    for (const auto& [id, e] : d_->entries) {
        if (!d_->ownerGone(e)) ++count;
    }
    return count;
}

bool Scheduler::isManual() const { return d_->manual; }

void Scheduler::advance(double seconds) {
    Q_ASSERT_X(d_->manual, "Scheduler::advance", "only the manual clock can be advanced");
    if (!d_->manual) return;
    const double target = d_->manualNow + std::max(0.0, seconds);
    while (d_->runOne(target)) {
    }
    d_->manualNow = std::max(d_->manualNow, target);
    // One last frame at the end time, so that animations show the values of the time reached.
    std::vector<std::uint64_t> frames;
    for (const auto& [id, e] : d_->entries) {
        if (e.frame && e.lastTick < d_->manualNow) frames.push_back(id);
    }
    for (auto id : frames) {
        auto it = d_->entries.find(id);
        if (it == d_->entries.end()) continue;
        if (d_->ownerGone(it->second)) {
            d_->remove(id);
            continue;
        }
        it->second.lastTick = d_->manualNow;
        auto tick = it->second.tick;
        tick(d_->manualNow);
    }
}

void Scheduler::flush() { advance(0); }

void Scheduler::useManualClock() {
    d_->driver.stop();
    d_->entries.clear();
    d_->queue.clear();
    d_->manual = true;
    d_->manualNow = 0;
    d_->manualDateAtZero = systemDateSeconds();
}

void Scheduler::useRealClock() {
    d_->entries.clear();
    d_->queue.clear();
    d_->manual = false;
    d_->rearm();
}

void TimerHandle::cancel() const { Scheduler::main().cancel(*this); }

bool TimerHandle::isActive() const { return Scheduler::main().isActive(*this); }

ManualClock::ManualClock() { Scheduler::main().useManualClock(); }

ManualClock::~ManualClock() { Scheduler::main().useRealClock(); }

void ManualClock::setCurrentDate(const QDateTime& date) {
    auto& s = Scheduler::main();
    s.d_->manualDateAtZero = static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - s.now();
}

}  // namespace tarsio::platform
