#pragma once

// Public API: a host application reaches this header through view.h: the main scheduler its
// views' layout and animations run on.

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

namespace tarsio::platform {

class Scheduler;

// A handle on scheduled work. Copies refer to the same work; dropping a handle does not cancel
// it (work scheduled on the main queue runs unless cancelled, as callers expect).
class TimerHandle {
public:
    TimerHandle() = default;
    void cancel() const;
    bool isActive() const;
    explicit operator bool() const { return id_ != 0; }
    std::uint64_t id() const { return id_; }

private:
    friend class Scheduler;
    explicit TimerHandle(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

// All timing of the library goes through the scheduler: work for the next pass of the main loop,
// delayed work, repeating timers and animation frame ticks. Production runs on a Qt timer and a
// monotonic clock; tests switch to a manual clock and advance it, so a ten-second countdown runs in
// microseconds. Everything runs on the main thread.
//
// Dates. The library reads the current date (the wall clock) through currentDate(), never from Qt
// or the C++ library directly. On the real clock it is the system's date. The manual clock starts
// at the system's date when it is installed (or at the date a test sets) and moves only as the
// clock is advanced, so the time left until a show starts is tested like any other delay.
//
// Owners. Work given an owner is dropped, never run, once the owner is destroyed; work without one
// runs unless cancelled, so it must check that what it touches is still there.
class Scheduler {
public:
    static Scheduler& main();

    // Seconds on the scheduler's clock. Only differences are meaningful.
    double now() const;

    // The current date, in UTC (see above).
    QDateTime currentDate() const;
    // The same moment in seconds since 1970-01-01 UTC, with the clock's full precision.
    double currentDateSeconds() const;

    // When an owner is given, the work is skipped (and dropped) once the owner is destroyed.
    TimerHandle nextPass(std::function<void()> work, const QObject* owner = nullptr);
    TimerHandle after(double seconds, std::function<void()> work, const QObject* owner = nullptr);
    TimerHandle every(double interval, std::function<void()> work, const QObject* owner = nullptr);
    // Called on every display frame (60 per second) with the clock's time, until cancelled.
    TimerHandle onFrame(std::function<void(double now)> tick, const QObject* owner = nullptr);

    static constexpr double frameInterval = 1.0 / 60.0;

    void cancel(const TimerHandle& handle);
    bool isActive(const TimerHandle& handle) const;
    // Work still scheduled (frame subscriptions included).
    int pendingCount() const;

    bool isManual() const;
    // Manual clock only: moves time forward, running every piece of work that falls due on the
    // way, in time order (work added on the way runs too when it falls due). Frame ticks fire every
    // frameInterval and once more at the end, so animations present the end time's values.
    void advance(double seconds);
    // Manual clock only: runs the work that is due now (next-pass work), without moving time.
    void flush();

    // Used by ManualClock; switching drops all pending work.
    void useManualClock();
    void useRealClock();

    ~Scheduler();

private:
    friend class ManualClock;
    Scheduler();
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Test helper: puts the main scheduler on a manual clock for its lifetime.
class ManualClock {
public:
    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advance(double seconds) { Scheduler::main().advance(seconds); }
    void flush() { Scheduler::main().flush(); }
    double now() const { return Scheduler::main().now(); }
    // Sets the date the clock shows now; advancing moves it on from there.
    void setCurrentDate(const QDateTime& date);
};

}  // namespace tarsio::platform
