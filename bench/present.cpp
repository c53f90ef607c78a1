// Opening the library against the show server (tarsio-show-server, in a process of its own) over
// loopback, on the real clock:
//   Present/library   real_time: from `present()` until the first frame of the live screen is
//                     painted (the six round trips made, the screen built, pushed and drawn);
//                     on_stack_ms: until the live screen is on the library's navigation stack;
//                     first_video_ms: until its player hands the first video frame to its view;
//                     settled_ms: until its transitions have ended as well.
//   Present/bare      real_time: the same six round trips (validate, login, socket register,
//                     profile, upcoming, join) made one after the other by a bare client on the
//                     core library's HTTP adapter and socket client, doing nothing with the
//                     answers.
//   OpenClose/cycles  heap in use (bench/heap.h: bytes allocated and not freed) after the first
//                     and after the 100th cycle of present, live screen shown, dismiss, entry
//                     released.
// The show starts at once and has no scripted events, so nothing but the start-up moves. It serves
// no logo, so both clients make exactly the six round trips; the presenting runs play the show's
// stream (tools/show-server/media/demo.mp4), the open/close cycles a show without one, so that
// the heap they compare holds no decoder.

#include "event_loop.h"
#include "heap.h"

#include <benchmark/benchmark.h>

#include <tarsio/core/environment.h>
#include <tarsio/core/http.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/view_controller.h>
#include <tarsio/show/live_commerce_session.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace tarsio;

namespace {

constexpr const char* kAppId = "tarsio-demo";
constexpr const char* kSecret = "tarsio-demo-secret";

constexpr const char* kShow = R"({
  "show": {
    "id": "bench-show", "name": "Spring Sneaker Drop", "starts_in": 0,%LIVE_URL%
    "pin_message": { "message": "Welcome! Questions about sizes? Ask in the chat." },
    "active_collection": {
      "id": "col-sneakers", "name": "Sneakers",
      "products": [
        { "id": "p-101", "title": "Runner Lite", "client_product_id": "SKU-101",
          "description": "Light running shoe.", "symbol": "฿", "price": 2490, "discount": 1990 }
      ]
    }
  },
  "events": []
})";

using tarsio::bench::fail;
using tarsio::bench::waitUntil;

// Deletes the objects whose deletion was deferred, as a host's event loop would between cycles,
// and lets the sockets closed by them finish closing.
void drainDeferredDeletes() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    tarsio::bench::runFor(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class NoProductPage : public TarsioCommerceSDKDelegate {
public:
    platform::ViewController* productViewController(const std::shared_ptr<Product>&,
                                                    std::function<void()>) override {
        return nullptr;
    }
    void didSelectProduct(const std::shared_ptr<Product>&, platform::ViewController*) override {}
};

// A show server in a process of its own, so that its work and its memory are not the library's.
struct Server {
    explicit Server(bool withVideo) {
        timeline.setFileTemplate(QDir::tempPath() + QStringLiteral("/bench-show-XXXXXX.json"));
        QByteArray show(kShow);
        show.replace("%LIVE_URL%", withVideo ? R"( "live_url": "/media/demo.mp4",)" : "");
        if (!timeline.open() || timeline.write(show) < 0 || !timeline.flush())
            fail("cannot write the show's timeline");
        process.setProgram(QStringLiteral(TARSIO_SHOW_SERVER_PROGRAM));
        process.setArguments({QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--timeline"), timeline.fileName(),
                              QStringLiteral("--media"), QStringLiteral(TARSIO_SHOW_SERVER_MEDIA)});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted()) fail("cannot start " TARSIO_SHOW_SERVER_PROGRAM);
        // "Show server on http://127.0.0.1:PORT/ (socket ws://127.0.0.1:PORT/socket.io/), ..."
        const QRegularExpression banner(
            QStringLiteral("Show server on (\\S+) \\(socket (\\S+)socket\\.io/\\)"));
        QRegularExpressionMatch match;
        QByteArray printed;
        while (!match.hasMatch()) {
            if (!process.waitForReadyRead(10'000))
                fail("the show server did not say where it listens");
            printed += process.readAllStandardOutput();
            match = banner.match(QString::fromUtf8(printed));
        }
        baseUrl = QUrl(match.captured(1));
        socketUrl = QUrl(match.captured(2));
    }
    ~Server() {
        process.kill();
        process.waitForFinished();
    }
    // The library and the bare client talk to this server from now on.
    void use() const { core::CoreEnvironment::setCurrent({baseUrl, socketUrl}); }

    QTemporaryFile timeline;
    QProcess process;
    QUrl baseUrl;
    QUrl socketUrl;
};

// The show servers and a host screen in a shown window, for the whole program.
struct Stage {
    Stage() {
        host = new platform::ViewController();
        window.setRootViewController(host);
        window.makeKeyAndVisible();
    }

    std::shared_ptr<UserSettings> user() const {
        return std::make_shared<UserSettings>(QStringLiteral("host-user-7"),
                                              QStringLiteral("Anong"), QStringLiteral("THB"));
    }

    Server withVideo{true};
    Server withoutVideo{false};
    platform::Window window;
    platform::ViewController* host = nullptr;
    std::shared_ptr<NoProductPage> delegate = std::make_shared<NoProductPage>();
};

// Made on first use and never destroyed: its window must not outlive the application, which main()
// ends first. The server goes when the program ends (see main()).
Stage*& stageInstance() {
    static Stage* instance = nullptr;
    return instance;
}

Stage& stage() {
    if (stageInstance() == nullptr) stageInstance() = new Stage;
    return *stageInstance();
}

std::shared_ptr<TarsioLiveCommerce> openLibrary(Stage& s) {
    auto entry = TarsioLiveCommerce::create(
        QString::fromLatin1(kAppId), QString::fromLatin1(kSecret), QStringLiteral("th"), s.user(),
        false, s.delegate, nullptr, nullptr, nullptr, QStringLiteral("home-banner"));
    entry->present(s.host);
    return entry;
}

bool settled(const TarsioLiveCommerce& entry) {
    auto* navigation = LiveCommerceSession::of(entry).navigationController();
    return navigation &&
           navigation->topViewController() == LiveCommerceSession::of(entry).liveShowController() &&
           !navigation->isTransitioning();
}

void closeLibrary(Stage& s, std::shared_ptr<TarsioLiveCommerce>& entry) {
    waitUntil([&] { return settled(*entry); }, "the live screen never settled");
    entry->dismiss();
    waitUntil([&] { return s.host->presentedViewController() == nullptr; },
              "the library was not dismissed");
    entry.reset();
    drainDeferredDeletes();
}

// Notes the first paint of the live screen (its view or anything in it), from the application's
// events, so that nothing of the library is changed to measure it.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const TarsioLiveCommerce& entry) : entry_(entry) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FirstPaint() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (painted_ || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        platform::ViewController* screen = LiveCommerceSession::of(entry_).liveShowController();
        if (!screen || !screen->isViewLoaded()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == screen->view() || screen->view()->isAncestorOf(widget)) painted_ = true;
        return false;
    }

private:
    const TarsioLiveCommerce& entry_;
    bool painted_ = false;
};

bool hasVideoFrame(const TarsioLiveCommerce& entry) {
    auto* screen =
        dynamic_cast<LiveShowController*>(LiveCommerceSession::of(entry).liveShowController());
    return screen && screen->videoController() && screen->videoController()->frameCount() > 0;
}

void Present_library(benchmark::State& state) {
    Stage& s = stage();
    s.withVideo.use();
    double onStackMs = 0;
    double firstVideoMs = 0;
    double settledMs = 0;
    const auto ms = [](const QElapsedTimer& elapsed) {
        return static_cast<double>(elapsed.nsecsElapsed()) / 1e6;
    };
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        std::shared_ptr<TarsioLiveCommerce> entry;
        std::optional<FirstPaint> firstPaint;
        entry = openLibrary(s);
        firstPaint.emplace(*entry);
        std::optional<double> onStack;
        waitUntil(
            [&] {
                if (!onStack && LiveCommerceSession::of(*entry).liveShowController() != nullptr)
                    onStack = ms(elapsed);
                return firstPaint->painted();
            },
            "the live screen was not painted");
        state.SetIterationTime(static_cast<double>(elapsed.nsecsElapsed()) / 1e9);
        onStackMs += onStack.value_or(ms(elapsed));
        firstPaint.reset();
        waitUntil([&] { return hasVideoFrame(*entry); }, "the live screen showed no video frame");
        firstVideoMs += ms(elapsed);
        waitUntil([&] { return settled(*entry); }, "the live screen never settled");
        settledMs += ms(elapsed);
        closeLibrary(s, entry);
    }
    const auto perRun = [&state](double total) {
        return total / static_cast<double>(state.iterations());
    };
    state.counters["on_stack_ms"] = perRun(onStackMs);
    state.counters["first_video_ms"] = perRun(firstVideoMs);
    state.counters["settled_ms"] = perRun(settledMs);
}

// The bare client: each step starts when the one before has its answer.
class BareClient {
public:
    BareClient(Stage& s, const Server& server) : stage_(s), server_(server) {}
    ~BareClient() {
        if (socket_) socket_->disconnect();
    }
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    void run() {
        const QString timestamp = QString::number(QDateTime::currentSecsSinceEpoch());
        core::HTTPHeaders signedHeaders{
            {QStringLiteral("X-App-Id"), QString::fromLatin1(kAppId)},
            {QStringLiteral("X-Timestamp"), timestamp},
            {QStringLiteral("X-Signature"),
             core::TarsioCore::signature(QString::fromLatin1(kAppId), QString::fromLatin1(kSecret),
                                         timestamp)}};
        post(QStringLiteral("v1/app/validate"), signedHeaders, std::nullopt,
             [this, signedHeaders](const QJsonObject&) {
                 const QByteArray user =
                     QJsonDocument(stage_.user()->toJSON()).toJson(QJsonDocument::Compact);
                 post(QStringLiteral("v1/user/login"), signedHeaders, user,
                      [this](const QJsonObject& data) {
                          token_ = data.value(QLatin1String("access_token")).toString();
                          if (token_.isEmpty()) fail("login gave no token");
                          registerSocket();
                      });
             });
    }

    bool done() const { return done_; }

private:
    using Answer = std::function<void(const QJsonObject& data)>;

    void send(core::HTTPMethod method, const QString& path, core::HTTPHeaders headers,
              std::optional<QByteArray> body, Answer answer) {
        headers.insert(QStringLiteral("Accept"), QStringLiteral("application/json"));
        if (!token_.isEmpty())
            headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token_);
        if (body)
            headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        core::HTTPRequest request(method, server_.baseUrl.resolved(QUrl(path)), headers, body);
        http_.send(request, [answer = std::move(answer)](core::HTTPResult result) {
            if (!result || !result->body) fail("a round trip of the bare client failed");
            answer(QJsonDocument::fromJson(*result->body)
                       .object()
                       .value(QLatin1String("data"))
                       .toObject());
        });
    }

    void post(const QString& path, core::HTTPHeaders headers, std::optional<QByteArray> body,
              Answer answer) {
        send(core::HTTPMethod::post, path, std::move(headers), std::move(body), std::move(answer));
    }

    void get(const QString& path, Answer answer) {
        send(core::HTTPMethod::get, path, {}, std::nullopt, std::move(answer));
    }

    void registerSocket() {
        core::SocketOptions options;
        options.url = server_.socketUrl;
        options.token = token_;
        socket_ = core::SocketManager::create(std::move(options));
        socket_->on(QStringLiteral("connection"), [this](const core::SocketEvent&) {
            socket_->emit(QStringLiteral("registration"),
                          QJsonObject{{QStringLiteral("userId"), stage_.user()->userId},
                                      {QStringLiteral("language"), QStringLiteral("th")},
                                      {QStringLiteral("appId"), QString::fromLatin1(kAppId)}});
        });
        socket_->on(QStringLiteral("registration_ack"), [this](const core::SocketEvent&) {
            get(QStringLiteral("v1/user/profile"), [this](const QJsonObject&) {
                get(QStringLiteral("v1/shows/upcoming"), [this](const QJsonObject& data) {
                    const QString id = data.value(QLatin1String("show"))
                                           .toObject()
                                           .value(QLatin1String("id"))
                                           .toString();
                    post(QStringLiteral("v1/shows/%1/join").arg(id), {}, std::nullopt,
                         [this](const QJsonObject&) { done_ = true; });
                });
            });
        });
        socket_->connect();
    }

    Stage& stage_;
    const Server& server_;
    core::NetworkHTTPAdapter http_;
    std::shared_ptr<core::SocketManager> socket_;
    QString token_;
    bool done_ = false;
};

void Present_bare(benchmark::State& state) {
    Stage& s = stage();
    s.withVideo.use();
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        {
            BareClient client(s, s.withVideo);
            client.run();
            waitUntil([&] { return client.done(); }, "the bare client did not finish");
            state.SetIterationTime(static_cast<double>(elapsed.nsecsElapsed()) / 1e9);
        }
        drainDeferredDeletes();
    }
}

std::size_t heapInUse() {
    malloc_trim(0);
    return tarsio::bench::heapInUse();
}

void OpenClose_cycles(benchmark::State& state) {
    Stage& s = stage();
    s.withoutVideo.use();
    double afterFirst = 0;
    double afterLast = 0;
    for (auto _ : state) {
        for (int cycle = 1; cycle <= 100; ++cycle) {
            auto entry = openLibrary(s);
            waitUntil(
                [&] { return LiveCommerceSession::of(*entry).liveShowController() != nullptr; },
                "the live screen was not shown");
            closeLibrary(s, entry);
            if (cycle == 1) afterFirst = static_cast<double>(heapInUse());
        }
        afterLast = static_cast<double>(heapInUse());
    }
    state.counters["bytes_after_1"] = afterFirst;
    state.counters["bytes_after_100"] = afterLast;
    state.counters["growth_bytes_per_cycle"] = (afterLast - afterFirst) / 99.0;
}

}  // namespace

BENCHMARK(Present_library)
    ->Name("Present/library")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Present_bare)
    ->Name("Present/bare")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Run once whatever the repetitions asked: a hundred cycles on the real clock take minutes.
BENCHMARK(OpenClose_cycles)
    ->Name("OpenClose/cycles")
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Stage* s = stageInstance()) {
        s->withVideo.process.kill();
        s->withVideo.process.waitForFinished();
        s->withoutVideo.process.kill();
        s->withoutVideo.process.waitForFinished();
    }
    return 0;
}
