#pragma once

#include <tarsio/core/socket_value.h>

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

// The fast path of the client's hot packets: a Socket.IO event of the default namespace, parsed
// with simdjson from the frame's UTF-8 bytes, its arguments left in the parsed document for the
// listeners to read (SocketValue) until one asks for Qt JSON.
//
// It takes a packet only when parsePacket and readEvent would take it with the very same values,
// key order included; anything else (another packet type or namespace, text simdjson refuses, a
// number Qt's parser would read otherwise, an object whose keys it would order otherwise) is
// declined, and the caller reads it with parsePacket, so that what the client accepts and refuses
// does not depend on which parser read it. fuzz/socket_event_parsers.cpp feeds both the same
// frames.
namespace tarsio::core::wire {

struct FastEvent {
    QString name;
    // The offset of the connection state recovery, taken off the arguments.
    std::optional<QString> offset;
    // The event's array in the parsed document: the name, then `count` arguments.
    SocketValue::Element array;
    qsizetype count = 0;
};

class EventParser {
public:
    EventParser();
    ~EventParser();
    EventParser(const EventParser&) = delete;
    EventParser& operator=(const EventParser&) = delete;

    // The event of a Socket.IO packet's text (after the Engine.IO type), or nothing when the fast
    // path declines it. The event's values live in this parser until its next parse() or
    // release().
    std::optional<FastEvent> parse(QStringView packet, bool carriesOffset);

    // Gives back the memory a large frame made the parser take.
    void release();

private:
    struct State;
    std::unique_ptr<State> d_;
};

}  // namespace tarsio::core::wire
