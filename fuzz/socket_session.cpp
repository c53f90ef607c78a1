// A whole connection of the core's socket client, driven by a script: each line of the input is
// one thing that happens on the wire or in the app (a frame arrives, the transport opens or drops,
// time passes, the app emits, connects or disconnects). The client runs on the manual clock over
// an in-memory transport. Besides not crashing, it must keep its promises: events reach listeners
// only while connected, a connection id exists exactly while connected, and every frame it writes
// is one the show server can read.

#include <tarsio/core/socket_manager.h>
#include <tarsio/core/socket_transport.h>
#include <tarsio/platform/scheduler.h>

#include "socket_io_wire.h"

#include "require.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace tarsio;

using tarsio::fuzz::require;

namespace {

// What the client writes: pongs, and Socket.IO packets the show server accepts.
void checkSent(const QString& frame) {
    if (frame.startsWith(u'3')) return;
    require(frame.startsWith(u'4'),
            "the client wrote a frame that is neither a pong nor a message");
    require(showserver::wire::parsePacket(QStringView(frame).mid(1)).has_value(),
            "the client wrote a packet the server cannot read");
}

// The wire: the script decides what arrives and when.
struct Wire {
    core::SocketTransport::Callbacks callbacks;
    bool live = false;  // opened by the client and not closed by either side
};

class ScriptedTransport final : public core::SocketTransport {
public:
    explicit ScriptedTransport(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}
    void open(const QUrl&, qint64, Callbacks callbacks) override {
        wire_->callbacks = std::move(callbacks);
        wire_->live = true;
    }
    void sendText(const QString& frame) override {
        require(wire_->live, "the client wrote to a transport it had closed");
        checkSent(frame);
    }
    void ping() override {}
    void close() override { wire_->live = false; }

private:
    std::shared_ptr<Wire> wire_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Dropped frames are the point here; warning about each would only slow the run down.
    QLoggingCategory::setFilterRules(QStringLiteral("tarsio.core.socket=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::ManualClock clock;
    auto wire = std::make_shared<Wire>();
    core::SocketOptions options;
    options.url = QUrl(QStringLiteral("ws://fuzz.invalid"));
    options.token = QStringLiteral("token");
    options.maxPayload = 4096;
    options.random = [] { return 0.5; };
    options.transportFactory = [wire] { return std::make_unique<ScriptedTransport>(wire); };
    auto manager = core::SocketManager::create(options);
    for (const char* name : {"a", "b", "connection"}) {
        manager->on(QString::fromLatin1(name), [&manager](const core::SocketEvent&) {
            require(manager->status() == core::SocketStatus::connected,
                    "an event while not connected");
        });
    }
    manager->on(core::ClientEvent::statusChange, [&manager](const core::ClientEventData& d) {
        require((d.status == core::SocketStatus::connected) == !manager->connectionId().isEmpty(),
                "a connection id without a connection, or none with one");
    });
    manager->connect();

    const QString script =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QStringView line : QStringView(script).split(u'\n')) {
        if (line.isEmpty()) continue;
        // Copies: a callback may make the client drop the transport, and with it these.
        const auto callbacks = wire->callbacks;
        const bool live = wire->live;
        const QStringView rest = line.mid(1);
        switch (line.front().unicode()) {
            case 'f':
                if (live && callbacks.text) callbacks.text(rest.toString());
                break;
            case 'b':
                if (live && callbacks.binary) callbacks.binary(rest.toUtf8());
                break;
            case 'o':
                if (live && callbacks.opened) callbacks.opened();
                break;
            case 'p':
                if (live && callbacks.pong) callbacks.pong();
                break;
            case 'c':
                if (live && callbacks.closed) {
                    wire->live = false;
                    callbacks.closed({core::SocketFailure::none, 0, rest.toString()});
                }
                break;
            case 't':
                clock.advance(rest.isEmpty() ? 0.5 : (rest.front().unicode() % 64) * 0.75);
                break;
            case 'e':
                manager->emit(rest.toString(), QJsonObject{{QStringLiteral("n"), 1}});
                break;
            case 'n':
                manager->connect();
                break;
            case 'd':
                manager->disconnect();
                break;
            default:
                break;
        }
        require((manager->status() == core::SocketStatus::connected) ==
                    !manager->connectionId().isEmpty(),
                "a connection id without a connection, or none with one");
    }
    manager.reset();
    clock.flush();
    return 0;
}
