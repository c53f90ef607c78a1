// Runs the local show server on its own, for a host app or a client under development.
#include <tarsio/showserver/show_server.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTextStream>

#include <cstdio>

using tarsio::showserver::ShowServer;
using tarsio::showserver::ShowServerOptions;

// Turns the command line into ShowServerOptions and runs the server. It returns 2 at the first
// option it cannot use, 1 when the server fails to start, and otherwise the event loop's result.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarsio-show-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local show backend: REST and Socket.IO on 127.0.0.1, playing a JSON timeline."));
    parser.addHelpOption();
    // The value must be a whole number from 0 to 65535, checked after parsing. The default 8080
    // applies whenever -p is absent.
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("Port to listen on (0 picks a free one)."),
                                  QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption appId(QStringLiteral("app-id"), QStringLiteral("Application id accepted."),
                                   QStringLiteral("id"));
    // A secret given on the command line wins over TARSIO_APP_SECRET. When neither is given,
    // options.appSecret keeps the ShowServerOptions default.
    const QCommandLineOption appSecret(
        QStringLiteral("app-secret"),
        QStringLiteral("Application secret (TARSIO_APP_SECRET keeps it out of the process list)."),
        QStringLiteral("secret"));
    const QCommandLineOption timeline({QStringLiteral("t"), QStringLiteral("timeline")},
                                      QStringLiteral("Timeline JSON file (default: the demo show)."),
                                      QStringLiteral("file"));
    const QCommandLineOption media(
        {QStringLiteral("m"), QStringLiteral("media")},
        QStringLiteral("Folder served under /media/ (default: the demo show's, when installed)."),
        QStringLiteral("dir"));
    const QCommandLineOption startNow(QStringLiteral("start-now"),
                                      QStringLiteral("Start the timeline now, not at the first registration."));
    const QCommandLineOption verbose({QStringLiteral("v"), QStringLiteral("verbose")},
                                     QStringLiteral("Print one line per request."));
    // Every occurrence is kept in the order given. That order matters because the first matching
    // fault for a step is the one played.
    const QCommandLineOption fail(
        QStringLiteral("fail"),
        QStringLiteral(
            "Fail a start-up step or the chat: STEP:KIND[=VALUE][*TIMES], with STEP one of "
            "validate, login, socket, profile, upcoming, join, chat and KIND one of refuse, "
            "status[=CODE], malformed, delay[=SECONDS], reset (for example upcoming:malformed, "
            "login:status=401, profile:delay=45, join:reset, chat:status=503); or spoil live "
            "events with "
            "live:repeat or live:reorder (live:repeat*5). May be given more than once."),
        QStringLiteral("fault"));
    const QCommandLineOption tokenLifetime(
        QStringLiteral("token-lifetime"),
        QStringLiteral("Seconds an access token is good for after login (default 3600); a short "
                       "one lets a client's sign-in again be seen."),
        QStringLiteral("seconds"));
    const QCommandLineOption tokensPerUser(
        QStringLiteral("tokens-per-user"),
        QStringLiteral("Access tokens one user may hold (default 10); a login past it forgets the "
                       "user's oldest."),
        QStringLiteral("count"));
    parser.addOptions({port, appId, appSecret, timeline, media, startNow, verbose, fail,
                       tokenLifetime, tokensPerUser});
    // QCommandLineParser::process prints help or the error for an unknown option and exits, so
    // nothing below runs in those cases.
    parser.process(app);

    QTextStream err(stderr);
    ShowServerOptions options;
    bool portOk = false;
    // toUInt fails on signs, letters and an empty value. A number like 70000 parses but is refused
    // by the range check, while 0 passes and lets the system pick the port.
    const uint portValue = parser.value(port).toUInt(&portOk);
    if (!portOk || portValue > 65535) {
        err << "invalid port: " << parser.value(port) << Qt::endl;
        return 2;
    }
    options.port = static_cast<quint16>(portValue);
    if (parser.isSet(appId)) options.appId = parser.value(appId);
    if (parser.isSet(appSecret)) {
        options.appSecret = parser.value(appSecret);
    } else if (qEnvironmentVariableIsSet("TARSIO_APP_SECRET")) {
        options.appSecret = qEnvironmentVariable("TARSIO_APP_SECRET");
    }
    // Without --timeline, options.timeline keeps whatever ShowServerOptions sets. A file that
    // fails to load or parse stops the program before any server starts.
    if (parser.isSet(timeline)) {
        auto loaded = tarsio::showserver::loadTimeline(parser.value(timeline));
        if (!loaded) {
            err << "timeline: " << loaded.error() << Qt::endl;
            return 2;
        }
        options.timeline = std::move(*loaded);
    }
    if (parser.isSet(tokenLifetime)) {
        bool ok = false;
        const double seconds = parser.value(tokenLifetime).toDouble(&ok);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values, since NaN > 0 is false.
        if (!ok || !(seconds > 0)) {
            err << "invalid --token-lifetime: " << parser.value(tokenLifetime) << Qt::endl;
            return 2;
        }
        options.sessionLifetime = seconds;
    }
    if (parser.isSet(tokensPerUser)) {
        bool ok = false;
        const int count = parser.value(tokensPerUser).toInt(&ok);
        // Zero and negative counts are refused. For example, "--tokens-per-user 0" exits with
        // status 2.
        if (!ok || count < 1) {
            err << "invalid --tokens-per-user: " << parser.value(tokensPerUser) << Qt::endl;
            return 2;
        }
        options.maxAccessTokensPerUser = count;
    }
    // The first text that StartupFault::parse rejects ends the program. The valid faults before it
    // are discarded with it.
    for (const QString& text : parser.values(fail)) {
        const auto fault = tarsio::showserver::StartupFault::parse(text);
        if (!fault) {
            err << "invalid --fail: " << text << Qt::endl;
            return 2;
        }
        options.startupFaults.append(*fault);
    }
    // Installed, the program finds the demo show's stream and pictures in the package's share/.
    const QString installedMedia =
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("../share/tarsio-show-server/media"));
    // An explicit --media wins. Otherwise the installed share folder is used if it exists, with
    // cleanPath folding its "../". Otherwise the path is left empty.
    options.mediaDir = parser.isSet(media)             ? parser.value(media)
                       : QDir(installedMedia).exists() ? QDir::cleanPath(installedMedia)
                                                       : QString();
    options.startTimelineOnStart = parser.isSet(startNow);
    // This only turns on the info level of the tarsio.showserver category; other logging rules are
    // left as Qt configures them.
    if (parser.isSet(verbose)) QLoggingCategory::setFilterRules(QStringLiteral("tarsio.showserver.info=true"));

    ShowServer server(options);
    if (!server.start()) {
        err << "cannot start: " << server.errorString() << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    // The socket path is printed by appending "socket.io/" to socketUrl(). The app id shown is the
    // one from the options, which is empty when --app-id is absent.
    out << "Show server on " << server.baseUrl().toString() << " (socket "
        << server.socketUrl().toString() << "socket.io/), app id " << options.appId << Qt::endl;
    return app.exec();
}
