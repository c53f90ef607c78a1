// The socket client against the stock npm socket.io client, both on one frame server
// (bench/node/frame-server.js) and one event stream, measured in the same run:
//   Throughput/{tarsio,stock}/<size>     chat lines received, decoded and dispatched to a listener
//                                        that reads each line's sender, name and text, as the
//                                        library's chat does (items_per_second);
//   RoundTrip/<placement>/{tarsio,stock} emit, the server's echo, the listener: median_us, p99_us;
//   Memory/tarsio/120                    1,000,000 chat lines of 120 bytes at the server's full
//                                        speed: the heap in use at most above what it was before
//                                        the stream (heap_peak_mb), how fast it grew over the
//                                        stream's second half (heap_growth_mb_per_s) and the
//                                        process's resident memory at most (rss_peak_mb), each
//                                        sampled every 20 ms.
// The round trip is measured in two placements, since the scheduler's choice of CPUs sways it more
// than either client does: one_cpu pins the client (every thread of it) and the frame server to
// one CPU, two_cpus pins them to two different CPUs. Needs node and bench/node/node_modules
// (scripts/setup.sh).
#include "heap.h"

#include <benchmark/benchmark.h>

#include <tarsio/core/socket_manager.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using tarsio::core::SocketEvent;
using tarsio::core::SocketManager;
using tarsio::core::SocketOptions;

namespace {

constexpr int kWarmUpRoundTrips = 200;
constexpr int kRoundTrips = 3000;

// The stock client's folder, fixed at configure time (__FILE__ may be relative in a build made
// through a compiler cache).
QString nodeDir() {
    return QStringLiteral(TARSIO_BENCH_NODE_DIR);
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

// --- placement -------------------------------------------------------------------------------

enum class Placement { oneCpu, twoCpus };

// The CPUs the program may use, as it started.
const std::vector<int>& allowedCpus() {
    static const std::vector<int> cpus = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        std::vector<int> found;
        if (sched_getaffinity(0, sizeof set, &set) == 0) {
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                if (CPU_ISSET(cpu, &set)) found.push_back(cpu);
            }
        }
        return found;
    }();
    return cpus;
}

cpu_set_t cpuSet(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) CPU_SET(cpu, &set);
    return set;
}

// Every thread of the process onto the CPUs (a thread started later inherits its starter's).
void pinProcess(qint64 pid, const std::vector<int>& cpus) {
    const cpu_set_t set = cpuSet(cpus);
    const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) sched_setaffinity(thread.toInt(), sizeof set, &set);
}

// The client's and the server's CPU in a placement.
std::pair<int, int> cpusOf(Placement placement) {
    const auto& cpus = allowedCpus();
    if (cpus.size() < 2) fail(QStringLiteral("the round trip needs two CPUs to place client and server"));
    return {cpus[0], placement == Placement::oneCpu ? cpus[0] : cpus[1]};
}

// The frame server, started once for the whole program.
class FrameServer {
public:
    static FrameServer& instance() {
        static FrameServer server;
        return server;
    }
    int port() const { return port_; }
    qint64 pid() const { return process_.processId(); }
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

// Runs the event loop until done() holds, sleeping between events (processEvents() with a time
// limit would return at once when nothing is pending, and the loop would spin on a CPU the server
// needs); a run in which `progress` stays still for a minute ends the program (on a loaded machine,
// or pinned to one busy CPU, a whole run may take longer).
void runUntil(const std::function<bool()>& done, const std::function<qint64()>& progress = {}) {
    QElapsedTimer stall;
    stall.start();
    QTimer wake;  // to look at the stall when nothing comes
    wake.start(1000);
    qint64 last = progress ? progress() : 0;
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (progress && progress() != last) {
            last = progress();
            stall.restart();
        }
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

// The stock client's own timings, one per run or round trip; started on `cpu` when given.
std::vector<double> stockClient(const QStringList& arguments, std::optional<int> cpu = {}) {
    QProcess client;
    if (cpu) {
        client.setChildProcessModifier([cpu = *cpu] {
            const cpu_set_t set = cpuSet({cpu});
            sched_setaffinity(0, sizeof set, &set);
        });
    }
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

// What the library's chat listener reads of a line (sdk/show/live_state.cpp): its sender, text
// and name, each as text. Answers their length, so that nothing of it is optimised away.
qsizetype readChatLine(const SocketEvent& event) {
    const tarsio::core::SocketValue data = event.payload();
    qsizetype length = 0;
    for (const char* key : {"sender_id", "message", "name"}) {
        length += data[key].string().value_or(QString()).size();
    }
    return length;
}

int linesPerRun(int size) {
    return size <= 200 ? 100000 : 30000;
}

// A client of the frame server whose listener reads each chat line as the library's chat does.
struct ChatStream {
    ChatStream() {
        client->on(QStringLiteral("chat_message"), [this](const SocketEvent& event) {
            textLength += readChatLine(event);
            ++received;
        });
    }
    ~ChatStream() { benchmark::DoNotOptimize(textLength); }
    ChatStream(const ChatStream&) = delete;
    ChatStream& operator=(const ChatStream&) = delete;

    // Asks the server for `count` lines of `size` bytes and runs the event loop until all came.
    void run(int count, int size) {
        received = 0;
        client->emit(QStringLiteral("stream"),
                     QJsonObject{{QStringLiteral("count"), count}, {QStringLiteral("size"), size}});
        runUntil([&] { return received == count; }, [&] { return qint64(received); });
    }

    std::shared_ptr<SocketManager> client = connectedClient();
    int received = 0;
    qsizetype textLength = 0;
};

void Throughput_tarsio(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int count = linesPerRun(size);
    ChatStream stream;
    // One untimed run: connection buffers and allocator at their working size, as the stock
    // client's first run warms its JIT.
    stream.run(count, size);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        stream.run(count, size);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

constexpr int kMemoryLines = 1'000'000;
constexpr int kMemorySampleMs = 20;

double mebibytes(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

// The process's resident memory (VmRSS), in bytes.
double residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return 0;
}

void Memory_tarsio(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    ChatStream stream;
    for (auto _ : state) {
        const double start = static_cast<double>(tarsio::bench::heapInUse());
        struct Sample {
            qint64 ms;
            double heap;
        };
        std::vector<Sample> samples;
        double rssPeak = residentBytes();
        QElapsedTimer timer;
        timer.start();
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            samples.push_back({timer.elapsed(), static_cast<double>(tarsio::bench::heapInUse())});
            rssPeak = std::max(rssPeak, residentBytes());
        });
        sampler.start(kMemorySampleMs);
        stream.run(kMemoryLines, size);
        sampler.stop();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (samples.size() < 4)
            fail(QStringLiteral("the stream ended before the heap was sampled"));
        double peak = start;
        for (const Sample& sample : samples) peak = std::max(peak, sample.heap);
        // The slope from the sample at half the stream to the last one.
        const Sample& middle = samples[samples.size() / 2];
        const Sample& last = samples.back();
        const double seconds = std::max<double>(last.ms - middle.ms, 1) / 1000.0;
        state.counters["heap_peak_mb"] = mebibytes(peak - start);
        state.counters["heap_growth_mb_per_s"] = mebibytes(last.heap - middle.heap) / seconds;
        state.counters["rss_peak_mb"] = mebibytes(rssPeak);
    }
    state.SetItemsProcessed(state.iterations() * kMemoryLines);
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

// Pins the frame server and this program as the placement says for as long as it lives; both go
// back to every CPU after.
class Pinned {
public:
    explicit Pinned(Placement placement, bool pinThisProgram) : pinThisProgram_(pinThisProgram) {
        const auto [client, server] = cpusOf(placement);
        pinProcess(FrameServer::instance().pid(), {server});
        if (pinThisProgram_) pinProcess(getpid(), {client});
    }
    ~Pinned() {
        pinProcess(FrameServer::instance().pid(), allowedCpus());
        if (pinThisProgram_) pinProcess(getpid(), allowedCpus());
    }
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;

private:
    bool pinThisProgram_;
};

void roundTripTarsio(benchmark::State& state, Placement placement) {
    auto client = connectedClient();
    const QJsonObject line = echoLine();
    std::vector<double> seconds;
    seconds.reserve(kWarmUpRoundTrips + kRoundTrips);
    QElapsedTimer timer;
    qsizetype textLength = 0;
    client->on(QStringLiteral("echo"), [&](const SocketEvent& event) {
        seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        textLength += readChatLine(event);
        if (seconds.size() == kWarmUpRoundTrips + kRoundTrips) return;
        timer.start();
        client->emit(QStringLiteral("echo"), line);
    });
    const Pinned pinned(placement, true);
    timer.start();
    client->emit(QStringLiteral("echo"), line);
    runUntil([&] { return seconds.size() == kWarmUpRoundTrips + kRoundTrips; },
             [&] { return qint64(seconds.size()); });
    benchmark::DoNotOptimize(textLength);
    reportRoundTrips(state, std::move(seconds));
}

void roundTripStock(benchmark::State& state, Placement placement) {
    const Pinned pinned(placement, false);
    reportRoundTrips(state, stockClient({QStringLiteral("--mode"), QStringLiteral("echo"),
                                         QStringLiteral("--count"),
                                         QString::number(kWarmUpRoundTrips + kRoundTrips)},
                                        cpusOf(placement).first));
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
BENCHMARK(Memory_tarsio)->Name("Memory/tarsio")->Arg(120)->Iterations(1)->UseManualTime();
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (const auto& [name, placement] :
         {std::pair{"one_cpu", Placement::oneCpu}, std::pair{"two_cpus", Placement::twoCpus}}) {
        benchmark::RegisterBenchmark(
            (std::string("RoundTrip/") + name + "/tarsio").c_str(),
            [placement](benchmark::State& state) { roundTripTarsio(state, placement); })
            ->Iterations(1)
            ->UseManualTime();
        benchmark::RegisterBenchmark(
            (std::string("RoundTrip/") + name + "/stock").c_str(),
            [placement](benchmark::State& state) { roundTripStock(state, placement); })
            ->Iterations(1)
            ->UseManualTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
