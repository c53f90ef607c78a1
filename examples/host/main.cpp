// The demo host application: a shopping app that embeds the live show library, played against
// the local show server running in the same process (or a backend given on the command line).
// With a display it opens its window; without one it renders its screens to PNG files.
#include "host_window.h"
#include "startup_scale.h"

#include <tarsio/core/environment.h>
#include <tarsio/platform/bundle.h>
#include <tarsio/platform/screen.h>
#include <tarsio/showserver/show_server.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

#include <memory>

namespace {

bool hasDisplay() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    const bool offscreen = !hasDisplay();
    if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Rendered screens are drawn as on the phones; a desktop window keeps the desktop's ratio.
    tarsio::examples::applyStartupScale(
        argc, argv,
        offscreen ? std::optional<double>(tarsio::examples::kPhoneScale) : std::nullopt);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarsioDemoHost"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tarsio live shopping demo host"));
    parser.addHelpOption();
    QCommandLineOption outputOption(QStringLiteral("output"),
                                    QStringLiteral("Folder for the PNG files rendered without a display."),
                                    QStringLiteral("dir"), QStringLiteral("out/demo"));
    parser.addOption(outputOption);
    QCommandLineOption apiOption(QStringLiteral("api"),
                                 QStringLiteral("REST base of a show backend to use instead of the embedded one."),
                                 QStringLiteral("url"));
    QCommandLineOption socketOption(QStringLiteral("socket"),
                                    QStringLiteral("Socket base of that backend (with --api)."),
                                    QStringLiteral("url"));
    QCommandLineOption mediaOption(QStringLiteral("media"),
                                   QStringLiteral("Folder the embedded server serves under /media/ (the stream)."),
                                   QStringLiteral("dir"));
    QCommandLineOption scaleOption(
        QStringLiteral("scale"),
        QStringLiteral("Device pixels a point (rendered without a display: 3, as on the phones)."),
        QStringLiteral("ratio"));
    parser.addOptions({apiOption, socketOption, mediaOption, scaleOption});
    parser.process(app);
    if (parser.isSet(scaleOption) && !tarsio::examples::parseScale(parser.value(scaleOption))) {
        QTextStream(stderr) << "--scale takes a ratio above 0 and up to "
                            << tarsio::examples::kMaximumScale << ".\n";
        return 1;
    }

    QTextStream out(stdout);
    // The backend: the embedded show server on a free loopback port, unless one is given.
    std::unique_ptr<tarsio::showserver::ShowServer> server;
    if (parser.isSet(apiOption)) {
        const QUrl api(parser.value(apiOption));
        const QUrl socket(parser.isSet(socketOption) ? parser.value(socketOption) : parser.value(apiOption));
        tarsio::core::CoreEnvironment::setCurrent({api, socket});
        out << "Show backend: " << api.toString() << Qt::endl;
    } else {
        tarsio::showserver::ShowServerOptions options;
        options.mediaDir = parser.value(mediaOption);
        server = std::make_unique<tarsio::showserver::ShowServer>(options);
        if (!server->start()) {
            QTextStream(stderr) << "could not start the embedded show server: " << server->errorString() << Qt::endl;
            return 1;
        }
        tarsio::core::CoreEnvironment::setCurrent({server->baseUrl(), server->socketUrl()});
        out << "Embedded show server: " << server->baseUrl().toString() << Qt::endl;
    }

    // The host's own files (quiz sounds, images) are found through its bundle.
    tarsio::platform::Bundle::registerMain(QStringLiteral(TARSIO_HOST_BUNDLE_DIR));

    tarsio::demo::HostWindow window;
    window.setFixedSize(tarsio::platform::Screen::main().size().toSize());
    window.show();

    if (offscreen) {
        const QString dir = parser.value(outputOption);
        QDir().mkpath(dir);
        const QString path = QDir(dir).absoluteFilePath(QStringLiteral("01-host.png"));
        if (!window.grab().save(path)) {
            QTextStream(stderr) << "could not write " << path << "\n";
            return 1;
        }
        out << "No display: rendered the demo to " << path << "\n";
        return 0;
    }
    return app.exec();
}
