/*
 * Reports the user's chosen answer to the feature backend. It sends a POST to
 * v1/quiz/select-answer/<answer id>, with the socket id as a header and the question id in a JSON
 * body. Class-level slots hold the HTTP adapter factory, the JSON encoder factory and the
 * environment: inject fills them with production objects and resetSlots empties them. Each
 * instance builds its adapter and encoder from these slots on first use. Every failure reaches the
 * completion on a later pass, as an adapter's reply would, and nothing reaches it once the
 * instance is destroyed.
 */
#include <tarsio/quiz/track_answer_selection.h>

#include <tarsio/platform/scheduler.h>

namespace tarsio {

// Shared by every instance. An empty slot makes each request fail as an invalid request, and the
// HTTP adapter is never sent to.
std::shared_ptr<core::HTTPAdapterFactory> TrackAnswerSelectionKorviAPI::httpServiceFactory;
std::shared_ptr<core::JSONEncoderFactory> TrackAnswerSelectionKorviAPI::jsonEncoderFactory;
std::shared_ptr<KorviAPIEnvironment> TrackAnswerSelectionKorviAPI::environment;

QJsonObject TrackAnswerSelectionRequestBody::toJSON() const {
    // Only the question id goes in the body; the answer id travels in the path.
    return QJsonObject{{QLatin1String(CodingKeys::questionId), questionId}};
}

TrackAnswerSelectionKorviAPI::TrackAnswerSelectionKorviAPI() = default;

TrackAnswerSelectionKorviAPI::~TrackAnswerSelectionKorviAPI() {
    // Before the adapter goes: it may complete its requests while it is torn down.
    lifetime_.end();
}

// Instances already built keep the adapter and encoder they made.
void TrackAnswerSelectionKorviAPI::resetSlots() {
    httpServiceFactory.reset();
    jsonEncoderFactory.reset();
    environment.reset();
}

void TrackAnswerSelectionKorviAPI::trackAnswerSelection(
    const TrackAnswerSelectionGatewayModel& input,
    std::function<void(const TrackAnswerSelectionResult&)> completion) {
    auto request = makeHTTPRequest(input);
    // A request that could not be built reports its own error rather than the missing adapter
    // factory.
    if (!request || !httpServiceFactory) {
        const auto error = request ? core::HTTPAdapterError::invalidRequest(QStringLiteral(
                                         "answer tracking has no HTTP adapter factory"))
                                   : request.error();
        // Later, like an adapter's answer, so callers see one order whatever happened.
        const platform::Lifetime::Watch life = lifetime_.watch();
        // The watch turns the deferred call into a no-op once this instance is destroyed.
        platform::Scheduler::main().nextPass([life, error, completion = std::move(completion)] {
            if (!life.ended() && completion) completion(std::unexpected(error));
        });
        return;
    }
    // Made once per instance and reused for its later requests.
    if (!httpService_) httpService_ = httpServiceFactory->make();
    const platform::Lifetime::Watch life = lifetime_.watch();
    httpService_->send(*request,
                       [life, completion = std::move(completion)](core::HTTPResult result) {
                           // A success carries no payload, so the completion gets an empty result.
                           if (life.ended() || !completion) return;
                           if (result) {
                               completion({});
                           } else {
                               completion(std::unexpected(result.error()));
                           }
                       });
}

std::expected<core::HTTPRequest, core::HTTPAdapterError>
TrackAnswerSelectionKorviAPI::makeHTTPRequest(const TrackAnswerSelectionGatewayModel& input) {
    // Checks run in order, the environment and the address first and then the encoder factory; the
    // first failure is returned.
    auto url = makeURL(input);
    if (!url) return std::unexpected(url.error());
    if (!jsonEncoderFactory) {
        return std::unexpected(core::HTTPAdapterError::invalidRequest(
            QStringLiteral("answer tracking has no JSON encoder factory")));
    }
    return core::HTTPRequest(core::HTTPMethod::post, *url, makeHeaders(input),
                             makeBodyRequest(input));
}

std::expected<QUrl, core::HTTPAdapterError> TrackAnswerSelectionKorviAPI::makeURL(
    const TrackAnswerSelectionGatewayModel& input) const {
    if (!environment) {
        return std::unexpected(core::HTTPAdapterError::invalidRequest(
            QStringLiteral("answer tracking has no environment")));
    }
    // Only the scheme, host and path of the host address are used: the path gains the route, and
    // the query and fragment are cleared.
    QUrl url = environment->host();
    if (!url.isValid() || url.host().isEmpty()) {
        return std::unexpected(core::HTTPAdapterError::invalidRequest(
            QStringLiteral("the feature backend's address is not usable")));
    }
    // The id comes from the socket: it must stay one segment, and a dot segment would climb.
    const QString& id = input.answerId;
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
        return std::unexpected(core::HTTPAdapterError::invalidRequest(
            QStringLiteral("the answer id is not a path segment")));
    }
    // Example: a host path of /api gives /api/v1/quiz/select-answer/<id>, and an empty path gives
    // /v1/quiz/select-answer/<id>.
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/')) path += u'/';
    path +=
        QStringLiteral("v1/quiz/select-answer/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
    // In strict mode a path with characters it rejects leaves the URL invalid, which the next
    // check turns into an error.
    url.setPath(path, QUrl::StrictMode);
    url.setQuery(QString());
    url.setFragment(QString());
    if (!url.isValid()) {
        return std::unexpected(core::HTTPAdapterError::invalidRequest(
            QStringLiteral("the answer id is not a path segment")));
    }
    return url;
}

core::HTTPHeaders TrackAnswerSelectionKorviAPI::makeHeaders(
    const TrackAnswerSelectionGatewayModel& input) const {
    return {{QStringLiteral("Socket-Id"), input.socketId},
            {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

QByteArray TrackAnswerSelectionKorviAPI::makeBodyRequest(
    const TrackAnswerSelectionGatewayModel& input) {
    // Requires jsonEncoderFactory to be set, which makeHTTPRequest checks before it calls this.
    if (!jsonEncoder_) jsonEncoder_ = jsonEncoderFactory->make();
    return jsonEncoder_->encode(TrackAnswerSelectionRequestBody{input.questionId}.toJSON());
}

void TrackAnswerSelectionDependency::inject() {
    TrackAnswerSelectionKorviAPI::environment = std::make_shared<ProductionKorviAPIEnvironment>();
    TrackAnswerSelectionKorviAPI::httpServiceFactory =
        std::make_shared<core::DefaultHTTPAdapterFactory>();
    TrackAnswerSelectionKorviAPI::jsonEncoderFactory =
        std::make_shared<core::DefaultJSONEncoderFactory>();
}

}  // namespace tarsio
