// The library under a flood from its socket, on the real clock: the show server, in a process of
// its own, sends 10,000 chat lines and 10,000 like counts a second (the count swinging between 0
// and a million, as a hostile server may) for 30 s to a live screen with its chat open, and drops
// the connection half way, so that the library reconnects and takes back everything it missed at
// once (the server keeps a lost session's events for it).
//   Flood/live   worst_lateness_ms  the longest the main event loop was late on a 5 ms timer over
//                                   the whole flood and the 5 s after it
//                storm_lateness_ms  the same over the 5 s from the drop on
//                heap_start_mb      heap in use (bench/heap.h) before the flood
//                heap_warm_mb       5 s into the flood
//                heap_peak_mb       the most, sampled every 100 ms
//                heap_end_mb        5 s after the flood
//                lines_per_second, likes_per_second  as received by the library's socket
// The chat list keeps its latest lines only and the hearts are bounded, so the heap stays flat
// after the first seconds.
//
// `bench_flood --serve` is the server side: the show server with a flood driver read from stdin
// ("flood SECONDS", "drop").

#include "event_loop.h"
#include "heap.h"

#include <benchmark/benchmark.h>

#include <tarsio/core/environment.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/view_controller.h>
#include <tarsio/show/tarsio_live_commerce.h>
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

using namespace tarsio;

namespace {

constexpr const char* kAppId = "tarsio-demo";
constexpr const char* kSecret = "tarsio-demo-secret";
constexpr int kEventsPerSecond = 10'000;  // of each kind
constexpr double kFloodSeconds = 30;
constexpr double kDropAt = 15;
constexpr double kProbeInterval = 0.005;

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
            server_.broadcast(
                QStringLiteral("chat_message"),
                QJsonObject{{QStringLiteral("sender_id"), QStringLiteral("viewer-%1").arg(sent_ % 97)},
                            {QStringLiteral("name"), QStringLiteral("Viewer %1").arg(sent_ % 97)},
                            {QStringLiteral("message"),
                             QStringLiteral("Is the %1 in stock in size 42? Line %2")
                                 .arg(sent_ % 2 ? QStringLiteral("blue") : QStringLiteral("red"))
                                 .arg(sent_)}});
            server_.broadcast(QStringLiteral("like_count"),
                              QJsonObject{{QStringLiteral("like_count"),
                                           sent_ % 2 == 0 ? 1'000'000 : 0}});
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

int serve(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    showserver::ShowServerOptions options;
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
    Server() {
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments({QStringLiteral("--serve")});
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

void Flood_live(benchmark::State& state) {
    for (auto _ : state) {
        Server server;
        platform::Window window;
        auto* host = new platform::ViewController();
        window.setRootViewController(host);
        window.makeKeyAndVisible();
        auto delegate = std::make_shared<NoProductPage>();
        auto entry = TarsioLiveCommerce::create(
            QString::fromLatin1(kAppId), QString::fromLatin1(kSecret), QStringLiteral("th"),
            std::make_shared<UserSettings>(QStringLiteral("host-user-7"), QStringLiteral("Anong"),
                                           QStringLiteral("THB")),
            false, delegate, nullptr, nullptr, nullptr, QStringLiteral("home-banner"));
        entry->present(host);
        waitUntil(
            [&] {
                auto* navigation = entry->navigationController();
                return navigation && entry->liveShowController() &&
                       navigation->topViewController() == entry->liveShowController() &&
                       !navigation->isTransitioning();
            },
            "the live screen was not shown");
        // The chat open over the show, as a viewer reading along.
        auto* screen = qobject_cast<LiveShowController*>(entry->liveShowController());
        if (screen == nullptr) fail("no live screen");
        screen->onChatTapped()();
        tarsio::bench::runFor(1000);

        qint64 lines = 0;
        qint64 likes = 0;
        const auto socket = LiveShowController::socketManager();
        if (!socket) fail("no socket");
        QObject counter;
        socket->on(QStringLiteral("chat_message"), [&](const core::SocketEvent&) { ++lines; },
                   &counter);
        socket->on(QStringLiteral("like_count"), [&](const core::SocketEvent&) { ++likes; },
                   &counter);

        malloc_trim(0);
        const double heapStart = heapMb();
        double heapWarm = 0;
        double heapPeak = heapStart;
        double worst = 0;
        double stormWorst = 0;
        bool dropped = false;
        QElapsedTimer clock;
        clock.start();
        double last = 0;
        double lastSample = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(static_cast<int>(kProbeInterval * 1000));
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const double now = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            const double late = (now - last - kProbeInterval) * 1000;
            last = now;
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
        state.counters["chat_lines_kept"] = entry->chatDataSource()->count();

        entry->dismiss();
        waitUntil([&] { return host->presentedViewController() == nullptr; },
                  "the library was not dismissed");
        entry.reset();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
}
BENCHMARK(Flood_live)->Name("Flood/live")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0) return serve(argc, argv);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
