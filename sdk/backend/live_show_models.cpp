#include <tarsio/backend/live_show_models.h>
#include <tarsio/backend/response_models.h>
#include <tarsio/core/extensions.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "backend/loose_json.h"

namespace tarsio {

namespace {
std::optional<QUrl> parsedURL(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

std::optional<QDateTime> parsedDate(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return core::serverDate(*text);
}
}  // namespace

std::optional<QUrl> Product::imageURL() const {
    return parsedURL(imageURLString);
}

std::int64_t Product::percents() const {
    if (!(price > 0) || !(discount > 0)) return 0;
    const double q = discount / price;
    const double r = 1 - q;
    const double p = 100 * r;
    // A discount many orders of magnitude above the price gives a huge negative share: saturate
    // rather than overflow into a wrong sign.
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    if (std::isnan(p)) return 0;
    if (p <= static_cast<double>(lowest)) return lowest;
    if (p >= static_cast<double>(highest)) return highest;
    return static_cast<std::int64_t>(p);  // truncates toward zero
}

bool sameProducts(const ProductList& lhs, const ProductList& rhs) {
    return std::ranges::equal(
        lhs, rhs, [](const auto& a, const auto& b) { return a == b || (a && b && *a == *b); });
}

std::optional<QUrl> LiveShow::videoURL() const {
    return videoURLString ? parsedURL(*videoURLString) : std::nullopt;
}

std::optional<QDateTime> LiveShow::showAt() const {
    return parsedDate(showAtString);
}

std::optional<QDateTime> LiveShow::serverTime() const {
    return parsedDate(serverTimeString);
}

BaseResponse::BaseResponse(const QJsonValue& object) {
    const detail::LooseObject dict(object);
    code = dict.integer(u"code");
    message = dict.text(u"message").value_or(QString());
}

BaseResponse::BaseResponse(const QString& code, const QString& message)
    : BaseResponse(
          QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}) {}

}  // namespace tarsio
