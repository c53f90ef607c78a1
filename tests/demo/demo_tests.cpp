// The demo host app without a display, run as a user runs it: its own process, against the
// embedded show server or the show server started as a program of its own (an outside backend),
// checked by the PNG files it saves, what it prints and its exit code.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

constexpr int kStartMs = 30'000;
// The short show below runs about a minute; the walk's own waits are bounded within this.
constexpr int kWalkMs = 300'000;

struct DemoRun {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList files;  // the PNG files saved, by name, in order
};

QStringList savedFiles(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// Runs the demo with `arguments`, its PNG files going to `outputDir`.
DemoRun runDemo(QStringList arguments, const QString& outputDir) {
    QProcess demo;
    arguments << QStringLiteral("--output") << outputDir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    demo.setProcessEnvironment(environment);
    demo.start(QStringLiteral(TARSIO_DEMO_HOST), arguments);
    DemoRun run;
    if (!demo.waitForFinished(kWalkMs)) {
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

// The show server as a program of its own on a free port, playing `timeline`.
class OutsideServer {
public:
    explicit OutsideServer(QStringList extra = {}) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(TARSIO_SHOW_SERVER),
                       QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                   QStringLiteral("--timeline"),
                                   tarsio::test::sourceRoot() +
                                       QStringLiteral("/tests/demo/short_show.json"),
                                   QStringLiteral("--media"),
                                   tarsio::test::sourceRoot() +
                                       QStringLiteral("/tools/show-server/media")} +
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
    ~OutsideServer() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished();
    }
    QStringList demoArguments() const {
        return {QStringLiteral("--api"), api, QStringLiteral("--socket"), socket};
    }

    QString api;
    QString socket;

private:
    QProcess process_;
};

QStringList stageNames(const QStringList& files) {
    QStringList names;
    static const QRegularExpression numbered(QStringLiteral("^\\d\\d-(.*)\\.png$"));
    for (const QString& file : files) names << numbered.match(file).captured(1);
    return names;
}

}  // namespace

// An outside backend plays its show on its own time: the walk follows it on the real clock and
// by what the screen shows, reaching every stage, and hears the shop's delegate calls.
TEST(DemoOutsideBackend, WalksTheWholeShowOnTheRealClock) {
    OutsideServer server;
    ASSERT_FALSE(server.api.isEmpty());
    QTemporaryDir output;
    const DemoRun run = runDemo(server.demoArguments(), output.path());

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(stageNames(run.files),
              (QStringList{"home", "loading", "countdown", "live", "share", "promo-code", "chat",
                           "quiz-question", "quiz-result", "voucher-won", "voucher-copied",
                           "catalog", "product-page", "back-to-show", "end-of-show"}))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(
        "Shop heard: quiz: \"Which shoe has a knit upper?\" answered \"Runner Lite\", right")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Shop heard: product page: ")));
    EXPECT_EQ(run.out.count(QStringLiteral("Shop heard: voucher code copied")), 2);
    EXPECT_FALSE(run.err.contains(QStringLiteral("not reached"))) << run.err.toStdString();
}

// The embedded show on its own clock, on the narrowest phone, drawn at one pixel a point (the
// layout is the same at any density): every stage in order, the promo code's toast clear of the
// panel's card, and the shop's product page with the show floating over it.
TEST(DemoEmbeddedShow, WalksEveryStageOnANarrowPhone) {
    QTemporaryDir output;
    const DemoRun run = runDemo(
        {QStringLiteral("--width"), QStringLiteral("320"), QStringLiteral("--scale"),
         QStringLiteral("1")},
        output.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList stages = stageNames(run.files);
    ASSERT_EQ(stages, (QStringList{"home", "loading", "countdown", "live", "share", "chat",
                                   "quiz-question", "quiz-result", "voucher-won", "voucher-copied",
                                   "promo-code", "catalog", "product-page", "back-to-show",
                                   "end-of-show"}))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("demo:"))) << run.err.toStdString();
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
}

// A start-up that fails leaves the user on the no-live-show screen: the walk saves it, says why
// and exits non-zero, whether the embedded server was told to fail, the outside backend refuses a
// step or there is no backend at all.
TEST(DemoStartupFailure, SavesTheScreenTheUserEndsOnAndExitsNonZero) {
    struct Case {
        const char* name;
        QStringList serverFaults;  // with these, an outside server; else the demo's arguments only
        QStringList demoArguments;
    };
    const Case cases[] = {
        {"embedded server, malformed upcoming show", {}, {"--fail", "upcoming:malformed"}},
        {"embedded server, join refused", {}, {"--fail", "join:status=503"}},
        {"outside backend refusing the sign-in", {"--fail", "login:status=401"}, {}},
        {"no backend listening", {}, {"--api", "http://127.0.0.1:1/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<OutsideServer> server;
        QStringList arguments = c.demoArguments;
        if (!c.serverFaults.isEmpty()) {
            server.emplace(c.serverFaults);
            arguments << server->demoArguments();
        }
        QTemporaryDir output;
        const DemoRun run = runDemo(arguments, output.path());

        EXPECT_EQ(run.exitCode, 1);
        ASSERT_EQ(stageNames(run.files), (QStringList{"home", "loading", "no-live-show"}))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral(
            "The show did not start: the library shows its no-live-show screen")))
            << run.err.toStdString();
        // The last picture is the screen itself, slid in whole: its message is a line of text
        // across the middle, where the loading screen has only the narrow logo and spinner.
        const QImage last(QDir(output.path()).filePath(run.files.last()));
        ASSERT_FALSE(last.isNull());
        int dark = 0;
        for (int y = last.height() * 2 / 5; y < last.height() * 3 / 5; ++y) {
            for (int x = last.width() / 8; x < last.width() / 4; ++x) {
                if (last.pixelColor(x, y).lightness() < 100) ++dark;
            }
        }
        EXPECT_GT(dark, 100);
    }
}

// The loading stage is saved once the shop's logo has faded in over the spinner: the logo's box
// (88 points square at 3 pixels a point, its centre 60 points above the screen's) holds the logo's
// dark colours, where a page without it is white.
TEST(DemoLoadingStage, ShowsTheShopsLogo) {
    QTemporaryDir output;
    const DemoRun run = runDemo({QStringLiteral("--fail"), QStringLiteral("upcoming:malformed")},
                            output.path());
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
