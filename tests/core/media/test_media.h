#pragma once

#include "support/test_support.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace tarsio::test {

// Why media playback cannot be tested on this machine (no media backend, no ffmpeg to make the
// clip), or an empty string when it can.
QString mediaUnavailableReason();

// A 3-second 160x120 H.264 clip with an AAC sine tone, made with ffmpeg on first use and cached
// beside the test binary. Empty when it cannot be made.
QString testClipPath();

// Fails the test when media playback cannot be tested here: scripts/setup.sh installs the media
// backend and ffmpeg, so a skip could only hide a broken set-up.
#define TARSIO_REQUIRE_MEDIA()                                           \
    do {                                                                 \
        const QString reason = ::tarsio::test::mediaUnavailableReason(); \
        if (!reason.isEmpty()) FAIL() << reason.toStdString();           \
    } while (false)

// Serves one file over HTTP on 127.0.0.1 from its own thread (the media decoder opens addresses
// synchronously on the main thread, so a server on the main thread would never be answered).
// Every path answers with the file; byte ranges are honoured. A silent server stands for a
// stream server that has stalled.
class LoopbackMediaServer {
public:
    enum class Mode {
        answer,  // serves the body
        silent,  // accepts the connection, reads the request and never answers
    };
    explicit LoopbackMediaServer(QByteArray body, Mode mode = Mode::answer);
    ~LoopbackMediaServer();
    LoopbackMediaServer(const LoopbackMediaServer&) = delete;
    LoopbackMediaServer& operator=(const LoopbackMediaServer&) = delete;

    QUrl url(const QString& path = QStringLiteral("/show.mp4")) const;
    int requestCount() const { return requests_->load(); }
    // Closes every open connection. Safe from any thread.
    void dropConnections();

private:
    std::unique_ptr<QThread> thread_;
    std::shared_ptr<std::atomic<int>> requests_ = std::make_shared<std::atomic<int>>(0);
    quint16 port_ = 0;
    QObject* server_ = nullptr;  // lives in thread_
};

// An address on 127.0.0.1 where nothing listens.
QUrl deadAddress();

// Runs the Qt event loop until the condition holds or the deadline passes.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kRealTimeWaitMs);

// Runs the Qt event loop for the given time.
void runEventLoop(int ms);

}  // namespace tarsio::test
