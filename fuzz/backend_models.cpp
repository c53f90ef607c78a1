// One JSON text, read by every model and socket-event decoder of the library's backend access:
// the REST models through the core mapper (as the answer's "data" object and as a whole), the
// loosely typed quiz and socket-event records, and the strict decoders of "TRIGGER_QUESTION" and
// "pin_message". Each must take any value without crashing, and what the derived accessors
// compute from it (addresses, dates, the saved percentage) must be sound.

#include <tarsio/backend/live_show_models.h>
#include <tarsio/backend/pinned_message_api.h>
#include <tarsio/backend/quiz_models.h>
#include <tarsio/backend/response_models.h>
#include <tarsio/backend/socket_event_models.h>
#include <tarsio/backend/trigger_question_api.h>
#include <tarsio/core/json.h>

#include "require.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

using namespace tarsio;

using tarsio::fuzz::require;

namespace {

void checkProduct(const Product& product) {
    if (const auto url = product.imageURL())
        require(url->isValid(), "an image address that is not valid");
    const std::int64_t percents = product.percents();
    if (!(product.price > 0) || !(product.discount > 0))
        require(percents == 0, "a share without two prices");
    if (product.discount > product.price)
        require(percents <= 0, "a positive share for a dearer sale price");
}

void checkCollection(const ActiveCollection& collection) {
    for (const auto& product : collection.products) {
        require(product != nullptr, "a collection with an empty place for a product");
        checkProduct(*product);
    }
}

void checkShow(const LiveShow& show) {
    if (const auto url = show.videoURL())
        require(url->isValid(), "a video address that is not valid");
    if (const auto at = show.showAt()) require(at->isValid(), "a start date that is not valid");
    if (const auto at = show.serverTime())
        require(at->isValid(), "a server time that is not valid");
    if (show.activeCollection) checkCollection(*show.activeCollection);
}

// The REST models, as their factories and the API manager map them: the object, refused or not.
void restModels(const QJsonObject& object) {
    checkProduct(*Product::fromJSON(object));
    checkCollection(*ActiveCollection::fromJSON(object));
    checkShow(*LiveShow::fromJSON(object));
    (void)ProfileResponse::fromJSON(object);
    (void)core::decodeObject<ProfileResponse>(object);
    if (const auto upcoming = core::decodeObject<UpcomingResponse>(object);
        upcoming && upcoming->show) {
        checkShow(*upcoming->show);
    }
    (void)core::decodeObject<JoinResponse>(object);
    const auto pinned = core::decodeObject<TarsioSocketAPIGetPinnedMessageResponse>(object);
    require(pinned.has_value() == object.value(QStringLiteral("message")).isString(),
            "a pinned message decoded without its text, or refused with it");
}

// The socket payloads: any JSON value.
void socketRecords(const QJsonValue& value) {
    (void)BaseResponse(value);
    const Question question(value);
    if (question.sponser) (void)question.sponser->title;
    (void)Quiz(value);
    (void)Choice(value);
    (void)ProgramResultSocketEvent(value);
    const SurveySocketEvent survey(value);
    if (survey.survey && survey.survey->surveyQuestion &&
        survey.survey->surveyQuestion->surveyType) {
        if (const auto type = surveyTypeFromRawValue(*survey.survey->surveyQuestion->surveyType)) {
            require(rawValue(*type) == *survey.survey->surveyQuestion->surveyType,
                    "survey type round trip");
        }
    }
    for (const auto& link : ShowApplinkSocketEvent(value).appLinks) (void)link.url;

    if (!value.isObject()) return;
    const QJsonObject object = value.toObject();
    if (const auto trigger = TriggerQuestionTarsioAPIJSONResponse::decode(object); !trigger) {
        require(!trigger.error().description().isEmpty(), "a refusal that says nothing");
    }
    if (const auto pin = TarsioSocketAPI::decode(object); !pin) (void)pin.error().description();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
        &error);
    if (error.error != QJsonParseError::NoError) return 0;
    const QJsonValue value =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    socketRecords(value);
    if (document.isArray()) {
        for (const QJsonValue& element : document.array()) socketRecords(element);
        return 0;
    }
    const QJsonObject object = document.object();
    restModels(object);
    // A REST answer carries its model under "data".
    if (const auto inner = core::json::valueAt(object, u"data"); inner && inner->isObject()) {
        restModels(inner->toObject());
        socketRecords(*inner);
    }
    return 0;
}
