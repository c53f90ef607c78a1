// The demo host app without a display, run as a user runs it: its own process, against the
// embedded show server or the show server started as a program of its own (an outside backend),
// checked by the PNG files it saves, what it prints and its exit code.
#include "support/test_support.h"
#include "support/x_display.h"

#include <tarsio/showserver/show_server.h>
#include <tarsio/showserver/timeline.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

constexpr int kStartMs = 30'000;
// The outside backend's show below ends this many seconds after it goes live. Its cards take up
// its first minute; the chat, the catalog and the product page come after them, and on the real
// clock they take what the machine gives: the sanitizers' build of the demo is several times
// slower, and on a busy two-core machine needs minutes where a plain build needs seconds.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kShowEndsAt = 240;
#else
constexpr int kShowEndsAt = 90;
#endif
// The walk's own waits are bounded within this.
constexpr int kWalkMs = (kShowEndsAt + 210) * 1000;

// The demo's exit statuses (examples/host/demo_tour.h).
constexpr int kCompleted = 0;
constexpr int kStartupFailed = 1;
constexpr int kStagesMissed = 2;
constexpr int kConnectionLost = 3;

struct DemoRun {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList files;  // the PNG files saved, by name, in order
};

QStringList savedFiles(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

void startDemo(QProcess& demo, QStringList arguments, const QString& outputDir) {
    arguments << QStringLiteral("--output") << outputDir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    demo.setProcessEnvironment(environment);
    demo.start(QStringLiteral(TARSIO_DEMO_HOST), arguments);
}

DemoRun finishedRun(QProcess& demo, const QString& outputDir) {
    DemoRun run;
    if (demo.state() != QProcess::NotRunning) {
        demo.kill();
        demo.waitForFinished();
        ADD_FAILURE() << "the demo did not finish";
    }
    run.exitCode = demo.exitStatus() == QProcess::NormalExit ? demo.exitCode() : -1;
    run.out = QString::fromUtf8(demo.readAllStandardOutput());
    run.err = QString::fromUtf8(demo.readAllStandardError());
    run.files = savedFiles(outputDir);
    return run;
}

// Runs the demo with `arguments`, its PNG files going to `outputDir`; `meanwhile` runs once the
// demo has started.
DemoRun runDemo(const QStringList& arguments, const QString& outputDir,
                const std::function<void()>& meanwhile = {}) {
    QProcess demo;
    startDemo(demo, arguments, outputDir);
    if (meanwhile) meanwhile();
    demo.waitForFinished(kWalkMs);
    return finishedRun(demo, outputDir);
}

// Runs the demo as runDemo does against a show server in this process, which answers from this
// process's event loop: the loop runs while the demo does, and `eachTurn` at each turn of it.
DemoRun runDemoBeside(const tarsio::showserver::ShowServer& server, QStringList arguments,
                      const QString& outputDir, const std::function<void()>& eachTurn = {}) {
    QProcess demo;
    startDemo(demo,
              arguments << QStringLiteral("--api") << server.baseUrl().toString()
                        << QStringLiteral("--socket") << server.socketUrl().toString(),
              outputDir);
    const QDeadlineTimer deadline(kWalkMs);
    while (demo.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        if (eachTurn) eachTurn();
    }
    return finishedRun(demo, outputDir);
}

// The timeline of tests/demo/ named `name`, its events passed through `change` (which returns
// false for an event to leave out) and `added` after them, written into `dir`; the path of the
// copy.
QString rewritten(const QString& name, const QString& dir,
                  const std::function<bool(QJsonObject&)>& change, const QJsonArray& added = {}) {
    QFile source(tarsio::test::sourceRoot() + QStringLiteral("/tests/demo/") + name);
    if (!source.open(QIODevice::ReadOnly)) return {};
    QJsonObject timeline = QJsonDocument::fromJson(source.readAll()).object();
    QJsonArray events;
    for (const QJsonValue& value : timeline.value(QLatin1String("events")).toArray()) {
        QJsonObject event = value.toObject();
        if (change(event)) events.append(event);
    }
    for (const QJsonValue& event : added) events.append(event);
    timeline[QLatin1String("events")] = events;
    const QString path = QDir(dir).filePath(name);
    QFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(QJsonDocument(timeline).toJson()) < 0)
        return {};
    return path;
}

// The timeline `name` with its "finish_show" moved to `seconds`.
QString endingAt(const QString& name, int seconds, const QString& dir) {
    return rewritten(name, dir, [seconds](QJsonObject& event) {
        if (event.value(QLatin1String("event")).toString() == QLatin1String("finish_show"))
            event[QLatin1String("at")] = seconds;
        return true;
    });
}

// The show server as a program of its own, playing a timeline (a file of tests/demo/ by name, or
// a path), on a free port unless one is given.
class OutsideServer {
public:
    explicit OutsideServer(const QString& timeline, QStringList extra = {}, int port = 0) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(
            QStringLiteral(TARSIO_SHOW_SERVER),
            QStringList{
                QStringLiteral("--port"), QString::number(port), QStringLiteral("--timeline"),
                QFileInfo(timeline).isAbsolute()
                    ? timeline
                    : tarsio::test::sourceRoot() + QStringLiteral("/tests/demo/") + timeline,
                QStringLiteral("--media"),
                tarsio::test::sourceRoot() + QStringLiteral("/tools/show-server/media")} +
                extra);
        // "Show server on http://127.0.0.1:PORT/ (socket ws://127.0.0.1:PORT/socket.io/), ..."
        const QRegularExpression started(
            QStringLiteral("Show server on (\\S+) \\(socket (\\S+)socket\\.io/\\)"));
        QString line;
        while (process_.waitForReadyRead(kStartMs)) {
            line += QString::fromUtf8(process_.readAll());
            const auto match = started.match(line);
            if (match.hasMatch()) {
                api = match.captured(1);
                socket = match.captured(2);
                return;
            }
        }
        ADD_FAILURE() << "the show server did not start: " << line.toStdString();
    }
    ~OutsideServer() { stop(); }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished();
    }
    QStringList demoArguments() const {
        return {QStringLiteral("--api"), api, QStringLiteral("--socket"), socket};
    }
    int port() const { return QUrl(api).port(); }

    QString api;
    QString socket;

private:
    QProcess process_;
};

// An environment variable of this process (which the demo inherits) set, or unset with a null
// value, while it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name), previous_(qgetenv(name)) {
        set(value);
    }
    ~ScopedVariable() { set(previous_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const QByteArray& value) {
        if (value.isNull()) {
            qunsetenv(name_);
        } else {
            qputenv(name_, value);
        }
    }
    const char* name_;
    QByteArray previous_;
};

// Logging rules that switch the library's lines off but its warnings: what the demo learns of the
// show must not depend on them.
constexpr char kLibraryLinesOff[] = "tarsio.*.info=false";

// The lines of the video backend: Qt's FFmpeg backend probing the hardware decoders, and FFmpeg's
// own ("[AVHWDeviceContext @ 0x55d0...] ...", "[tcp @ 0x7f12...] Connection refused").
QStringList videoBackendLines(const QString& err) {
    static const QRegularExpression ffmpeg(QStringLiteral(R"(^\[\w+ @ 0x[0-9a-f]+\])"));
    QStringList lines;
    for (const QString& line : err.split(u'\n')) {
        if (ffmpeg.match(line).hasMatch() || line.contains(QLatin1String("HW acceleration")) ||
            line.contains(QLatin1String("hw context")) ||
            line.contains(QLatin1String("listing codecs")))
            lines << line;
    }
    return lines;
}

QStringList stageNames(const QStringList& files) {
    QStringList names;
    static const QRegularExpression numbered(QStringLiteral("^\\d\\d-(.*)\\.png$"));
    for (const QString& file : files) names << numbered.match(file).captured(1);
    return names;
}

// Whether `stages` holds `names` one right after the other.
bool together(const QStringList& stages, const QStringList& names) {
    const qsizetype first = stages.indexOf(names.first());
    return first >= 0 && stages.mid(first, names.size()) == names;
}

// How many pixels of the picture (every other one each way) are within a few levels of `colour`.
int pixelsOf(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= 6 &&
                std::abs(c.green() - colour.green()) <= 6 &&
                std::abs(c.blue() - colour.blue()) <= 6) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace

// An outside backend plays its show on its own time, its cards coming when they come: its first
// question five seconds after going live, a second one later with the won voucher queued behind
// it, the right answers never the first choice. The walk follows it on the real clock by what the
// screen shows: each panel opens once no card is up, the question is answered (wrongly: the walk
// taps the first choice) and its result banner saved, the won-voucher card told from the promo
// codes' rows; every stage is saved under its own name and the walk exits 0. The server answers
// the sign-in two seconds late, as a slower network would, so that the loading screen stands.
TEST(DemoOutsideBackend, WalksAShowWhoseCardsComeEarlyOnTheRealClock) {
    QTemporaryDir timelines;
    const QString timeline =
        endingAt(QStringLiteral("early_question.json"), kShowEndsAt, timelines.path());
    ASSERT_FALSE(timeline.isEmpty());
    OutsideServer server(timeline, {QStringLiteral("--fail"), QStringLiteral("login:delay=2*1")});
    ASSERT_FALSE(server.api.isEmpty());
    QTemporaryDir output;
    const DemoRun run = runDemo(
        server.demoArguments() << QStringLiteral("--scale") << QStringLiteral("1"), output.path());

    EXPECT_EQ(run.exitCode, kCompleted) << run.err.toStdString();
    const QStringList stages = stageNames(run.files);
    QStringList sorted = stages;
    sorted.sort();
    EXPECT_EQ(sorted,
              (QStringList{"back-to-show", "catalog", "chat", "countdown", "end-of-show", "home",
                           "live", "loading", "product-page", "promo-code", "quiz-question",
                           "quiz-result", "share", "voucher-copied", "voucher-won"}))
        << stages.join(u' ').toStdString() << "\n"
        << run.err.toStdString();
    EXPECT_TRUE(together(stages, {"home", "loading", "countdown", "live", "share"}));
    EXPECT_TRUE(together(stages, {"quiz-question", "quiz-result"}));
    EXPECT_TRUE(together(stages, {"voucher-won", "voucher-copied"}));
    EXPECT_TRUE(together(stages, {"catalog", "product-page", "back-to-show", "end-of-show"}));
    EXPECT_FALSE(run.err.contains(QStringLiteral("not reached"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("skipped"))) << run.err.toStdString();

    EXPECT_TRUE(run.out.contains(QStringLiteral(
        "Shop heard: quiz: \"Which shoe has a deep-lug sole?\" answered \"Runner Lite\", wrong")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Shop heard: product page: ")));
    // The promo code and the won voucher.
    EXPECT_EQ(run.out.count(QStringLiteral("Shop heard: voucher code copied")), 2);

    // The result banner of a wrong answer is red, the time's-up banner before it amber: the
    // picture is of the result.
    const QImage result(
        QDir(output.path()).filePath(run.files.value(stages.indexOf("quiz-result"))));
    ASSERT_FALSE(result.isNull());
    EXPECT_GT(pixelsOf(result, QColor(0xCE, 0x3E, 0x3E)), 1000);
    EXPECT_LT(pixelsOf(result, QColor(0xFF, 0xBB, 0x3C)), 100);
}

// The first question comes while the promo-code panel is open: the backend sends it as soon as the
// panel asks for the show's codes, and it slides in beneath the panel. The walk closes the panel,
// answers the question once nothing is over it, saves the question and its red result banner
// uncovered, and copies a promo code after it.
TEST(DemoOutsideBackend, AQuestionThatComesWhileAPanelIsOpenIsDealtWithFirst) {
    QTemporaryDir timelines;
    QJsonObject question;  // the timeline's first, sent by hand instead
    const QString timeline = rewritten(
        QStringLiteral("early_question.json"), timelines.path(), [&question](QJsonObject& event) {
            const QString name = event.value(QLatin1String("event")).toString();
            if (name == QLatin1String("TRIGGER_QUESTION") && question.isEmpty()) {
                question = event.value(QLatin1String("data")).toObject();
                return false;
            }
            if (name == QLatin1String("finish_show")) event[QLatin1String("at")] = kShowEndsAt;
            return true;
        });
    auto show = tarsio::showserver::loadTimeline(timeline);
    ASSERT_TRUE(show) << show.error().toStdString();
    tarsio::showserver::ShowServerOptions options;
    options.mediaDir = tarsio::test::sourceRoot() + QStringLiteral("/tools/show-server/media");
    options.timeline = std::move(*show);
    tarsio::showserver::ShowServer server(options);
    ASSERT_TRUE(server.start());
    // The live screen asks for the codes once to show its promo button, the panel again.
    bool asked = false;
    const auto askWhenThePanelOpens = [&] {
        if (asked) return;
        const auto requests = server.requests();
        const auto codes = std::count_if(requests.begin(), requests.end(), [](const auto& r) {
            return r.path.endsWith(QLatin1String("/vouchers"));
        });
        if (codes < 2) return;
        server.broadcast(QStringLiteral("TRIGGER_QUESTION"), question);
        asked = true;
    };
    QTemporaryDir output;
    const DemoRun run = runDemoBeside(server, {QStringLiteral("--scale"), QStringLiteral("1")},
                                      output.path(), askWhenThePanelOpens);

    EXPECT_TRUE(asked);
    EXPECT_EQ(run.exitCode, kCompleted) << run.err.toStdString();
    const QStringList stages = stageNames(run.files);
    EXPECT_TRUE(together(stages, {"share", "quiz-question", "quiz-result", "promo-code"}))
        << stages.join(u' ').toStdString() << "\n"
        << run.err.toStdString();
    const auto stage = [&](const char* name) {
        return QImage(QDir(output.path()).filePath(run.files.value(stages.indexOf(name))));
    };
    // Below the question's card (its bottom at 590 points on this phone) the show is dark: no
    // panel's white card, no toast.
    for (const char* name : {"quiz-question", "quiz-result"}) {
        const QImage picture = stage(name);
        ASSERT_EQ(picture.size(), QSize(390, 844)) << name;
        int light = 0;
        for (int y = 620; y < 840; y += 2) {
            for (int x = 0; x < 300; x += 2) light += picture.pixelColor(x, y).lightness() > 230;
        }
        EXPECT_LT(light, 50) << name;
    }
    const QImage result = stage("quiz-result");
    EXPECT_GT(pixelsOf(result, QColor(0xCE, 0x3E, 0x3E)), 1000);
    EXPECT_LT(pixelsOf(result, QColor(0xFF, 0xBB, 0x3C)), 100);
}

// The backend goes away mid-show and another one answers on its port, knowing nothing of the
// user's sign-in and refusing to sign the user in again: the socket's reconnection is refused, the
// sign-in again fails, and the library shows its connection-error card. The walk saves that card,
// ends there, and its exit status says so.
TEST(DemoOutsideBackend, EndsOnTheConnectionErrorCardWithItsOwnStatus) {
    std::optional<OutsideServer> server(std::in_place, QStringLiteral("early_question.json"));
    ASSERT_FALSE(server->api.isEmpty());
    const int port = server->port();
    const QStringList arguments = server->demoArguments();
    QTemporaryDir output;
    const DemoRun run = runDemo(arguments, output.path(), [&] {
        // Once the live show is saved, the backend is replaced.
        QElapsedTimer waited;
        waited.start();
        while (!savedFiles(output.path()).join(u' ').contains(QStringLiteral("-live.png")) &&
               waited.elapsed() < kWalkMs / 2) {
            QThread::msleep(100);
        }
        server.reset();
        server.emplace(QStringLiteral("early_question.json"),
                       QStringList{QStringLiteral("--fail"), QStringLiteral("login:status=401")},
                       port);
    });

    EXPECT_EQ(run.exitCode, kConnectionLost) << run.err.toStdString();
    ASSERT_FALSE(run.files.isEmpty());
    EXPECT_EQ(stageNames(run.files).last(), QStringLiteral("connection-error"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("The walk ended on the connection-error card")))
        << run.err.toStdString();
}

// The embedded show on its own clock, on the narrowest phone, drawn at one pixel a point (the
// layout is the same at any density): every stage in order, the promo code's toast clear of the
// panel's card, and the shop's product page with the show floating over it. Each copied code's
// toast is its stage's own, drawn, and gone from the stage after it, which comes within its three
// seconds. The library's lines are switched off: the walk knows the chat line sent from the chat.
TEST(DemoEmbeddedShow, WalksEveryStageOnANarrowPhone) {
    QTemporaryDir output;
    const DemoRun run = [&] {
        const ScopedVariable rules("QT_LOGGING_RULES", kLibraryLinesOff);
        return runDemo({QStringLiteral("--width"), QStringLiteral("320"), QStringLiteral("--scale"),
                        QStringLiteral("1")},
                       output.path());
    }();
    EXPECT_EQ(run.exitCode, kCompleted) << run.err.toStdString();
    const QStringList stages = stageNames(run.files);
    ASSERT_EQ(stages,
              (QStringList{"home", "loading", "countdown", "live", "share", "chat", "quiz-question",
                           "quiz-result", "voucher-won", "voucher-copied", "promo-code", "catalog",
                           "product-page", "back-to-show", "end-of-show"}))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("demo:"))) << run.err.toStdString();
    EXPECT_TRUE(videoBackendLines(run.err).isEmpty())
        << videoBackendLines(run.err).join(u'\n').toStdString();
    const auto stage = [&](const char* name) {
        return QImage(QDir(output.path()).filePath(run.files.at(stages.indexOf(name))));
    };
    const auto white = [](const QImage& image, int x, int y) {
        return image.pixelColor(x, y).lightness() > 240;
    };

    // The shop's home on a short phone: the live card's blurb ends above its button (the card
    // spans 116 to 364 points, the button's top is 292), and the tiles under "In tonight's show"
    // start below the heading (392 to 420) instead of squeezing up over it.
    const QImage home = stage("home");
    ASSERT_EQ(home.size(), QSize(320, 568));
    int blurb = 0;  // light text pixels over the card's dark colours, along the button's top
    for (int y = 284; y < 292; ++y) {
        for (int x = 40; x < 150; ++x) blurb += home.pixelColor(x, y).lightness() > 150;
    }
    EXPECT_EQ(blurb, 0);
    int tiles = 0;  // pixels other than the page's light background, right of the heading
    for (int y = 394; y < 420; ++y) {
        for (int x = 200; x < 290; ++x) tiles += home.pixelColor(x, y).lightness() <= 230;
    }
    EXPECT_EQ(tiles, 0);

    // The promo-code panel's card is white up to its top edge at the screen's side, where no
    // bubble reaches; across its top band no bubble lies, and the bubble sits just above it.
    const QImage promo = stage("promo-code");
    ASSERT_EQ(promo.size(), QSize(320, 568));
    int top = promo.height() - 1;
    while (top > 0 && white(promo, 4, top - 1)) --top;
    ASSERT_GT(top, 100);
    ASSERT_LT(top, 500);
    for (int y = top + 3; y < top + 30; ++y) EXPECT_TRUE(white(promo, 220, y)) << y;
    int bubble = 0;
    for (int y = std::max(0, top - 120); y < top; ++y) {
        const QColor c = promo.pixelColor(220, y);
        if (std::abs(c.red() - 0x1C) <= 3 && std::abs(c.blue() - 0x1E) <= 3) ++bubble;
    }
    EXPECT_GT(bubble, 20);

    // The toast's dark bubble: over the stages of a copied code, and not over the catalog.
    const QColor toast(0x1C, 0x1C, 0x1E);
    for (const char* name : {"voucher-copied", "promo-code"})
        EXPECT_GT(pixelsOf(stage(name), toast), 1000) << name;
    EXPECT_LT(pixelsOf(stage("catalog"), toast), 100);

    // The product page: the picture-in-picture window at the bottom right (126 x 224 points,
    // 12 from the edges) shows the video where the page is white, and the page's button ends
    // short of it.
    const QImage page = stage("product-page");
    ASSERT_EQ(page.size(), QSize(320, 568));
    int video = 0;
    int all = 0;
    for (int y = 352; y < 536; y += 2) {
        for (int x = 192; x < 298; x += 2, ++all) {
            if (!white(page, x, y)) ++video;
        }
    }
    EXPECT_GT(video, all * 3 / 4) << video << " of " << all;
    EXPECT_TRUE(white(page, 176, 530));

    // The end of the show is saved once the library's screens are gone, not while they slide
    // away: its lower half is the home screen's, as the first picture shows it.
    const QImage start = stage("home");
    const QImage end = stage("end-of-show");
    ASSERT_EQ(end.size(), start.size());
    int differing = 0;
    for (int y = end.height() / 2; y < end.height(); y += 2) {
        for (int x = 0; x < end.width(); x += 2) differing += end.pixel(x, y) != start.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

// Chat lines come as the show goes live, each 0.4 s after the one before, so that the live
// screen's chat preview scrolls on: each line waits below the rows in sight for the scroll that
// brings it up (0.15 s), which starts after the scroll before has ended. The live show is saved
// once the lines stop and the preview is at rest, its newest line (the last, long one, whose two
// rows reach across the pill where each short one ends half way) whole and centred in the pill (its
// 56 points from 741 to 797 on this phone): not while a scroll has the lines on the way up, nor
// while the newest waits out of sight. Like counts come ten a second meanwhile, each pushing in
// over the last, so that none is at rest until they stop: the live show is saved with its count
// at rest, the last one ("888.9K", wide where the ones before are a digit each).
TEST(DemoEmbeddedShow, SavesTheLiveShowWithItsChatPreviewAndCountStill) {
    QJsonArray lines;
    constexpr int kLines = 12;
    for (int i = 0; i < kLines; ++i) {
        lines.append(QJsonObject{
            {"at", 4.0 + i * 0.4},
            {"event", "chat_message"},
            {"data",
             QJsonObject{{"sender_id", QStringLiteral("viewer-%1").arg(i)},
                         {"name", "Dao"},
                         {"message", i + 1 < kLines
                                         ? QStringLiteral("Line %1 of the rush").arg(i + 1)
                                         : QStringLiteral("Last line of the rush: thanks for the "
                                                          "show, see you all next week!")},
                         {"profile_url", ""}}}});
    }
    for (int i = 0; i <= 30; ++i) {
        lines.append(
            QJsonObject{{"at", 4.0 + i * 0.1},
                        {"event", "like_count"},
                        {"data", QJsonObject{{"like_count", i < 30 ? i % 9 + 1 : 888888}}}});
    }
    QTemporaryDir timelines;
    const QString timeline = rewritten(
        QStringLiteral("early_question.json"), timelines.path(), [](QJsonObject&) { return true; },
        lines);
    ASSERT_FALSE(timeline.isEmpty());
    QTemporaryDir output;
    const DemoRun run = runDemo(
        {QStringLiteral("--scale"), QStringLiteral("1"), QStringLiteral("--timeline"), timeline},
        output.path());
    const QStringList stages = stageNames(run.files);
    ASSERT_TRUE(stages.contains("live")) << run.err.toStdString();
    const QImage live(QDir(output.path()).filePath(run.files.at(stages.indexOf("live"))));
    ASSERT_EQ(live.size(), QSize(390, 844));
    // The rows of the pill's dark text (inside its rounded ends, left of its bubble), top and
    // bottom: two lines whole are 27 points of ink about the pill's middle. The last line's text
    // reaches past 220 points, where a short line's ends by 170.
    int top = -1;
    int bottom = -1;
    int rightmost = -1;
    for (int y = 744; y < 794; ++y) {
        for (int x = 40; x < 256; ++x) {
            if (live.pixelColor(x, y).lightness() >= 100) continue;
            if (top < 0) top = y;
            bottom = y;
            rightmost = std::max(rightmost, x);
        }
    }
    ASSERT_GE(top, 0);
    EXPECT_NEAR((top + bottom) / 2.0, 770, 3) << top << " to " << bottom;
    EXPECT_GT(bottom - top, 20) << top << " to " << bottom;
    EXPECT_GT(rightmost, 220);

    // The like button's caption (its dark text inside the circle, 776 to 790 points down), as wide
    // as the last count's.
    int left = live.width();
    int right = -1;
    for (int y = 776; y < 790; ++y) {
        for (int x = 332; x < 361; ++x) {
            if (live.pixelColor(x, y).lightness() >= 100) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_GE(right - left, 20) << left << " to " << right;
}

// A show that asks no question, gives the user no voucher and lists no product, and whose backend
// refuses the user's chat line: the walk saves every other stage and names each stage it did not
// save, with why (the chat, whose line the chat says was not sent; the product page and the way
// back to the show, reached only through the catalog), and exits with the status that says stages
// were missed, counting them.
TEST(DemoEmbeddedShow, AShowWithoutCardsChatOrProductsNamesEveryStageMissed) {
    QTemporaryDir timelines;
    const QString timeline =
        rewritten(QStringLiteral("early_question.json"), timelines.path(),
                  [](QJsonObject& event) {
                      const QString name = event.value(QLatin1String("event")).toString();
                      return name != QLatin1String("TRIGGER_QUESTION") &&
                             name != QLatin1String("user_won_voucher");
                  },
                  {QJsonObject{{"at", 1},
                               {"event", "collection_update"},
                               {"data", QJsonObject{{"active_collection",
                                                     QJsonObject{{"id", "col-empty"},
                                                                 {"name", "Sold out"},
                                                                 {"products", QJsonArray()}}}}}}});
    ASSERT_FALSE(timeline.isEmpty());
    QTemporaryDir output;
    const DemoRun run =
        runDemo({QStringLiteral("--scale"), QStringLiteral("1"), QStringLiteral("--timeline"),
                 timeline, QStringLiteral("--fail"), QStringLiteral("chat:status=503")},
                output.path());

    EXPECT_EQ(run.exitCode, kStagesMissed) << run.err.toStdString();
    const QStringList stages = stageNames(run.files);
    QStringList notSaved;
    for (const char* stage :
         {"home", "loading", "countdown", "live", "share", "chat", "quiz-question", "quiz-result",
          "voucher-won", "voucher-copied", "promo-code", "catalog", "product-page", "back-to-show",
          "end-of-show"}) {
        if (!stages.contains(QLatin1String(stage))) notSaved << QLatin1String(stage);
    }
    EXPECT_EQ(notSaved.join(u' ').toStdString(),
              "chat quiz-question quiz-result voucher-won voucher-copied catalog product-page "
              "back-to-show")
        << run.err.toStdString();
    QStringList named;
    static const QRegularExpression notReached(
        QStringLiteral("^demo: stage \"([^\"]+)\" not reached: "),
        QRegularExpression::MultilineOption);
    for (auto match = notReached.globalMatch(run.err); match.hasNext();)
        named << match.next().captured(1);
    named.sort();
    notSaved.sort();
    EXPECT_EQ(named.join(u' ').toStdString(), notSaved.join(u' ').toStdString())
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("\n%1 stages not reached").arg(notSaved.size())))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral(
        "demo: stage \"chat\" not reached: the line was not sent (the chat says \"")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral(
        "demo: stage \"product-page\" not reached: it comes after \"catalog\", which was not "
        "reached")))
        << run.err.toStdString();
}

// The embedded show playing a show of real content, on the narrowest phone in Thai and the widest
// in Burmese: the languages mixed (a 99-character product name, Thai, Chinese and Indonesian
// names, promo descriptions in Indonesian, Chinese and Burmese, a Burmese pinned message, a mixed
// Thai and English share text, counts in the millions), and a Thai and a Vietnamese shop's own
// show (long names and questions, eight-line chat lines, counts in the billions, prices in baht
// and dong). Every stage is saved and no text on any is cut through.
TEST(DemoEmbeddedShow, ReadsWholeWithRealContent) {
    const struct {
        const char* width;
        const char* locale;
        const char* timeline;
    } runs[] = {{"320", "th_TH.UTF-8", "multilingual.json"},
                {"430", "my_MM", "multilingual.json"},
                {"320", "th_TH.UTF-8", "thai.json"},
                {"430", "vi_VN.UTF-8", "vietnamese.json"}};
    for (const auto& r : runs) {
        SCOPED_TRACE(std::string(r.width) + " " + r.locale + " " + r.timeline);
        QTemporaryDir output;
        const DemoRun run = [&] {
            const ScopedVariable locale("LC_ALL", r.locale);
            return runDemo(
                {QStringLiteral("--width"), QString::fromLatin1(r.width), QStringLiteral("--scale"),
                 QStringLiteral("1"), QStringLiteral("--timeline"),
                 tarsio::test::sourceRoot() + QStringLiteral("/tools/show-server/timelines/") +
                     QLatin1String(r.timeline)},
                output.path());
        }();
        EXPECT_EQ(run.exitCode, kCompleted) << run.err.toStdString();
        EXPECT_EQ(stageNames(run.files).size(), 15) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("demo:"))) << run.err.toStdString();
    }
}

// A start-up that fails leaves the user on the no-live-show screen: the walk saves it, names the
// step that failed and why, and exits with its start-up status, whether the embedded server was
// told to fail, the outside backend refuses a step or there is no backend at all. Why is printed
// once: in the library's warning, or, with the library's lines switched off, in the walk's own
// line. It learns the step from the library, not from its log: logging rules that switch the
// library's lines off change nothing. Against the
// embedded server the sign-in comes late and the loading screen is saved; an outside backend
// that fails at once may leave it no time to stand, but a loading picture is never of another
// screen.
TEST(DemoStartupFailure, SavesTheScreenTheUserEndsOnAndNamesTheStep) {
    struct Case {
        const char* name;
        QStringList serverFaults;  // with these, an outside server; else the demo's arguments only
        QStringList demoArguments;
        const char* step;   // the start-up step named as failed
        const char* cause;  // what the line says of why
        bool loadingSaved;  // else it may or may not be
        const char* rules = kLibraryLinesOff;
    };
    const Case cases[] = {
        {"embedded server, malformed upcoming show",
         {},
         {"--fail", "upcoming:malformed"},
         "loadUpcoming",
         "the backend's answer to v1/shows/upcoming could not be read",
         true},
        {"embedded server, join refused",
         {},
         {"--fail", "join:status=503"},
         "join",
         "HTTP 503 Service Unavailable for v1/shows/demo-show/join",
         true},
        {"outside backend refusing the sign-in",
         {"--fail", "login:status=401"},
         {},
         "login",
         "the backend refused the sign-in (HTTP 401 Unauthorized",
         false},
        // What only the app's developer can mend is the library's warning, printed without
        // --verbose: a secret the backend does not know, an address where nobody listens.
        {"outside backend knowing another app secret",
         {"--app-secret", "another-secret"},
         {},
         "validate",
         "the backend refused the application (HTTP 401: \"Invalid signature.\"); check the app "
         "id and secret",
         false},
        {"no backend listening",
         {},
         {"--api", "http://127.0.0.1:1/"},
         "validate",
         "the API address \"http://127.0.0.1:1/\" could not be reached (Connection refused)",
         false},
        {"no backend listening, the library's lines all off",
         {},
         {"--api", "http://127.0.0.1:1/"},
         "validate",
         "the API address \"http://127.0.0.1:1/\" could not be reached (Connection refused)",
         false,
         "tarsio.*=false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedVariable rules("QT_LOGGING_RULES", c.rules);
        std::optional<OutsideServer> server;
        QStringList arguments = c.demoArguments;
        if (!c.serverFaults.isEmpty()) {
            server.emplace(QStringLiteral("early_question.json"), c.serverFaults);
            arguments << server->demoArguments();
        }
        QTemporaryDir output;
        const DemoRun run = runDemo(arguments, output.path());

        EXPECT_EQ(run.exitCode, kStartupFailed);
        QStringList stages = stageNames(run.files);
        if (!c.loadingSaved) stages.removeAll(QStringLiteral("loading"));
        const QStringList expected = c.loadingSaved ? QStringList{"home", "loading", "no-live-show"}
                                                    : QStringList{"home", "no-live-show"};
        ASSERT_EQ(stages, expected) << run.err.toStdString();
        const QString failed =
            QStringLiteral("The show did not start: the start-up step \"%1\" failed").arg(c.step);
        EXPECT_TRUE(run.err.contains(failed + QStringLiteral(" ("))) << run.err.toStdString();
        EXPECT_EQ(run.err.count(QString::fromUtf8(c.cause)), 1) << run.err.toStdString();
        for (const char* secret : {"tarsio-demo-secret", "another-secret", "X-Signature"}) {
            EXPECT_FALSE(run.err.contains(QLatin1String(secret)) ||
                         run.out.contains(QLatin1String(secret)))
                << secret;
        }
        static const QRegularExpression signature(QStringLiteral("[0-9a-f]{64}"));
        EXPECT_FALSE(signature.match(run.err + run.out).hasMatch()) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("the library shows its no-live-show screen")))
            << run.err.toStdString();

        // The no-live-show picture is the screen itself, slid in whole: its message is a line of
        // text across the middle, where the loading screen has only the narrow logo and spinner.
        const auto messageBand = [](const QImage& image) {
            int dark = 0;
            for (int y = image.height() * 2 / 5; y < image.height() * 3 / 5; ++y) {
                for (int x = image.width() / 8; x < image.width() / 4; ++x) {
                    if (image.pixelColor(x, y).lightness() < 100) ++dark;
                }
            }
            return dark;
        };
        const QImage last(QDir(output.path()).filePath(run.files.last()));
        ASSERT_FALSE(last.isNull());
        EXPECT_GT(messageBand(last), 100);
        if (const qsizetype loading = stageNames(run.files).indexOf("loading"); loading >= 0) {
            const QImage picture(QDir(output.path()).filePath(run.files.at(loading)));
            EXPECT_EQ(messageBand(picture), 0);
            EXPECT_NE(picture, last);
        }
    }
}

// A backend with no show scheduled is no failure: the user is told no show is on, the walk says
// so as such and exits 0.
TEST(DemoNothingScheduled, SaysNoShowIsOnAndExitsZero) {
    OutsideServer server(QStringLiteral("ended_show.json"), {QStringLiteral("--start-now")});
    ASSERT_FALSE(server.api.isEmpty());
    QTemporaryDir output;
    const DemoRun run = runDemo(server.demoArguments(), output.path());

    EXPECT_EQ(run.exitCode, kCompleted) << run.err.toStdString();
    ASSERT_FALSE(run.files.isEmpty());
    EXPECT_EQ(stageNames(run.files).last(), QStringLiteral("no-live-show"));
    EXPECT_TRUE(run.out.contains(QStringLiteral(
        "No show is on: the backend has no show scheduled: the library shows its no-live-show "
        "screen")))
        << run.out.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("did not start"))) << run.err.toStdString();
}

// The demo quits through its event loop, as an app does: what the library still holds reaches
// the backend before the demo ends. After a failed start-up that is the "initialization_error";
// the backend here is the show server in this process, failing the step as `--fail` makes the
// embedded one fail it.
TEST(DemoStartupFailure, ReportsTheErrorToTheBackendBeforeTheDemoEnds) {
    tarsio::showserver::ShowServerOptions options;
    options.mediaDir = tarsio::test::sourceRoot() + QStringLiteral("/tools/show-server/media");
    options.startupFaults = {
        *tarsio::showserver::StartupFault::parse(QStringLiteral("upcoming:malformed"))};
    tarsio::showserver::ShowServer server(options);
    ASSERT_TRUE(server.start());
    QTemporaryDir output;
    // The demo prints the library's lines as its own flags say, whatever logging rules the
    // environment running the tests sets (CI switches every category on for the whole run).
    const DemoRun run = [&] {
        const ScopedVariable rules("QT_LOGGING_RULES", QByteArray());
        return runDemoBeside(server, {}, output.path());
    }();
    EXPECT_EQ(run.exitCode, kStartupFailed);

    QStringList received;
    for (const tarsio::showserver::RecordedRequest& request : server.requests()) {
        if (request.path != QLatin1String("/v1/analytics/events")) continue;
        for (const QJsonValue& event : request.jsonBody().value(QLatin1String("events")).toArray())
            received << event.toObject().value(QLatin1String("name")).toString();
    }
    EXPECT_TRUE(received.contains(QStringLiteral("initialization_error")))
        << received.join(u' ').toStdString() << "\n"
        << run.err.toStdString();
    // Its requests, also those after the walk, are the library's steps: printed with --verbose
    // only.
    EXPECT_FALSE(run.err.contains(QStringLiteral("[TarsioCore]"))) << run.err.toStdString();
}

// The loading stage is saved once the shop's logo has faded in over the spinner: the logo's box
// (88 points square at 3 pixels a point, its centre 60 points above the screen's) holds the logo's
// dark colours, where a page without it is white.
TEST(DemoLoadingStage, ShowsTheShopsLogo) {
    QTemporaryDir output;
    const DemoRun run =
        runDemo({QStringLiteral("--fail"), QStringLiteral("upcoming:malformed")}, output.path());
    ASSERT_GE(run.files.size(), 2);
    ASSERT_EQ(stageNames(run.files).at(1), QStringLiteral("loading"));
    const QImage loading(QDir(output.path()).filePath(run.files.at(1)));
    ASSERT_FALSE(loading.isNull());
    const QPoint centre(loading.width() / 2, loading.height() / 2 - 60 * 3);
    int dark = 0;
    int all = 0;
    for (int y = centre.y() - 132; y < centre.y() + 132; y += 4) {
        for (int x = centre.x() - 132; x < centre.x() + 132; x += 4, ++all) {
            if (loading.pixelColor(x, y).green() < 120) ++dark;
        }
    }
    EXPECT_GT(dark, all / 5) << dark << " of " << all;
}

// Without --verbose the demo prints nothing of Qt's or the system's own, run where they have the
// most to say: an X display, on which FFmpeg probes VDPAU (libvdpau, finding no driver for it,
// writes a line of its own to standard error), no XDG_RUNTIME_DIR, no sound server, and no
// graphics for Qt's conversion of the video's frames. The walk completes and its standard error
// stays empty.
TEST(DemoOutput, HoldsNothingOfQtsOrTheSystemsOwnWithoutVerbose) {
    const tarsio::test::XDisplay display;
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start (scripts/setup.sh installs it)";
    QTemporaryDir output;
    const DemoRun run = [&] {
        const ScopedVariable x("DISPLAY", display.name().toLocal8Bit());
        const ScopedVariable runtime("XDG_RUNTIME_DIR", QByteArray());
        const ScopedVariable rules("QT_LOGGING_RULES", QByteArray());
        return runDemo({QStringLiteral("--scale"), QStringLiteral("1")}, output.path());
    }();
    EXPECT_EQ(run.exitCode, kCompleted) << run.err.toStdString();
    EXPECT_EQ(run.err.toStdString(), "");
}

// With --verbose it prints Qt's own lines too, also one Qt writes before the command line is read
// (that XDG_RUNTIME_DIR is not set, as the application object is made).
TEST(DemoOutput, PrintsQtsOwnLinesWithVerbose) {
    QTemporaryDir output;
    const DemoRun run = [&] {
        const ScopedVariable runtime("XDG_RUNTIME_DIR", QByteArray());
        return runDemo({QStringLiteral("--verbose"), QStringLiteral("--fail"),
                        QStringLiteral("upcoming:malformed")},
                       output.path());
    }();
    EXPECT_EQ(run.exitCode, kStartupFailed) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("[TarsioCore]"))) << run.err.toStdString();
}
