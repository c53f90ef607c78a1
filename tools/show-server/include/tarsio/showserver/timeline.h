#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <expected>
#include <vector>

namespace tarsio::showserver {

// One socket event of a show, sent `at` seconds after the timeline starts.
struct TimelineEntry {
    double at = 0;
    QString event;     // the event name as it goes on the wire ("chat_message", "TRIGGER_QUESTION", ...)
    QJsonObject data;  // the event's payload, exactly as it goes on the wire
    QString userId;    // when set, only the clients registered with this user id receive it

    bool operator==(const TimelineEntry&) const = default;
};

// A scripted show: the application's validation answer, the show, its vouchers and its events.
//
// File format (JSON object):
//   "app":      {"logo_url": text, "share_text": text}                          optional
//   "show":     {"id", "name", "starts_in" (seconds after the timeline start), "live_url",
//                "pin_message": {"message"}, "active_collection": {"id","name","products"}}
//   "vouchers": [{"id","code","title","description"}]                             optional
//   "events":   [{"at": seconds, "event": name, "data": payload, "user_id": text (optional)}]
// Addresses under "live_url", "image", "logo_url" and "profile_url" that start with "/" are
// served by the show server itself and are sent with its base address in front.
// Payloads of the known live events are checked on load, so a typo fails the load instead of
// reaching the library as an event it silently ignores.
struct Timeline {
    QJsonObject app;
    QJsonObject show;  // without "starts_in"
    double startsIn = 0;
    QJsonArray vouchers;
    std::vector<TimelineEntry> entries;  // in time order; entries at one time keep file order
};

std::expected<Timeline, QString> parseTimeline(const QByteArray& json);
std::expected<Timeline, QString> loadTimeline(const QString& path);
// The demo show that ships with the server (timelines/demo.json, compiled in).
Timeline demoTimeline();

// Checks the payload of a live event the library listens for; other event names pass unchecked.
// Returns the problem, or an empty text when the payload is well formed.
QString checkLiveEventPayload(const QString& event, const QJsonObject& data);

}  // namespace tarsio::showserver
