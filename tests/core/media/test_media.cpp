/*
 * Test support for real playback. testClipPath makes the test clip once with ffmpeg, and
 * mediaUnavailableReason says why playback cannot be tested. LoopbackMediaServer serves a byte
 * array over HTTP from a thread of its own, which runs a QTcpServer and an event loop. The
 * constructor waits on a semaphore until that thread has published its port and server, and the
 * destructor quits and joins it. waitUntil and runEventLoop spin the caller's event loop while the
 * decoder works.
 */
#include "test_media.h"

#include <tarsio/core/video_controller.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace tarsio::test {

QString testClipPath() {
    // The static lambda runs once per process; later calls return its result, an empty string
    // included, without trying again.
    static const QString path = [] {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/media");
        const QString clip = dir + QStringLiteral("/clip-160x120-3s.mp4");
        if (QFile::exists(clip)) return clip;
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty()) return QString();
        QDir().mkpath(dir);
        // ffmpeg writes to a separate name, and the clip is renamed into place only on success, so
        // a failed run never leaves a half-written file that the exists check would accept. The
        // name ends in .mp4 so that ffmpeg picks the MP4 container.
        const QString partial = clip + QStringLiteral(".part.mp4");
        QProcess process;
        process.start(ffmpeg, {"-hide_banner", "-loglevel", "error", "-y",
                               "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
                               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050",
                               "-t", "3", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                               "-c:a", "aac", "-shortest", "-movflags", "+faststart", partial});
        // Waits up to 60 seconds; a timeout, a crash or a nonzero exit all discard the partial
        // file.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            QFile::remove(partial);
            return QString();
        }
        return QFile::rename(partial, clip) ? clip : QString();
    }();
    return path;
}

QString mediaUnavailableReason() {
    // Checked in this order, so the first missing piece is the one reported.
    if (!core::MediaPlayerPlayback::isBackendAvailable())
        return QStringLiteral("No Qt Multimedia backend on this machine (QT_MEDIA_BACKEND=%1); scripts/setup.sh installs it")
            .arg(qEnvironmentVariable("QT_MEDIA_BACKEND"));
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return QStringLiteral("ffmpeg is not installed (it makes the test clip); scripts/setup.sh installs it");
    if (testClipPath().isEmpty()) return QStringLiteral("ffmpeg could not make the test clip");
    return {};
}

namespace {

// Answers every request on one connection with the body (or the asked byte range), then closes.
void serve(QTcpSocket* socket, const QByteArray& body, bool silent,
           const std::shared_ptr<std::atomic<int>>& requests) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [=] {
        buffer->append(socket->readAll());
        // A request is handled only once its head is complete; request bodies are not read.
        if (!buffer->contains("\r\n\r\n")) return;
        ++*requests;
        // A silent server counts the request and then keeps the connection open without writing
        // anything.
        if (silent) return;
        qsizetype from = 0;
        static const QRegularExpression range(QStringLiteral("Range: *bytes=(\\d+)-"),
                                              QRegularExpression::CaseInsensitiveOption);
        const auto match = range.match(QString::fromLatin1(*buffer));
        // Only the start of the range is read. Example: a 1000-byte body and "Range: bytes=200-"
        // give a 206 with 800 bytes and "Content-Range: bytes 200-999/1000"; a start past the end
        // is clamped to an empty part.
        if (match.hasMatch()) from = std::min<qsizetype>(match.captured(1).toLongLong(), body.size());
        const QByteArray part = body.mid(from);
        QByteArray head = match.hasMatch() ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        head += "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\nContent-Length: " +
                QByteArray::number(part.size()) + "\r\n";
        if (match.hasMatch())
            head += "Content-Range: bytes " + QByteArray::number(from) + "-" +
                    QByteArray::number(body.size() - 1) + "/" + QByteArray::number(body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        // Cleared before writing so that a later request on this socket would start from a fresh
        // head.
        buffer->clear();
        socket->write(head + part);
        socket->disconnectFromHost();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

}  // namespace

LoopbackMediaServer::LoopbackMediaServer(QByteArray body, Mode mode) {
    QSemaphore ready;
    auto requests = requests_;
    const bool silent = mode == Mode::silent;
    // ready is captured by reference; this holds because the constructor blocks on it until the
    // thread releases it.
    thread_.reset(QThread::create([this, &ready, body, silent, requests] {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        // Sockets from nextPendingConnection are children of the server, which is how
        // dropConnections finds them.
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                serve(socket, body, silent, requests);
        });
        port_ = server.serverPort();
        server_ = &server;
        ready.release();
        // QThread::quit() ends every event loop running in the thread, this one included.
        QEventLoop loop;
        // Returns when the destructor calls quit(); the server and its sockets are then destroyed
        // on this thread.
        loop.exec();
    }));
    thread_->start();
    ready.acquire();
}

LoopbackMediaServer::~LoopbackMediaServer() {
    thread_->quit();
    thread_->wait();
}

void LoopbackMediaServer::dropConnections() {
    QObject* server = server_;
    // Queued into the server's thread, so the sockets are aborted by the thread that owns them.
    QMetaObject::invokeMethod(server, [server] {
        for (QTcpSocket* socket : server->findChildren<QTcpSocket*>()) socket->abort();
    }, Qt::QueuedConnection);
}

QUrl LoopbackMediaServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

QUrl deadAddress() {
    // Take a free port and give it back: nothing listens there afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    // Closing frees the port, so a connection to it is refused.
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/live.mp4").arg(port));
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The condition is checked before the first pass, so one that is already true returns at
        // once; false comes only after timeoutMs.
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Sleeping a millisecond between passes keeps the loop from spinning a core while the
        // decoder thread works.
        QThread::msleep(1);
    }
    return true;
}

void runEventLoop(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
}

}  // namespace tarsio::test
