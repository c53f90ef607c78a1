#pragma once

// Live quiz questions from the socket event "TRIGGER_QUESTION", decoded into typed records.
// Subscribers see only the gateway protocols, never the socket or JSON.

#include <tarsio/backend/decoding_failure.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/foundation/error.h>
#include <tarsio/platform/lifetime.h>

#include <QJsonObject>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarsio {

class TriggeredQuestionAnswerGatewayResponse {
public:
    virtual ~TriggeredQuestionAnswerGatewayResponse() = default;
    virtual QString id() const = 0;
    virtual QString text() const = 0;
};

class TriggeredQuestionGatewayResponse {
public:
    virtual ~TriggeredQuestionGatewayResponse() = default;
    virtual QString id() const = 0;
    virtual QString text() const = 0;
    virtual std::vector<std::shared_ptr<const TriggeredQuestionAnswerGatewayResponse>> answers()
        const = 0;
    virtual QString correctAnswerId() const = 0;
};

// Why a triggered question did not reach the subscriber: `invalidData` when the payload was not
// a JSON object (with a message), `unknown` for any failure of a lower layer (decoding, or
// whatever a gateway of its own reads through), whose error it keeps unchanged.
class TriggerQuestionGatewayError {
public:
    enum class Kind { invalidData, unknown };

    static TriggerQuestionGatewayError invalidData(QString message) {
        return TriggerQuestionGatewayError(Kind::invalidData, std::move(message), std::nullopt);
    }
    static TriggerQuestionGatewayError unknown(Error cause) {
        QString message = cause.description();
        return TriggerQuestionGatewayError(Kind::unknown, std::move(message), std::move(cause));
    }

    [[nodiscard]] Kind kind() const { return kind_; }
    // The message of `invalidData`; the cause's description for `unknown`.
    [[nodiscard]] const QString& message() const { return message_; }
    // The lower layer's error, for `unknown`.
    [[nodiscard]] const std::optional<Error>& cause() const { return cause_; }

private:
    TriggerQuestionGatewayError(Kind kind, QString message, std::optional<Error> cause)
        : kind_(kind), message_(std::move(message)), cause_(std::move(cause)) {}
    Kind kind_;
    QString message_;
    std::optional<Error> cause_;
};

using TriggeredQuestionResult =
    std::expected<std::shared_ptr<const TriggeredQuestionGatewayResponse>,
                  TriggerQuestionGatewayError>;

class TriggerQuestionGateway {
public:
    virtual ~TriggerQuestionGateway() = default;
    virtual void subscribeToTriggeredQuestion(
        std::function<void(const TriggeredQuestionResult&)> completion) = 0;
};

struct TriggerQuestionAnswerTarsioAPIJSONResponse : TriggeredQuestionAnswerGatewayResponse {
    TriggerQuestionAnswerTarsioAPIJSONResponse(QString id, QString text)
        : id_(std::move(id)), text_(std::move(text)) {}
    QString id() const override { return id_; }
    QString text() const override { return text_; }

    QString id_;
    QString text_;
};

// The decoded "TRIGGER_QUESTION" payload:
// {"question": {"id": s, "text": s, "answers": [{"id": s, "text": s}...], "correct_answers":
// [s...]}} Every listed key is required and must hold the listed kind; other keys are ignored. The
// first correct answer is kept.
struct TriggerQuestionTarsioAPIJSONResponse : TriggeredQuestionGatewayResponse {
    // The payload's keys.
    struct ContainerCodingKeys {
        static constexpr auto questionContainer = "question";
    };
    struct QuestionCodingKeys {
        static constexpr auto id = "id";
        static constexpr auto text = "text";
        static constexpr auto answers = "answers";
        static constexpr auto correctAnswers = "correct_answers";
    };
    // A payload that does not decode; `failToDecode` names a field left unfilled.
    using DecodingError = DecodingFailure;

    QString id_;
    QString text_;
    std::vector<std::shared_ptr<const TriggeredQuestionAnswerGatewayResponse>> answers_;
    QString correctAnswerId_;

    QString id() const override { return id_; }
    QString text() const override { return text_; }
    std::vector<std::shared_ptr<const TriggeredQuestionAnswerGatewayResponse>> answers()
        const override {
        return answers_;
    }
    QString correctAnswerId() const override { return correctAnswerId_; }

    static std::expected<TriggerQuestionTarsioAPIJSONResponse, DecodingFailure> decode(
        const QJsonObject& payload);
};

// Listens for "TRIGGER_QUESTION" on the socket manager it keeps. Each subscription adds one
// listener for the manager's whole life; the listener refers to the adapter weakly, so once the
// adapter is gone object payloads are dropped (non-object payloads still report invalidData).
class TriggerQuestionTarsioAPI : public TriggerQuestionGateway {
public:
    static constexpr auto eventName = "TRIGGER_QUESTION";
    static constexpr auto invalidDataMessage = "Data not formatted correctly.";

    // A date the adapter could not read (raw value "invalidDate").
    enum class DateError { invalidDate };

    explicit TriggerQuestionTarsioAPI(std::shared_ptr<core::SocketManager> socketManager);
    // One adapter, one life: a copy would keep the original's listeners running after it is gone.
    TriggerQuestionTarsioAPI(const TriggerQuestionTarsioAPI&) = delete;
    TriggerQuestionTarsioAPI& operator=(const TriggerQuestionTarsioAPI&) = delete;

    void subscribeToTriggeredQuestion(
        std::function<void(const TriggeredQuestionResult&)> completion) override;
    const std::shared_ptr<core::SocketManager>& socketManager() const { return socketManager_; }

private:
    std::shared_ptr<core::SocketManager> socketManager_;
    platform::Lifetime lifetime_;
};

}  // namespace tarsio
