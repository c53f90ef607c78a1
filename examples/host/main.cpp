// The demo host application: a shopping app that embeds the live show library, played against
// the local show server running in the same process (or a backend given on the command line).
// With a display it opens its window and a person clicks through; without one it walks through
// the show on its own and renders each stage to a PNG file.
#include "demo_tour.h"
#include "desktop.h"
#include "host_app.h"
#include "startup_scale.h"
#include "system_lines.h"

#include <tarsio/backend/korvi_api_environment.h>
#include <tarsio/core/environment.h>
#include <tarsio/core/video_backend_log.h>
#include <tarsio/platform/bundle.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/screen.h>
#include <tarsio/showserver/show_server.h>
#include <tarsio/showserver/timeline.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

bool hasDisplay() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// The show server's media folder in the sources: the demo stream.
QString defaultMediaDir() {
    return QStringLiteral(TARSIO_SHOW_MEDIA_DIR);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt writes lines of its own from the application object's making on: held until the command
    // line says whether they are printed.
    tarsio::demo::holdQtLines();
    const bool offscreen = !hasDisplay();
    if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The video plays on Qt Multimedia's FFmpeg backend, which needs no plugins of its own.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // Rendered screens are drawn as on the phones; a desktop window keeps the desktop's ratio.
    // Qt's scale factor draws widgets below 1 unscaled and cut off, so on a display a ratio below
    // 1 is the desktop window's own (DesktopWindow).
    const auto givenScale = tarsio::examples::scaleArgument(argc, argv);
    // A plain ratio (1 when none or no valid one is given): GCC's -O3 reads a kept optional here
    // as possibly unset.
    const double askedScale =
        givenScale ? tarsio::examples::parseScale(*givenScale).value_or(1.0) : 1.0;
    if (offscreen || askedScale >= 1) {
        tarsio::examples::applyStartupScale(
            argc, argv,
            offscreen ? std::optional<double>(tarsio::examples::kPhoneScale) : std::nullopt);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarsioDemoHost"));
    // FFmpeg's own lines go to the library's category, shown with --verbose.
    tarsio::core::routeVideoBackendLog();
    tarsio::demo::quietVdpauProbe(QCoreApplication::applicationDirPath());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tarsio live shopping demo host"));
    parser.addHelpOption();
    const QCommandLineOption outputOption(
        QStringLiteral("output"),
        QStringLiteral("Folder for the PNG files rendered without a display."),
        QStringLiteral("dir"), QStringLiteral("out/demo"));
    const QCommandLineOption apiOption(
        QStringLiteral("api"),
        QStringLiteral("REST base of a show backend to use instead of the embedded one."),
        QStringLiteral("url"));
    const QCommandLineOption socketOption(
        QStringLiteral("socket"), QStringLiteral("Socket base of that backend (with --api)."),
        QStringLiteral("url"));
    const QCommandLineOption featureOption(
        QStringLiteral("feature"),
        QStringLiteral(
            "Base of the feature backend (quiz answers, vouchers); default: the --api one."),
        QStringLiteral("url"));
    const QCommandLineOption mediaOption(
        QStringLiteral("media"),
        QStringLiteral("Folder the embedded server serves under /media/ (the stream demo.mp4)."),
        QStringLiteral("dir"), defaultMediaDir());
    const QCommandLineOption timelineOption(
        QStringLiteral("timeline"),
        QStringLiteral("The show the embedded server plays (see tarsio-show-server --help); "
                       "default: its built-in demo show."),
        QStringLiteral("file"));
    const QCommandLineOption failOption(
        QStringLiteral("fail"),
        QStringLiteral("Make the embedded server fail a start-up step or the chat: "
                       "STEP:KIND[=VALUE][*TIMES] (see tarsio-show-server --help), e.g. "
                       "upcoming:malformed, chat:status=503."),
        QStringLiteral("fault"));
    const QCommandLineOption scaleOption(
        QStringLiteral("scale"),
        QStringLiteral("Device pixels a point (rendered without a display: 3, as on the phones)."),
        QStringLiteral("ratio"));
    const QCommandLineOption verboseOption(
        {QStringLiteral("v"), QStringLiteral("verbose")},
        QStringLiteral("The library's and the embedded server's log lines (never a secret or a "
                       "token), FFmpeg's, and Qt's own."));
    const QCommandLineOption printScreensOption(
        QStringLiteral("print-screens"),
        QStringLiteral("With a display: print a line for each screen the user comes to, with the "
                       "display's pixel under each of its controls (for scripts driving the demo "
                       "through the window system)."));
    const QCommandLineOption widthOption = tarsio::examples::phoneWidthOption();
    parser.addOptions({outputOption, apiOption, socketOption, featureOption, mediaOption,
                       timelineOption, failOption, scaleOption, widthOption, verboseOption,
                       printScreensOption});
    parser.process(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (parser.isSet(verboseOption))
        QLoggingCategory::setFilterRules(QStringLiteral("tarsio.*=true"));
    tarsio::demo::showQtLines(parser.isSet(verboseOption));
    if (parser.isSet(scaleOption) && !tarsio::examples::parseScale(parser.value(scaleOption))) {
        err << "--scale takes a ratio above 0 and up to " << tarsio::examples::kMaximumScale
            << ".\n";
        return 1;
    }
    const auto phone = tarsio::examples::parsePhoneWidth(parser.value(widthOption));
    if (!phone) {
        err << "--width takes a width in points from 240 to 1024.\n";
        return 1;
    }
    tarsio::platform::Screen::main().setSize(*phone);

    // Without a display the walk runs on the manual clock against the embedded server, whose show
    // runs on that clock too: the show's time moves as the walk moves it, so every stage is caught
    // when it should be. An outside backend's show runs on its own time: so does the walk then.
    const bool outsideBackend = parser.isSet(apiOption);
    std::unique_ptr<tarsio::platform::ManualClock> clock;
    if (offscreen && !outsideBackend) clock = std::make_unique<tarsio::platform::ManualClock>();

    // The backend: the embedded show server on a free loopback port, unless one is given.
    std::unique_ptr<tarsio::showserver::ShowServer> server;
    QUrl api;
    QUrl socket;
    if (outsideBackend) {
        api = QUrl(parser.value(apiOption));
        socket =
            QUrl(parser.isSet(socketOption) ? parser.value(socketOption) : parser.value(apiOption));
        out << "Show backend: " << api.toString() << Qt::endl;
    } else {
        tarsio::showserver::ShowServerOptions options;
        options.mediaDir = parser.value(mediaOption);
        if (parser.isSet(timelineOption)) {
            auto timeline = tarsio::showserver::loadTimeline(parser.value(timelineOption));
            if (!timeline) {
                err << "invalid --timeline: " << timeline.error() << Qt::endl;
                return 1;
            }
            options.timeline = std::move(*timeline);
        }
        // The secret the shop signs with (host_app.cpp), so that setting it keeps the two in step.
        options.appSecret = qEnvironmentVariable("TARSIO_APP_SECRET", options.appSecret);
        for (const QString& text : parser.values(failOption)) {
            const auto fault = tarsio::showserver::StartupFault::parse(text);
            if (!fault) {
                err << "invalid --fail: " << text << Qt::endl;
                return 1;
            }
            options.startupFaults.append(*fault);
        }
        // The walk's sign-in is answered two seconds of the show's time late, as on a slower
        // network, so that the loading screen is seen with the shop's logo. A fault given for the
        // sign-in comes first and is played instead.
        if (offscreen) {
            options.startupFaults.append(tarsio::showserver::StartupFault{
                .step = tarsio::showserver::StartupFault::Step::login,
                .kind = tarsio::showserver::StartupFault::Kind::delay,
                .delay = 2.0,
                .times = 1});
        }
        server = std::make_unique<tarsio::showserver::ShowServer>(options);
        if (!server->start()) {
            err << "could not start the embedded show server: " << server->errorString()
                << Qt::endl;
            return 1;
        }
        api = server->baseUrl();
        socket = server->socketUrl();
        out << "Embedded show server: " << api.toString() << Qt::endl;
    }
    tarsio::core::CoreEnvironment::setCurrent({api, socket});
    tarsio::ProductionKorviAPIEnvironment::setDefaultHost(
        parser.isSet(featureOption) ? QUrl(parser.value(featureOption)) : api);

    // The host's own files (quiz sounds, images) are found through its bundle.
    tarsio::platform::Bundle::registerMain(QStringLiteral(TARSIO_HOST_BUNDLE_DIR));

    tarsio::demo::HostApp host;
    host.verbose = parser.isSet(verboseOption);

    if (offscreen) {
        host.window().makeKeyAndVisible();
        using tarsio::demo::DemoTour;
        const DemoTour::Result result =
            DemoTour(host, parser.value(outputOption),
                     outsideBackend ? DemoTour::Clock::real : DemoTour::Clock::manual,
                     parser.isSet(verboseOption))
                .run();
        out << "No display: rendered " << result.written.size() << " stages of the demo:\n";
        for (const QString& path : result.written) out << "  " << path << "\n";
        out.flush();
        if (!result.nothingScheduled.isEmpty())
            out << "No show is on: " << result.nothingScheduled << "." << Qt::endl;
        if (!result.skipped.isEmpty())
            err << result.skipped.size() << " stages skipped (see above)." << Qt::endl;
        if (!result.missed.isEmpty())
            err << result.missed.size() << " stages not reached (see above)." << Qt::endl;
        if (result.endedOnErrorCard) {
            err << "The walk ended on the connection-error card: the show's connection was lost "
                   "and not given back."
                << Qt::endl;
        }
        if (!result.failure.isEmpty())
            err << "The show did not start: " << result.failure << "." << Qt::endl;
        // The app quits through its event loop, as on a display: the library sends what it still
        // holds (the analytics of the walk, a failed start-up's error) before the app ends.
        const int code = result.exitStatus();
        QTimer::singleShot(0, &app, [code] { QCoreApplication::exit(code); });
        return app.exec();
    }

    // The window fits the screen it opens on (the platform's window scales itself down as a
    // whole when the screen is smaller); --scale below 1 asks for less.
    tarsio::demo::DesktopWindow desktop(host, std::min(askedScale, 1.0));
    out << "Desktop window: " << desktop.topLevel()->width() << " x "
        << desktop.topLevel()->height() << " (" << host.window().desktopScale() << " of the phone's "
        << host.window().width() << " x " << host.window().height() << " points)" << Qt::endl;
    if (parser.isSet(printScreensOption)) desktop.printScreens();
    return app.exec();
}
