#pragma once

// The report of a quiz answer to the feature backend:
//
//     POST <feature backend>/v1/quiz/select-answer/{answerId}
//     Socket-Id: <the client's socket connection id>
//     Content-Type: application/json
//     {"questionId": "<question id>"}
//
// The answer id is percent-encoded as one path segment, so an id from the socket cannot name
// another path. A reply outside 2xx is a failure; the reply's body is not read. Nothing is retried.
//
// The adapter's factories and the environment are class-level slots that
// TrackAnswerSelectionDependency fills when the entry object is created; tests put their own in.

#include <tarsio/backend/korvi_api_environment.h>
#include <tarsio/core/http.h>
#include <tarsio/foundation/dependency.h>
#include <tarsio/platform/lifetime.h>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <expected>
#include <functional>
#include <memory>

namespace tarsio {

// The input of one report.
struct TrackAnswerSelectionGatewayModel {
    QString answerId;    // the chosen choice's id
    QString questionId;  // the question's id
    QString socketId;    // the client's socket connection id

    bool operator==(const TrackAnswerSelectionGatewayModel&) const = default;
};

// The report's JSON body: {"questionId": text}.
struct TrackAnswerSelectionRequestBody {
    struct CodingKeys {
        static constexpr auto questionId = "questionId";
    };
    QString questionId;

    QJsonObject toJSON() const;
    bool operator==(const TrackAnswerSelectionRequestBody&) const = default;
};

using TrackAnswerSelectionResult = std::expected<void, core::HTTPAdapterError>;

// Sends reports through the core library's HTTP adapter. The adapter and the encoder are made from
// the slots on the first report and kept for the instance's life; the environment is read anew
// for every report. A report's completion runs at most once, on the main thread, and never after
// the instance is gone.
class TrackAnswerSelectionKorviAPI {
public:
    TrackAnswerSelectionKorviAPI();
    ~TrackAnswerSelectionKorviAPI();
    TrackAnswerSelectionKorviAPI(const TrackAnswerSelectionKorviAPI&) = delete;
    TrackAnswerSelectionKorviAPI& operator=(const TrackAnswerSelectionKorviAPI&) = delete;

    // Fails at once, without sending, when the slots are empty or the answer id cannot be one
    // path segment (empty, "." or "..").
    void trackAnswerSelection(const TrackAnswerSelectionGatewayModel& input,
                              std::function<void(const TrackAnswerSelectionResult&)> completion);

    // Class-level slots; empty until TrackAnswerSelectionDependency::inject() fills them.
    static std::shared_ptr<core::HTTPAdapterFactory> httpServiceFactory;
    static std::shared_ptr<core::JSONEncoderFactory> jsonEncoderFactory;
    static std::shared_ptr<KorviAPIEnvironment> environment;
    // Empties the three slots (tests).
    static void resetSlots();

private:
    // The request a report sends, or the reason it cannot be sent.
    std::expected<core::HTTPRequest, core::HTTPAdapterError> makeHTTPRequest(
        const TrackAnswerSelectionGatewayModel& input);
    std::expected<QUrl, core::HTTPAdapterError> makeURL(
        const TrackAnswerSelectionGatewayModel& input) const;
    core::HTTPHeaders makeHeaders(const TrackAnswerSelectionGatewayModel& input) const;
    QByteArray makeBodyRequest(const TrackAnswerSelectionGatewayModel& input);

    std::shared_ptr<core::HTTPAdapter> httpService_;
    std::shared_ptr<core::JSONEncoder> jsonEncoder_;
    // Ends first on destruction, so a reply that the adapter's own teardown delivers is dropped.
    platform::Lifetime lifetime_;
};

// Fills the slots of TrackAnswerSelectionKorviAPI: the production environment, the core
// library's default HTTP adapter factory and JSON encoder factory. Each run puts in new objects.
class TrackAnswerSelectionDependency : public Dependency {
public:
    void inject() override;
};

}  // namespace tarsio
