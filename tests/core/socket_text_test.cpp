// How the socket client reads the text inside frames: every kind of UTF-16 the transport can hand
// over, lone surrogates included, arrives as it always did, and counts against the payload limit
// in the bytes QString::toUtf8 would write for it.
#include "support/fake_socket.h"

#include <tarsio/core/socket_manager.h>
#include <tarsio/platform/scheduler.h>

#include <gtest/gtest.h>

#include <QJsonObject>

#include <optional>
#include <vector>

namespace tarsio::core {
namespace {

using platform::ManualClock;
using test::FakeSocketServer;

TEST(SocketTextTest, TextArrivesAsSentAndCountsInUtf8Bytes) {
    struct Case {
        const char* what;
        QString text;       // inside a JSON string of the frame
        QString delivered;  // what the listener reads
        int utf8Bytes;      // of the text, as toUtf8 writes it
    };
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const std::vector<Case> cases = {
        {"ASCII", QStringLiteral("plain"), QStringLiteral("plain"), 5},
        {"two- and three-byte letters", QStringLiteral("café €"), QStringLiteral("café €"), 9},
        {"a surrogate pair", QStringLiteral("🎁 gift"), QStringLiteral("🎁 gift"), 9},
        {"a lone high surrogate at the end", QStringLiteral("a") + high, QStringLiteral("a?"), 2},
        {"a lone low surrogate", QString(low) + QStringLiteral("b"), QStringLiteral("?b"), 2},
        {"a pair the wrong way round", QString(low) + high, QStringLiteral("??"), 2},
        {"two high surrogates, then a pair", QString(high) + high + low, QStringLiteral("?😀"), 5},
    };
    // 42["ev",{"t":""}] is 17 bytes around the text. Each text follows a run of ASCII, so that the
    // limit stays above the handshake's frames.
    constexpr int kFrameOverhead = 17;
    const QString lead(100, u'a');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock clock;
        FakeSocketServer server;
        auto options = server.socketOptions();
        options.maxPayload = kFrameOverhead + lead.size() + c.utf8Bytes;
        auto manager = SocketManager::create(options);
        std::optional<bool> connected;
        manager->connect([&](bool ok) { connected = ok; });
        clock.flush();
        ASSERT_EQ(connected, std::optional<bool>(true));
        std::vector<QString> seen;
        manager->on(QStringLiteral("ev"), [&](const SocketEvent& e) {
            seen.push_back(e.object().value(QStringLiteral("t")).toString());
        });

        const auto frame = [](const QString& text) {
            return QStringLiteral("42[\"ev\",{\"t\":\"%1\"}]").arg(text);
        };
        server.sendFrame(frame(lead + c.text));                        // exactly at the limit
        server.sendFrame(frame(lead + c.text + QStringLiteral("x")));  // one byte over it
        EXPECT_EQ(seen, std::vector<QString>{lead + c.delivered});
        EXPECT_EQ(manager->droppedFrameCount(), 1);
    }
}

}  // namespace
}  // namespace tarsio::core
