/*
 * Fetches a show's vouchers over HTTP. makeHTTPRequest checks the three static slots and builds a
 * GET request for "<host path>/v1/show/<id>/vouchers"; the adapter's answer goes through
 * makeResponse, which decodes the body into an object and then into a list with
 * FetchAllShowVoucherResponse::decode. A failure before sending is delivered on the next scheduler
 * pass, and watches on lifetime_ drop any callback after destruction. The adapter and decoder are
 * made once in the constructor, while the environment slot is read on each call.
 */
#include <tarsio/catalog/fetch_all_show_vouchers_korvi_api.h>

#include <tarsio/catalog/missing_dependency.h>
#include <tarsio/platform/scheduler.h>

#include "backend/strict_json.h"

namespace tarsio {

std::shared_ptr<core::HTTPAdapterFactory> FetchAllShowVouchersKorviAPI::httpServiceFactory;
std::shared_ptr<KorviAPIEnvironment> FetchAllShowVouchersKorviAPI::environment;
std::shared_ptr<core::JSONDecoderFactory> FetchAllShowVouchersKorviAPI::jsonDecoderFactory;

namespace {

using Keys = FetchAllShowVoucherResponse::VoucherCodingKeys;

// "title" may be missing or null; anything else must be a text.
std::expected<QString, DecodingFailure> optionalTitle(const detail::StrictObject& element,
                                                      const QJsonObject& object) {
    // Presence is checked on the raw object, since StrictObject::string reports both missing and
    // null as failures.
    const QJsonValue title = object.value(QLatin1String(Keys::title));
    if (title.isUndefined() || title.isNull()) return QString();
    // A present, non-null title of another type, such as a number, still fails as typeMismatch.
    return element.string(QLatin1String(Keys::title));
}

DecodingFailure notAnObject(const core::JSONDecodingError& error) {
    // The body is not JSON, or its top level is not the object the list lives in.
    return error.kind == core::JSONDecodingError::Kind::invalidJSON
               ? DecodingFailure::failToDecode(QStringLiteral("the voucher list's JSON"))
               : DecodingFailure{DecodingFailure::Kind::typeMismatch,
                                 QStringLiteral("(top level)")};
}

}  // namespace

std::expected<FetchAllShowVoucherResponse, Error> FetchAllShowVoucherResponse::decode(
    const QJsonObject& object) {
    const QString dataKey = QLatin1String(ContainerCodingKeys::data);
    // The top-level reader has an empty path, so a failure on the list names just the data key.
    const auto data = detail::StrictObject(object, QString()).array(dataKey);
    if (!data) return std::unexpected(data.error());
    FetchAllShowVoucherResponse response;
    response.vouchers.reserve(static_cast<std::size_t>(data->size()));
    // Any failing element aborts the whole decode; no partial list is returned.
    for (qsizetype i = 0; i < data->size(); ++i) {
        const auto element = detail::elementObject(*data, i, dataKey);
        if (!element) return std::unexpected(element.error());
        auto id = element->string(QLatin1String(Keys::id));
        if (!id) return std::unexpected(id.error());
        auto code = element->string(QLatin1String(Keys::code));
        if (!code) return std::unexpected(code.error());
        // The raw element is fetched again to test the title's presence before reading it
        // strictly.
        auto title = optionalTitle(*element, data->at(i).toObject());
        if (!title) return std::unexpected(title.error());
        auto description = element->string(QLatin1String(Keys::description));
        if (!description) return std::unexpected(description.error());
        response.vouchers.push_back(
            std::make_shared<const FetchAllShowVoucher>(*id, *code, *title, *description));
    }
    return response;
}

FetchAllShowVouchersKorviAPI::FetchAllShowVouchersKorviAPI() {
    if (httpServiceFactory) httpService_ = httpServiceFactory->make();
    if (jsonDecoderFactory) jsonDecoder_ = jsonDecoderFactory->make();
}

FetchAllShowVouchersKorviAPI::~FetchAllShowVouchersKorviAPI() {
    // Before the adapter goes: it completes its requests under way while it is torn down.
    lifetime_.end();
}

void FetchAllShowVouchersKorviAPI::resetSlots() {
    httpServiceFactory.reset();
    environment.reset();
    jsonDecoderFactory.reset();
}

void FetchAllShowVouchersKorviAPI::fetchAllShowVouchers(const QString& showId,
                                                        ShowVouchersCompletion completion) {
    const platform::Lifetime::Watch life = lifetime_.watch();
    auto request = makeHTTPRequest(showId);
    if (!request) {
        // Later, like an adapter's answer, so that callers see one order whatever happened.
        platform::Scheduler::main().nextPass(
            [life, error = request.error(), completion = std::move(completion)] {
                if (!life.ended() && completion) completion(std::unexpected(error));
            });
        return;
    }
    httpService_->send(*request,
                       [this, life, completion = std::move(completion)](core::HTTPResult result) {
                           // The answer is dropped when the use case has been destroyed or there
                           // is no completion.
                           if (life.ended() || !completion) return;
                           completion(makeResponse(result));
                       });
}

std::expected<core::HTTPRequest, Error> FetchAllShowVouchersKorviAPI::makeHTTPRequest(
    const QString& showId) const {
    // Slots are checked in this order, and only the first empty one is logged and returned.
    for (const auto& [slot, filled] : {std::pair{"httpServiceFactory", httpService_ != nullptr},
                                       std::pair{"jsonDecoderFactory", jsonDecoder_ != nullptr},
                                       std::pair{"environment", environment != nullptr}}) {
        if (!filled) {
            const MissingDependency missing{QStringLiteral("FetchAllShowVouchersKorviAPI.") +
                                            QLatin1String(slot)};
            missing.logOnce();
            return std::unexpected(missing);
        }
    }
    auto url = makeURL(showId);
    if (!url) return std::unexpected(url.error());
    return core::HTTPRequest(
        core::HTTPMethod::get, *url,
        {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}});
}

std::expected<QUrl, Error> FetchAllShowVouchersKorviAPI::makeURL(const QString& showId) const {
    QUrl url = environment->host();
    // An address without a host, such as a bare path, is refused before any request is made.
    if (!url.isValid() || url.host().isEmpty()) {
        return std::unexpected(core::HTTPAdapterError::invalidRequest(
            QStringLiteral("the feature backend's address is not usable")));
    }
    // The id is one segment: encoded, a slash or "?" stays inside it, and a dot segment would
    // climb out of the path.
    if (showId.isEmpty() || showId == QLatin1String(".") || showId == QLatin1String("..")) {
        return std::unexpected(core::HTTPAdapterError::invalidRequest(
            QStringLiteral("the show id is not a path segment")));
    }
    QString path = url.path(QUrl::FullyEncoded);
    // Appending to the host's own path keeps a base such as "/api", giving
    // "/api/v1/show/<id>/vouchers".
    if (!path.endsWith(u'/')) path += u'/';
    // For example, the id "a/b" is written as "a%2Fb", one segment.
    path += QStringLiteral("v1/show/") + QString::fromLatin1(QUrl::toPercentEncoding(showId)) +
            QStringLiteral("/vouchers");
    // StrictMode, since the path is already percent-encoded.
    url.setPath(path, QUrl::StrictMode);
    // Any query or fragment on the configured host is dropped.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

ShowVouchersResult FetchAllShowVouchersKorviAPI::makeResponse(
    const core::HTTPResult& result) const {
    // Transport failures pass through unchanged.
    if (!result) return std::unexpected(result.error());
    // An answer without a body (204 No Content) is an empty list; a 200 whose body is empty is
    // an answer that does not read, like any other body that is not the list's object.
    constexpr int kNoContent = 204;
    // Only a missing body with status 204 is an empty list; any other missing body is decoded as
    // empty bytes and fails as not an object.
    if (!result->body && result->status == kNoContent) return VoucherList();
    const auto object = jsonDecoder_->decodeObject(result->body.value_or(QByteArray()));
    if (!object) return std::unexpected(notAnObject(object.error()));
    auto response = FetchAllShowVoucherResponse::decode(*object);
    if (!response) return std::unexpected(response.error());
    // The list is moved out of the decoded response as the result.
    return std::move(response->vouchers);
}

std::shared_ptr<ShowVouchersFetching> KorviAPIFetchAllShowVouchersGatewayFactory::make() {
    return std::make_shared<FetchAllShowVouchersKorviAPI>();
}

}  // namespace tarsio
