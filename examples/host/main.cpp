// The demo host application: a shopping app that embeds the live show library.
// With a display it opens its window; without one it renders its screens to PNG files.
#include "host_window.h"

#include <tarsio/platform/bundle.h>
#include <tarsio/platform/screen.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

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

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarsioDemoHost"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tarsio live shopping demo host"));
    parser.addHelpOption();
    QCommandLineOption outputOption(QStringLiteral("output"),
                                    QStringLiteral("Folder for the PNG files rendered without a display."),
                                    QStringLiteral("dir"), QStringLiteral("out/demo"));
    parser.addOption(outputOption);
    parser.process(app);

    // The host's own files (quiz sounds, images) are found through its bundle.
    tarsio::platform::Bundle::registerMain(QStringLiteral(TARSIO_HOST_BUNDLE_DIR));

    tarsio::demo::HostWindow window;
    window.setFixedSize(tarsio::platform::Screen::main().size().toSize());
    window.show();

    if (offscreen) {
        const QString dir = parser.value(outputOption);
        QDir().mkpath(dir);
        const QString path = QDir(dir).absoluteFilePath(QStringLiteral("01-host.png"));
        QTextStream out(stdout);
        if (!window.grab().save(path)) {
            QTextStream(stderr) << "could not write " << path << "\n";
            return 1;
        }
        out << "No display: rendered the demo to " << path << "\n";
        return 0;
    }
    return app.exec();
}
