/*
 * Adapts two socket events, a triggered quiz question and a pinned chat message, into typed
 * results for subscriber callbacks. Each listener first reads the payload in place through
 * SocketValue and, only when that read gives nothing, converts the payload to Qt JSON and runs the
 * strict decode(), whose DecodingFailure names the bad field and is wrapped as an unknown error.
 * Both adapters hand a watch of their lifetime_ to the listener so that a decoded result is not
 * delivered once the adapter has ended.
 */
#include <tarsio/backend/pinned_message_api.h>
#include <tarsio/backend/trigger_question_api.h>

#include "backend/strict_json.h"

namespace tarsio {

using detail::StrictObject;

namespace {
// Turns the coding-key constants into QString for the Qt JSON lookups of decode().
QString key(const char* name) {
    return QString::fromLatin1(name);
}

// The question read in place from the event, as decode() reads it from Qt JSON; nothing when a
// field is missing or of another kind (decode() then says which).
std::optional<TriggerQuestionTarsioAPIJSONResponse> decodeInPlace(const core::SocketValue& payload) {
    using Container = TriggerQuestionTarsioAPIJSONResponse::ContainerCodingKeys;
    using Keys = TriggerQuestionTarsioAPIJSONResponse::QuestionCodingKeys;
    const core::SocketValue question = payload[Container::questionContainer];
    TriggerQuestionTarsioAPIJSONResponse response;
    auto id = question[Keys::id].string();
    auto text = question[Keys::text].string();
    const core::SocketValue answers = question[Keys::answers];
    const core::SocketValue correct = question[Keys::correctAnswers];
    // Any missing or mistyped field ends the in-place read, so the strict decoder can run and
    // report it.
    if (!id || !text || !answers.isArray() || !correct.isArray()) return std::nullopt;
    response.id_ = std::move(*id);
    response.text_ = std::move(*text);
    for (const auto& answer : answers.elements()) {
        auto answerId = answer["id"].string();
        auto answerText = answer["text"].string();
        // One bad answer discards the whole read, not just that answer.
        if (!answerId || !answerText) return std::nullopt;
        response.answers_.push_back(std::make_shared<TriggerQuestionAnswerTarsioAPIJSONResponse>(
            std::move(*answerId), std::move(*answerText)));
    }
    // Every element must be text; the first one is the correct answer.
    const std::vector<core::SocketValue> correctIds = correct.elements();
    if (correctIds.empty()) return std::nullopt;
    for (const auto& element : correctIds) {
        if (!element.isString()) return std::nullopt;
    }
    // The loop above has checked every element is text, so string() on the front holds a value.
    response.correctAnswerId_ = *correctIds.front().string();
    return response;
}
}  // namespace

std::expected<TriggerQuestionTarsioAPIJSONResponse, DecodingFailure>
TriggerQuestionTarsioAPIJSONResponse::decode(const QJsonObject& payload) {
    // The root object gets an empty path; pathOf builds the paths that later errors carry.
    const auto question =
        StrictObject(payload, QString()).object(key(ContainerCodingKeys::questionContainer));
    if (!question) return std::unexpected(question.error());

    TriggerQuestionTarsioAPIJSONResponse response;
    auto id = question->string(key(QuestionCodingKeys::id));
    if (!id) return std::unexpected(id.error());
    response.id_ = *id;
    auto text = question->string(key(QuestionCodingKeys::text));
    if (!text) return std::unexpected(text.error());
    response.text_ = *text;

    const auto answers = question->array(key(QuestionCodingKeys::answers));
    if (!answers) return std::unexpected(answers.error());
    // Passed to elementObject so an error in one answer can locate that element under the answers
    // key.
    const QString answersPath = question->pathOf(key(QuestionCodingKeys::answers));
    for (qsizetype i = 0; i < answers->size(); ++i) {
        const auto answer = detail::elementObject(*answers, i, answersPath);
        if (!answer) return std::unexpected(answer.error());
        auto answerId = answer->string(QStringLiteral("id"));
        if (!answerId) return std::unexpected(answerId.error());
        auto answerText = answer->string(QStringLiteral("text"));
        if (!answerText) return std::unexpected(answerText.error());
        response.answers_.push_back(
            std::make_shared<TriggerQuestionAnswerTarsioAPIJSONResponse>(*answerId, *answerText));
    }

    const auto correct = question->array(key(QuestionCodingKeys::correctAnswers));
    if (!correct) return std::unexpected(correct.error());
    const QString correctPath = question->pathOf(key(QuestionCodingKeys::correctAnswers));
    // Every element must be text; the first one is the correct answer.
    for (qsizetype i = 0; i < correct->size(); ++i) {
        auto element = detail::elementString(*correct, i, correctPath);
        if (!element) return std::unexpected(element.error());
        // Every element is checked but only the first is kept: ["b","c"] gives "b", while ["b", 3]
        // fails at index 1 even though the first is valid.
        if (i == 0) response.correctAnswerId_ = *element;
    }
    // An empty array passes the loop untouched, so it is refused here, with a failure named after
    // correctAnswerId instead of a path.
    if (correct->isEmpty())
        return std::unexpected(DecodingError::failToDecode(QStringLiteral("correctAnswerId")));
    return response;
}

TriggerQuestionTarsioAPI::TriggerQuestionTarsioAPI(
    std::shared_ptr<core::SocketManager> socketManager)
    : socketManager_(std::move(socketManager)) {}

void TriggerQuestionTarsioAPI::subscribeToTriggeredQuestion(
    std::function<void(const TriggeredQuestionResult&)> completion) {
    // Without a socket manager or with an empty completion nothing is registered, and the caller
    // is not told.
    if (!socketManager_ || !completion) return;
    const platform::Lifetime::Watch adapter = lifetime_.watch();
    // No ListenerOwner is passed here, unlike in subscribeToGetPinnedMessage.
    socketManager_->listen(
        QString::fromLatin1(eventName), [adapter, completion](const core::SocketEvent& event) {
            const core::SocketValue payload = event.payload();
            if (!payload.isObject()) {
                // Reported whether or not the adapter still exists.
                completion(std::unexpected(TriggerQuestionGatewayError::invalidData(
                    QString::fromLatin1(invalidDataMessage))));
                return;
            }
            // Placed after the object check, so only object payloads are dropped once the adapter
            // has ended; moving it up would silence the invalid-data report too.
            if (adapter.ended()) return;
            if (auto read = decodeInPlace(payload)) {
                completion(std::make_shared<const TriggerQuestionTarsioAPIJSONResponse>(std::move(*read)));
                return;
            }
            // Reached only after the in-place read gave nothing; the strict decoder rereads the
            // same payload to name the field at fault, and any result it does produce is delivered
            // as well.
            auto decoded = TriggerQuestionTarsioAPIJSONResponse::decode(payload.toJson().toObject());
            if (!decoded) {
                completion(std::unexpected(TriggerQuestionGatewayError::unknown(decoded.error())));
                return;
            }
            completion(
                std::make_shared<const TriggerQuestionTarsioAPIJSONResponse>(std::move(*decoded)));
        });
}

// Reads only the message string inside the pinned-message container; any other member is ignored.
std::expected<TarsioSocketAPIGetPinnedMessageResponse, DecodingFailure> TarsioSocketAPI::decode(
    const QJsonObject& payload) {
    using Keys = TarsioSocketAPIGetPinnedMessageResponse::ContainerCodingKeys;
    using Message = TarsioSocketAPIGetPinnedMessageResponse::ResponseCodingKeys;
    const auto container = StrictObject(payload, QString()).object(key(Keys::pinMessageContainer));
    if (!container) return std::unexpected(container.error());
    auto message = container->string(key(Message::message));
    if (!message) return std::unexpected(message.error());
    return TarsioSocketAPIGetPinnedMessageResponse(*message);
}

TarsioSocketAPI::TarsioSocketAPI(std::shared_ptr<core::SocketManager> socketManager)
    : socketManager_(std::move(socketManager)) {}

void TarsioSocketAPI::subscribeToGetPinnedMessage(
    std::function<void(const PinnedMessageResult&)> completion) {
    if (!socketManager_ || !completion) return;
    const platform::Lifetime::Watch adapter = lifetime_.watch();
    // Besides the watch checked in the callback, the listener is registered with ListenerOwner
    // over lifetime_.
    socketManager_->listen(
        QString::fromLatin1(eventName),
        [adapter, completion](const core::SocketEvent& event) {
            // Here the ended check comes first, so nothing at all reaches the completion after the
            // adapter has ended.
            if (adapter.ended()) return;
            const core::SocketValue payload = event.payload();
            // A payload that is not an object is dropped silently, unlike the triggered question,
            // which reports invalid data.
            if (!payload.isObject()) return;
            using Keys = TarsioSocketAPIGetPinnedMessageResponse::ContainerCodingKeys;
            using Message = TarsioSocketAPIGetPinnedMessageResponse::ResponseCodingKeys;
            // Read in place; the strict decoder names what is wrong otherwise.
            if (auto message = payload[Keys::pinMessageContainer][Message::message].string()) {
                completion(std::make_shared<const TarsioSocketAPIGetPinnedMessageResponse>(
                    std::move(*message)));
                return;
            }
            auto decoded = decode(payload.toJson().toObject());
            if (!decoded) {
                completion(
                    std::unexpected(ChatActionSubscribingAPIError::unknown(decoded.error())));
                return;
            }
            completion(std::make_shared<const TarsioSocketAPIGetPinnedMessageResponse>(
                std::move(*decoded)));
        },
        core::ListenerOwner(lifetime_));
}

}  // namespace tarsio
