/*
 * Reads a show timeline from JSON and checks its shape before the server uses it. parseTimeline
 * validates an optional "app" object, a required "show" object, an optional "vouchers" list and an
 * optional "events" list. It stops at the first problem and returns it as a text prefixed with
 * where it was found. Each event passes through parseEntry, which also applies
 * checkLiveEventPayload, the same payload rules this file exports. Entries end up ordered by "at".
 * loadTimeline adds file reading, and demoTimeline falls back to an empty Timeline.
 */
#include <tarsio/showserver/timeline.h>

#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace tarsio::showserver {

namespace {

bool isText(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).isString(); }

// A JSON number that holds a whole value the library reads as a 64-bit integer.
bool isInteger(const QJsonValue& v) {
    // The value must be whole and finite, with magnitude under 9e15, which is below 2^53, so every
    // such value is exact in a double. For example 42.0 passes, while 42.5, NaN and 1e16 fail.
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15;
}

// Reports the first key, in the given order, that is missing or not a string. An empty result
// means every key passed.
QString checkTexts(const QJsonObject& o, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (!isText(o, key)) return QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key));
    }
    return {};
}

// Products need text "id" and "title". "price" and "discount" may be absent, but if present they
// must be numbers. An empty products array passes.
QString checkCollection(const QJsonValue& value) {
    if (!value.isObject()) return QStringLiteral("\"active_collection\" must be an object");
    const QJsonObject collection = value.toObject();
    if (QString problem = checkTexts(collection, {"id", "name"}); !problem.isEmpty()) return problem;
    const QJsonValue products = collection.value(QLatin1String("products"));
    if (!products.isArray()) return QStringLiteral("\"products\" must be an array");
    for (const QJsonValue& product : products.toArray()) {
        if (!product.isObject()) return QStringLiteral("every product must be an object");
        const QJsonObject p = product.toObject();
        if (QString problem = checkTexts(p, {"id", "title"}); !problem.isEmpty()) return problem;
        for (const char* key : {"price", "discount"}) {
            const QJsonValue v = p.value(QLatin1String(key));
            if (!v.isUndefined() && !v.isDouble()) {
                return QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key));
            }
        }
    }
    return {};
}

// Each answer needs text "id" and "text", and "correct_answers" must be a non-empty array of
// strings.
QString checkQuestion(const QJsonObject& data) {
    const QJsonValue q = data.value(QLatin1String("question"));
    if (!q.isObject()) return QStringLiteral("\"question\" must be an object");
    const QJsonObject question = q.toObject();
    if (QString problem = checkTexts(question, {"id", "text"}); !problem.isEmpty()) return problem;
    const QJsonValue answers = question.value(QLatin1String("answers"));
    if (!answers.isArray()) return QStringLiteral("\"answers\" must be an array");
    for (const QJsonValue& answer : answers.toArray()) {
        if (!answer.isObject()) return QStringLiteral("every answer must be an object");
        if (QString problem = checkTexts(answer.toObject(), {"id", "text"}); !problem.isEmpty()) {
            return problem;
        }
    }
    const QJsonValue correct = question.value(QLatin1String("correct_answers"));
    if (!correct.isArray() || correct.toArray().isEmpty()) {
        return QStringLiteral("\"correct_answers\" must be a non-empty array");
    }
    for (const QJsonValue& id : correct.toArray()) {
        if (!id.isString()) return QStringLiteral("\"correct_answers\" must hold texts");
    }
    return {};
}

std::expected<TimelineEntry, QString> parseEntry(const QJsonValue& value) {
    if (!value.isObject()) return std::unexpected(QStringLiteral("an event must be an object"));
    const QJsonObject o = value.toObject();
    const QJsonValue at = o.value(QLatin1String("at"));
    // "at" must be finite and at least 0. It is the only key the timeline is later sorted by.
    if (!at.isDouble() || !std::isfinite(at.toDouble()) || at.toDouble() < 0) {
        return std::unexpected(QStringLiteral("\"at\" must be a number of seconds, 0 or more"));
    }
    if (!isText(o, "event") || o.value(QLatin1String("event")).toString().isEmpty()) {
        return std::unexpected(QStringLiteral("\"event\" must be a non-empty text"));
    }
    const QJsonValue data = o.value(QLatin1String("data"));
    if (!data.isUndefined() && !data.isObject()) {
        return std::unexpected(QStringLiteral("\"data\" must be an object"));
    }
    const QJsonValue user = o.value(QLatin1String("user_id"));
    if (!user.isUndefined() && !user.isString()) {
        return std::unexpected(QStringLiteral("\"user_id\" must be a text"));
    }
    // "data" and "user_id" may be absent. toObject on an undefined value yields an empty object
    // and toString an empty text, and those are what the entry stores.
    TimelineEntry entry{at.toDouble(), o.value(QLatin1String("event")).toString(), data.toObject(),
                        user.toString()};
    // Payload rules run against the already-defaulted data, so an event that needs fields fails
    // even when "data" was left out.
    if (QString problem = checkLiveEventPayload(entry.event, entry.data); !problem.isEmpty()) {
        return std::unexpected(problem);
    }
    return entry;
}

}  // namespace

// Dispatches on the event name. Each branch returns the first problem or an empty text, and
// unknown names pass unchecked.
QString checkLiveEventPayload(const QString& event, const QJsonObject& data) {
    if (event == QLatin1String("chat_message")) return checkTexts(data, {"sender_id", "name", "message"});
    if (event == QLatin1String("active_live_users") || event == QLatin1String("like_count")) {
        // The count sits under a key named after the event itself, e.g. {"like_count": 12}.
        if (!isInteger(data.value(event))) return QStringLiteral("\"%1\" must be an integer").arg(event);
        return {};
    }
    if (event == QLatin1String("collection_update")) {
        return checkCollection(data.value(QLatin1String("active_collection")));
    }
    if (event == QLatin1String("TRIGGER_QUESTION")) return checkQuestion(data);
    if (event == QLatin1String("pin_message")) {
        const QJsonValue pin = data.value(QLatin1String("pin_message"));
        if (!pin.isObject() || !pin.toObject().value(QLatin1String("message")).isString()) {
            return QStringLiteral("\"pin_message\" must be an object with a text \"message\"");
        }
        return {};
    }
    if (event == QLatin1String("user_won_voucher")) {
        return checkTexts(data, {"id", "code", "title", "description"});
    }
    return {};  // "finish_show" reads no data; other names are the timeline's own business
}

std::expected<Timeline, QString> parseTimeline(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        return std::unexpected(QStringLiteral("not JSON: %1 at offset %2")
                                   .arg(error.errorString())
                                   .arg(error.offset));
    }
    if (!doc.isObject()) return std::unexpected(QStringLiteral("the timeline must be a JSON object"));
    const QJsonObject root = doc.object();

    Timeline timeline;
    const QJsonValue app = root.value(QLatin1String("app"));
    // "app" is optional, but when present every value in it must be a string.
    if (!app.isUndefined() && !app.isObject()) return std::unexpected(QStringLiteral("\"app\" must be an object"));
    timeline.app = app.toObject();
    for (auto it = timeline.app.constBegin(); it != timeline.app.constEnd(); ++it) {
        if (!it.value().isString()) return std::unexpected(QStringLiteral("app: \"%1\" must be a text").arg(it.key()));
    }

    const QJsonValue showValue = root.value(QLatin1String("show"));
    if (!showValue.isObject()) return std::unexpected(QStringLiteral("\"show\" must be an object"));
    QJsonObject show = showValue.toObject();
    if (QString problem = checkTexts(show, {"id", "name"}); !problem.isEmpty()) {
        return std::unexpected(QStringLiteral("show: ") + problem);
    }
    // take removes "starts_in" from the show object, so the stored show never holds it. Its value
    // lives only in startsIn, which is 0 when the key is absent.
    const QJsonValue startsIn = show.take(QLatin1String("starts_in"));
    if (!startsIn.isUndefined() &&
        (!startsIn.isDouble() || !std::isfinite(startsIn.toDouble()) || startsIn.toDouble() < 0)) {
        return std::unexpected(QStringLiteral("show: \"starts_in\" must be a number of seconds, 0 or more"));
    }
    timeline.startsIn = startsIn.toDouble(0);
    // The show's initial collection and pin obey the same rules as later live updates. Passing the
    // show itself works for the pin, because that check reads the "pin_message" key of the object
    // it is given.
    if (show.contains(QLatin1String("active_collection"))) {
        if (QString problem = checkCollection(show.value(QLatin1String("active_collection")));
            !problem.isEmpty()) {
            return std::unexpected(QStringLiteral("show: ") + problem);
        }
    }
    if (show.contains(QLatin1String("pin_message"))) {
        if (QString problem = checkLiveEventPayload(QStringLiteral("pin_message"), show); !problem.isEmpty()) {
            return std::unexpected(QStringLiteral("show: ") + problem);
        }
    }
    timeline.show = show;

    const QJsonValue vouchers = root.value(QLatin1String("vouchers"));
    if (!vouchers.isUndefined() && !vouchers.isArray()) {
        return std::unexpected(QStringLiteral("\"vouchers\" must be an array"));
    }
    // toArray on an undefined value is empty, so a missing voucher list passes and is stored
    // empty. Each voucher needs text "id", "code" and "description".
    for (const QJsonValue& v : vouchers.toArray()) {
        const QString problem = v.isObject() ? checkTexts(v.toObject(), {"id", "code", "description"})
                                             : QStringLiteral("every voucher must be an object");
        if (!problem.isEmpty()) return std::unexpected(QStringLiteral("vouchers: ") + problem);
    }
    timeline.vouchers = vouchers.toArray();

    const QJsonValue events = root.value(QLatin1String("events"));
    if (!events.isUndefined() && !events.isArray()) {
        return std::unexpected(QStringLiteral("\"events\" must be an array"));
    }
    // index counts events in file order, so errors such as "events[3]: ..." point into the file
    // rather than into the sorted result.
    int index = 0;
    for (const QJsonValue& value : events.toArray()) {
        auto entry = parseEntry(value);
        if (!entry) return std::unexpected(QStringLiteral("events[%1]: %2").arg(index).arg(entry.error()));
        timeline.entries.push_back(std::move(*entry));
        ++index;
    }
    // stable_sort keeps entries with equal "at" in the order written, e.g. two events at 5.0 stay
    // as listed.
    std::stable_sort(timeline.entries.begin(), timeline.entries.end(),
                     [](const TimelineEntry& a, const TimelineEntry& b) { return a.at < b.at; });
    return timeline;
}

std::expected<Timeline, QString> loadTimeline(const QString& path) {
    QFile file(path);
    // Open failures report the path and Qt's reason. Parse failures come back prefixed with the
    // path.
    if (!file.open(QIODevice::ReadOnly)) {
        return std::unexpected(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    auto timeline = parseTimeline(file.readAll());
    if (!timeline) return std::unexpected(QStringLiteral("%1: %2").arg(path, timeline.error()));
    return timeline;
}

Timeline demoTimeline() {
    // The demo file is part of the build; a broken one is caught by the server's tests.
    auto timeline = loadTimeline(QStringLiteral(":/tarsio-show-server/timelines/demo.json"));
    // A failed load yields a default Timeline rather than an error.
    return timeline ? *timeline : Timeline{};
}

}  // namespace tarsio::showserver
