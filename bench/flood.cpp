// The library under a flood from its socket, on the real clock: the show server, in a process of
// its own, sends 10,000 chat lines, 10,000 like counts and 10,000 viewer counts a second (the
// counts swinging between 0 and a million, as a hostile server may) for 30 s to a live screen with
// its chat open, and drops
// the connection half way, so that the library reconnects and takes back everything it missed at
// once (the server keeps a lost session's events for it).
//   Flood/live   worst_lateness_ms  the longest the main event loop was late on a 5 ms timer over
//                                   the whole flood and the 5 s after it
//                storm_lateness_ms  the same over the 5 s from the drop on
//                heap_start_mb      heap in use (bench/heap.h) before the flood
//                heap_warm_mb       5 s into the flood
//                heap_peak_mb       the most, sampled every 100 ms
//                heap_end_mb        5 s after the flood
//                lines_per_second, likes_per_second, viewers_per_second  as received by the
//                                   library's socket
// The chat list keeps its latest lines only and the hearts are bounded, so the heap stays flat
// after the first seconds.
//   Flood/recovery  worst_lateness_ms  the longest the main event loop was late on a 5 ms timer
//                                      from a lost connection, while the server sends 50,000 chat
//                                      lines the library misses, until 2 s after the library took
//                                      the last of them back
//                   recovery_ms        from the connection coming back to the last line received
//                   lines_recovered    lines received: every one of them once, or the run
//                                      fails naming the first line missing or repeated
//
// `bench_flood --serve [--recovery-events N]` is the server side: the show server (keeping up to N
// events for a lost connection) with a flood driver read from stdin ("flood SECONDS", "drop",
// "recover LINES": drop every connection and send that many lines while they are down).

#include "event_loop.h"
#include "heap.h"

#include <benchmark/benchmark.h>

#include <tarsio/core/environment.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/view_controller.h>
#include <tarsio/show/live_commerce_session.h>
#include <tarsio/showserver/show_server.h>
#include <tarsio/showserver/timeline.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace tarsio;

namespace {

constexpr const char* kAppId = "tarsio-demo";
constexpr const char* kSecret = "tarsio-demo-secret";
constexpr int kEventsPerSecond = 10'000;  // of each kind
constexpr double kFloodSeconds = 30;
constexpr double kDropAt = 15;
constexpr double kProbeInterval = 0.005;
constexpr qint64 kRecoveredLines = 50'000;
constexpr double kAfterRecovery = 2;

constexpr const char* kShow = R"({
  "show": {
    "id": "flood-show", "name": "Flash Sale", "starts_in": 0,
    "active_collection": {
      "id": "col-1", "name": "Today",
      "products": [
        { "id": "p-1", "title": "Runner Lite", "client_product_id": "SKU-1",
          "description": "Light running shoe.", "symbol": "฿", "price": 2490, "discount": 1990 }
      ]
    }
  },
  "events": []
})";

using tarsio::bench::fail;
using tarsio::bench::waitUntil;

double heapMb() {
    return static_cast<double>(tarsio::bench::heapInUse()) / (1024.0 * 1024.0);
}

// ---- The server side

// The number a chat line ends with ("... Line 123"), or -1.
qint64 lineNumber(const QString& message) {
    const qsizetype at = message.lastIndexOf(QLatin1String("Line "));
    bool ok = false;
    const qint64 n = at < 0 ? -1 : QStringView(message).mid(at + 5).toLongLong(&ok);
    return ok ? n : -1;
}

QJsonObject chatLine(qint64 n) {
    return QJsonObject{{QStringLiteral("sender_id"), QStringLiteral("viewer-%1").arg(n % 97)},
                       {QStringLiteral("name"), QStringLiteral("Viewer %1").arg(n % 97)},
                       {QStringLiteral("message"),
                        QStringLiteral("Is the %1 in stock in size 42? Line %2")
                            .arg(n % 2 ? QStringLiteral("blue") : QStringLiteral("red"))
                            .arg(n)}};
}

// Sends the flood at its rate: on each tick, every event due by the time elapsed.
class FloodDriver : public QObject {
public:
    explicit FloodDriver(showserver::ShowServer& server) : server_(server) {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, this, [this] { send(); });
    }

    void start(double seconds) {
        seconds_ = seconds;
        sent_ = 0;
        clock_.start();
        tick_.start();
    }

private:
    void send() {
        const double elapsed = std::min(seconds_, static_cast<double>(clock_.nsecsElapsed()) / 1e9);
        const auto due = static_cast<qint64>(elapsed * kEventsPerSecond);
        for (; sent_ < due; ++sent_) {
            server_.broadcast(QStringLiteral("chat_message"), chatLine(sent_));
            server_.broadcast(QStringLiteral("like_count"),
                              QJsonObject{{QStringLiteral("like_count"),
                                           sent_ % 2 == 0 ? 1'000'000 : 0}});
            server_.broadcast(
                QStringLiteral("active_live_users"),
                QJsonObject{{QStringLiteral("active_live_users"), sent_ % 2 == 0 ? 0 : 1'000'000}});
        }
        if (elapsed >= seconds_) {
            tick_.stop();
            std::printf("done %lld\n", static_cast<long long>(sent_));
            std::fflush(stdout);
        }
    }

    showserver::ShowServer& server_;
    QTimer tick_;
    QElapsedTimer clock_;
    double seconds_ = 0;
    qint64 sent_ = 0;
};

// Drops every connection and, once the server has let them go (their sessions kept for a
// recovery), sends `lines` chat lines, all before a client can come back.
void recover(showserver::ShowServer& server, qint64 lines) {
    server.disconnectClients();
    auto* wait = new QTimer(&server);
    QObject::connect(wait, &QTimer::timeout, &server, [&server, wait, lines] {
        if (server.connectedClientCount() > 0) return;
        wait->deleteLater();
        for (qint64 n = 0; n < lines; ++n) server.broadcast(QStringLiteral("chat_message"), chatLine(n));
    });
    wait->start(1);
}

int serve(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    showserver::ShowServerOptions options;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--recovery-events"));
        at >= 0 && at + 1 < arguments.size()) {
        options.recoveryEvents = arguments.at(at + 1).toLongLong();
    }
    auto timeline = showserver::parseTimeline(QByteArray(kShow));
    if (!timeline) fail("the show's timeline does not load");
    options.timeline = *timeline;
    showserver::ShowServer server(options);
    if (!server.start()) fail("the show server cannot listen");
    FloodDriver driver(server);
    std::printf("Show server on %s (socket %ssocket.io/)\n",
                server.baseUrl().toString().toUtf8().constData(),
                server.socketUrl().toString().toUtf8().constData());
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();  // the benchmark is gone
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (command.rfind("flood ", 0) == 0) {
                driver.start(std::stod(command.substr(6)));
            } else if (command == "drop") {
                server.disconnectClients();
            } else if (command.rfind("recover ", 0) == 0) {
                recover(server, std::stoll(command.substr(8)));
            }
        }
    });
    return QCoreApplication::exec();
}

// ---- The library side

class NoProductPage : public TarsioCommerceSDKDelegate {
public:
    platform::ViewController* productViewController(const std::shared_ptr<Product>&,
                                                    std::function<void()>) override {
        return nullptr;
    }
    void didSelectProduct(const std::shared_ptr<Product>&, platform::ViewController*) override {}
};

struct Server {
    explicit Server(QStringList extra = {}) {
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments(QStringList{QStringLiteral("--serve")} + extra);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted()) fail("cannot start the server side");
        const QRegularExpression banner(
            QStringLiteral("Show server on (\\S+) \\(socket (\\S+)socket\\.io/\\)"));
        QRegularExpressionMatch match;
        while (!match.hasMatch()) {
            if (!process.waitForReadyRead(10'000)) fail("the server did not say where it listens");
            printed += process.readAllStandardOutput();
            match = banner.match(QString::fromUtf8(printed));
        }
        core::CoreEnvironment::setCurrent({QUrl(match.captured(1)), QUrl(match.captured(2))});
    }
    ~Server() {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) process.kill();
    }
    void send(const char* command) {
        process.write(command);
        process.write("\n");
        process.waitForBytesWritten();
    }
    QProcess process;
    QByteArray printed;
};

// The library presented on a phone window, its live screen shown with the chat open over it, as
// a viewer reading along; dismissed and let go at the end.
class ChatOpenShow {
public:
    ChatOpenShow() {
        auto* host = new platform::ViewController();
        host_ = host;
        window_.setRootViewController(host);
        window_.makeKeyAndVisible();
        entry = TarsioLiveCommerce::create(
            QString::fromLatin1(kAppId), QString::fromLatin1(kSecret), QStringLiteral("th"),
            std::make_shared<UserSettings>(QStringLiteral("host-user-7"), QStringLiteral("Anong"),
                                           QStringLiteral("THB")),
            false, delegate_, nullptr, nullptr, nullptr, QStringLiteral("home-banner"));
        entry->present(host);
        waitUntil(
            [&] {
                auto* navigation = LiveCommerceSession::of(*entry).navigationController();
                return navigation && LiveCommerceSession::of(*entry).liveShowController() &&
                       navigation->topViewController() ==
                           LiveCommerceSession::of(*entry).liveShowController() &&
                       !navigation->isTransitioning();
            },
            "the live screen was not shown");
        auto* screen =
            qobject_cast<LiveShowController*>(LiveCommerceSession::of(*entry).liveShowController());
        if (screen == nullptr) fail("no live screen");
        screen->onChatTapped()();
        tarsio::bench::runFor(1000);
    }
    ~ChatOpenShow() {
        entry->dismiss();
        waitUntil([&] { return host_->presentedViewController() == nullptr; },
                  "the library was not dismissed");
        entry.reset();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    ChatOpenShow(const ChatOpenShow&) = delete;
    ChatOpenShow& operator=(const ChatOpenShow&) = delete;

    std::shared_ptr<TarsioLiveCommerce> entry;

private:
    platform::Window window_;
    platform::ViewController* host_ = nullptr;  // the window's root, owned by it
    std::shared_ptr<NoProductPage> delegate_ = std::make_shared<NoProductPage>();
};

// How late a precise 5 ms timer on the main thread fires, each time, from start().
class LatenessProbe {
public:
    explicit LatenessProbe(std::function<void(double now, double late)> onTick)
        : onTick_(std::move(onTick)) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(static_cast<int>(kProbeInterval * 1000));
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = seconds();
            const double late = (now - last_ - kProbeInterval) * 1000;
            last_ = now;
            onTick_(now, late);
        });
    }
    void start() {
        clock_.start();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    double seconds() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }

private:
    std::function<void(double, double)> onTick_;
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
};

void Flood_live(benchmark::State& state) {
    for (auto _ : state) {
        Server server;
        ChatOpenShow show;
        const std::shared_ptr<TarsioLiveCommerce>& entry = show.entry;

        qint64 lines = 0;
        qint64 likes = 0;
        qint64 viewers = 0;
        const auto socket = LiveShowController::socketManager();
        if (!socket) fail("no socket");
        QObject counter;
        socket->on(QStringLiteral("chat_message"), [&](const core::SocketEvent&) { ++lines; },
                   &counter);
        socket->on(QStringLiteral("like_count"), [&](const core::SocketEvent&) { ++likes; },
                   &counter);
        socket->on(
            QStringLiteral("active_live_users"), [&](const core::SocketEvent&) { ++viewers; },
            &counter);

        malloc_trim(0);
        const double heapStart = heapMb();
        double heapWarm = 0;
        double heapPeak = heapStart;
        double worst = 0;
        double stormWorst = 0;
        bool dropped = false;
        double lastSample = 0;
        LatenessProbe probe([&](double now, double late) {
            worst = std::max(worst, late);
            if (now >= kDropAt && now < kDropAt + 5) stormWorst = std::max(stormWorst, late);
            if (!dropped && now >= kDropAt) {
                dropped = true;
                server.send("drop");
            }
            if (now - lastSample >= 0.1) {
                lastSample = now;
                const double heap = heapMb();
                heapPeak = std::max(heapPeak, heap);
                if (heapWarm == 0 && now >= 5) heapWarm = heap;
            }
        });
        server.send("flood 30");
        probe.start();
        tarsio::bench::runFor(static_cast<int>((kFloodSeconds + 5) * 1000));
        probe.stop();
        const double heapEnd = heapMb();

        state.counters["worst_lateness_ms"] = worst;
        state.counters["storm_lateness_ms"] = stormWorst;
        state.counters["heap_start_mb"] = heapStart;
        state.counters["heap_warm_mb"] = heapWarm;
        state.counters["heap_peak_mb"] = heapPeak;
        state.counters["heap_end_mb"] = heapEnd;
        state.counters["lines_per_second"] = static_cast<double>(lines) / kFloodSeconds;
        state.counters["likes_per_second"] = static_cast<double>(likes) / kFloodSeconds;
        state.counters["viewers_per_second"] = static_cast<double>(viewers) / kFloodSeconds;
        state.counters["chat_lines_kept"] =
            LiveCommerceSession::of(*entry).chatDataSource()->count();
    }
}
BENCHMARK(Flood_live)->Name("Flood/live")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The connection lost while the server sends 50,000 chat lines, which it keeps for the library's
// session; the library comes back and takes every one of them back, with the chat open.
void Flood_recovery(benchmark::State& state) {
    for (auto _ : state) {
        Server server({QStringLiteral("--recovery-events"),
                       QString::number(kRecoveredLines + 1000)});
        ChatOpenShow show;
        const auto socket = LiveShowController::socketManager();
        if (!socket) fail("no socket");
        QObject counter;
        qint64 lines = 0;
        // How many times each line came, by its number; a number out of range counts as repeated.
        std::vector<std::uint8_t> times(static_cast<std::size_t>(kRecoveredLines), 0);
        std::optional<qint64> repeated;
        double lastLineAt = 0;
        std::optional<double> backAt;
        bool recovered = false;
        double worst = 0;
        LatenessProbe probe([&](double, double late) { worst = std::max(worst, late); });
        socket->on(
            QStringLiteral("chat_message"),
            [&](const core::SocketEvent& event) {
                ++lines;
                lastLineAt = probe.seconds();
                const qint64 n =
                    lineNumber(event.payload()["message"].string().value_or(QString()));
                if (n < 0 || n >= kRecoveredLines || ++times[static_cast<std::size_t>(n)] > 1) {
                    if (!repeated) repeated = n;
                }
            },
            &counter);
        socket->on(core::ClientEvent::reconnect,
                   [&](const core::ClientEventData& data) {
                       backAt = probe.seconds();
                       recovered = data.recovered;
                   },
                   &counter);

        probe.start();
        server.send(("recover " + std::to_string(kRecoveredLines)).c_str());
        waitUntil([&] { return lines >= kRecoveredLines; }, "the missed lines did not all come back",
                  60);
        tarsio::bench::runFor(static_cast<int>(kAfterRecovery * 1000));
        probe.stop();
        if (!recovered || !backAt) fail("the connection was not recovered");
        if (repeated) {
            fail(("line " + std::to_string(*repeated) + " was received twice or is not one sent")
                     .c_str());
        }
        if (const auto missing = std::find(times.begin(), times.end(), 0); missing != times.end()) {
            fail(("line " + std::to_string(missing - times.begin()) + " was not received").c_str());
        }

        state.counters["worst_lateness_ms"] = worst;
        state.counters["recovery_ms"] = (lastLineAt - *backAt) * 1000;
        state.counters["lines_recovered"] = static_cast<double>(lines);
    }
}
BENCHMARK(Flood_recovery)
    ->Name("Flood/recovery")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0) return serve(argc, argv);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
