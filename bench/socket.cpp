// The socket client against the stock npm socket.io client, both on one frame server
// (bench/node/frame-server.js) and one event stream, measured in the same run:
//   Throughput/<size>/{tarsio,stock}  chat lines received, decoded and dispatched to a listener
//                                      that reads each line's text (items_per_second);
//   RoundTrip/{tarsio,stock}           emit, the server's echo, the listener: median_us, p99_us.
// Needs node and bench/node/node_modules (scripts/setup.sh).
#include <benchmark/benchmark.h>

#include <tarsio/core/socket_manager.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using tarsio::core::SocketEvent;
using tarsio::core::SocketManager;
using tarsio::core::SocketOptions;

namespace {

constexpr int kWarmUpRoundTrips = 200;
constexpr int kRoundTrips = 3000;

QString nodeDir() {
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/node");
}

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "bench_socket: %s\n", qPrintable(why));
    std::exit(1);
}

QString nodeProgram() {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) fail(QStringLiteral("node is not installed (run scripts/setup.sh)"));
    if (!QFileInfo::exists(nodeDir() +
                           QStringLiteral("/node_modules/socket.io-client/package.json"))) {
        fail(QStringLiteral("bench/node/node_modules is missing (run scripts/setup.sh)"));
    }
    return node;
}

// The frame server, started once for the whole program.
class FrameServer {
public:
    static FrameServer& instance() {
        static FrameServer server;
        return server;
    }
    int port() const { return port_; }
    ~FrameServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }

private:
    FrameServer() {
        process_.setProgram(nodeProgram());
        process_.setArguments({nodeDir() + QStringLiteral("/frame-server.js")});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000)) fail(QStringLiteral("the frame server did not start"));
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(10000))
                fail(QStringLiteral("the frame server said nothing"));
        }
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        if (!line.startsWith(QStringLiteral("PORT ")))
            fail(QStringLiteral("the frame server said: ") + line);
        port_ = line.mid(5).toInt();
    }
    QProcess process_;
    int port_ = 0;
};

// Runs the event loop until done() holds; a run that stalls for a minute ends the program.
void runUntil(const std::function<bool()>& done) {
    QElapsedTimer stall;
    stall.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (stall.hasExpired(60000)) fail(QStringLiteral("the socket stalled"));
    }
}

std::shared_ptr<SocketManager> connectedClient() {
    SocketOptions options;
    options.url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(FrameServer::instance().port()));
    options.reconnects = false;
    auto client = SocketManager::create(options);
    std::optional<bool> connected;
    client->connect([&connected](bool ok) { connected = ok; });
    runUntil([&connected] { return connected.has_value(); });
    if (!*connected) fail(QStringLiteral("the socket client could not connect"));
    return client;
}

// The stock client's own timings, one per run or round trip.
std::vector<double> stockClient(const QStringList& arguments) {
    QProcess client;
    client.setProgram(nodeProgram());
    client.setArguments(QStringList{nodeDir() + QStringLiteral("/stock-client.js"),
                                    QStringLiteral("--port"),
                                    QString::number(FrameServer::instance().port())} +
                        arguments);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start();
    if (!client.waitForFinished(300000) || client.exitCode() != 0)
        fail(QStringLiteral("the stock client failed"));
    const QJsonArray seconds = QJsonDocument::fromJson(client.readAllStandardOutput())
                                   .object()
                                   .value(u"seconds")
                                   .toArray();
    std::vector<double> result;
    for (const auto& value : seconds) result.push_back(value.toDouble());
    return result;
}

int linesPerRun(int size) {
    return size <= 200 ? 100000 : 30000;
}

void Throughput_tarsio(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int count = linesPerRun(size);
    auto client = connectedClient();
    int received = 0;
    qsizetype textLength = 0;
    client->on(QStringLiteral("chat_message"), [&](const SocketEvent& event) {
        textLength += event.object().value(u"message").toString().size();
        ++received;
    });
    const QJsonObject request{{QStringLiteral("count"), count}, {QStringLiteral("size"), size}};
    // One untimed run: connection buffers and allocator at their working size, as the stock
    // client's first run warms its JIT.
    client->emit(QStringLiteral("stream"), request);
    runUntil([&] { return received == count; });
    for (auto _ : state) {
        received = 0;
        QElapsedTimer timer;
        timer.start();
        client->emit(QStringLiteral("stream"), request);
        runUntil([&] { return received == count; });
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    benchmark::DoNotOptimize(textLength);
    state.SetItemsProcessed(state.iterations() * count);
}

void Throughput_stock(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int count = linesPerRun(size);
    const auto runs = static_cast<int>(state.max_iterations) + 1;
    const auto seconds =
        stockClient({QStringLiteral("--mode"), QStringLiteral("stream"), QStringLiteral("--count"),
                     QString::number(count), QStringLiteral("--size"), QString::number(size),
                     QStringLiteral("--runs"), QString::number(runs)});
    if (static_cast<int>(seconds.size()) != runs)
        fail(QStringLiteral("the stock client reported too few runs"));
    std::size_t run = 1;  // the first warms the JIT
    for (auto _ : state) state.SetIterationTime(seconds[run++]);
    state.SetItemsProcessed(state.iterations() * count);
}

void reportRoundTrips(benchmark::State& state, std::vector<double> seconds) {
    seconds.erase(seconds.begin(),
                  seconds.begin() + std::min<std::size_t>(kWarmUpRoundTrips, seconds.size()));
    if (seconds.empty()) fail(QStringLiteral("no round trips measured"));
    double total = 0;
    for (double s : seconds) total += s;
    std::sort(seconds.begin(), seconds.end());
    const auto at = [&seconds](double share) {
        return seconds[std::min(
            seconds.size() - 1,
            static_cast<std::size_t>(share * static_cast<double>(seconds.size())))];
    };
    for (auto _ : state) state.SetIterationTime(total);
    state.counters["median_us"] = at(0.5) * 1e6;
    state.counters["p99_us"] = at(0.99) * 1e6;
    state.counters["round_trips"] = static_cast<double>(seconds.size());
}

QJsonObject echoLine() {
    return {{QStringLiteral("sender_id"), QStringLiteral("u-1")},
            {QStringLiteral("name"), QStringLiteral("Viewer 1")},
            {QStringLiteral("message"),
             QStringLiteral("Is the café size true to fit? abcdefghijklmnopq")}};
}

void RoundTrip_tarsio(benchmark::State& state) {
    auto client = connectedClient();
    const QJsonObject line = echoLine();
    std::vector<double> seconds;
    seconds.reserve(kWarmUpRoundTrips + kRoundTrips);
    QElapsedTimer timer;
    qsizetype textLength = 0;
    client->on(QStringLiteral("echo"), [&](const SocketEvent& event) {
        seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        textLength += event.object().value(u"message").toString().size();
        if (seconds.size() == kWarmUpRoundTrips + kRoundTrips) return;
        timer.start();
        client->emit(QStringLiteral("echo"), line);
    });
    timer.start();
    client->emit(QStringLiteral("echo"), line);
    runUntil([&] { return seconds.size() == kWarmUpRoundTrips + kRoundTrips; });
    benchmark::DoNotOptimize(textLength);
    reportRoundTrips(state, std::move(seconds));
}

void RoundTrip_stock(benchmark::State& state) {
    reportRoundTrips(state, stockClient({QStringLiteral("--mode"), QStringLiteral("echo"),
                                         QStringLiteral("--count"),
                                         QString::number(kWarmUpRoundTrips + kRoundTrips)}));
}

}  // namespace

BENCHMARK(Throughput_tarsio)
    ->Name("Throughput/tarsio")
    ->Arg(120)
    ->Arg(1024)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK(Throughput_stock)
    ->Name("Throughput/stock")
    ->Arg(120)
    ->Arg(1024)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK(RoundTrip_tarsio)->Name("RoundTrip/tarsio")->Iterations(1)->UseManualTime();
BENCHMARK(RoundTrip_stock)->Name("RoundTrip/stock")->Iterations(1)->UseManualTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
