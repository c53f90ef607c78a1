// The WebSocket transport on loopback, ended as a show ends it: Qt's socket layer has nothing to
// say about how (no notice about a write on a socket that is not connected, or on one that is
// gone), whether the connection is still opening, has just been dropped by the server, or is up.
#include "support/log_capture.h"
#include "support/test_support.h"

#include <tarsio/core/socket_transport.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

namespace tarsio::core {
namespace {

using test::LogCapture;

bool waitFor(const std::function<bool()>& done, int ms = test::kRealTimeWaitMs) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A loopback port whose queue of connections waiting to be accepted is full and never taken:
// a connection to it stays opening.
class FullPort {
public:
    FullPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 0);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) {
            auto filler = std::make_unique<QTcpSocket>();
            filler->connectToHost(QStringLiteral("127.0.0.1"), port_);
            fillers_.push_back(std::move(filler));
        }
        waitFor([this] { return fillers_.front()->state() == QAbstractSocket::ConnectedState; });
    }
    ~FullPort() {
        fillers_.clear();
        ::close(fd_);
    }
    FullPort(const FullPort&) = delete;
    FullPort& operator=(const FullPort&) = delete;
    quint16 port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    std::vector<std::unique_ptr<QTcpSocket>> fillers_;
};

TEST(WebSocketTransport, EndingAConnectionMakesQtSayNothing) {
    enum class Ending { stillOpening, droppedByServer, up };
    const struct {
        const char* name;
        Ending ending;
    } cases[] = {
        {"closed while still opening (its time to connect up)", Ending::stillOpening},
        {"dropped by the server", Ending::droppedByServer},
        {"closed while up", Ending::up},
    };
    for (const auto& [name, ending] : cases) {
        SCOPED_TRACE(name);
        const LogCapture log(QtWarningMsg, LogCapture::Categories::every);
        QWebSocketServer server(QStringLiteral("peer"), QWebSocketServer::NonSecureMode);
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        // The server's side of the connection, which the server hands over: let go with it.
        QPointer<QWebSocket> peer;
        QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
            peer = server.nextPendingConnection();
            peer->setParent(&server);
        });
        FullPort full;
        const quint16 port = ending == Ending::stillOpening ? full.port() : server.serverPort();

        std::unique_ptr<SocketTransport> transport = makeWebSocketTransport();
        bool opened = false;
        bool closed = false;
        SocketTransport::Callbacks callbacks;
        callbacks.opened = [&] { opened = true; };
        // As the socket client does: a connection that ended is closed and let go at once.
        callbacks.closed = [&](const SocketTransport::Closure&) {
            closed = true;
            transport->close();
            transport.reset();
        };
        transport->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)), 1 << 20, callbacks);
        switch (ending) {
            case Ending::stillOpening:
                QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
                ASSERT_FALSE(opened);
                transport->close();
                transport.reset();
                break;
            case Ending::droppedByServer:
                ASSERT_TRUE(waitFor([&] { return opened && peer; }));
                peer->abort();
                ASSERT_TRUE(waitFor([&] { return closed; }));
                break;
            case Ending::up:
                ASSERT_TRUE(waitFor([&] { return opened && peer; }));
                transport->close();
                transport.reset();
                ASSERT_TRUE(
                    waitFor([&] { return peer->state() != QAbstractSocket::ConnectedState; }));
                break;
        }
        // What the socket does once it is let go, on the passes after.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
    }
}

}  // namespace
}  // namespace tarsio::core
