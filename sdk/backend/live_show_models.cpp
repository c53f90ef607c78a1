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

// How far, in percentage points, a share worked out in binary floating point may land from a whole
// number and still be that number. Prices come as decimals (19.99, 17.991), which binary floating
// point holds only to within half a unit in their last place, about 1e-16 of their value, and each
// step of the division rounds again: a sale of 100 at 90 comes to 9.999999999999998. For a sale
// price up to the list price those errors stay under 1e-13 points. 1e-9 points of a list price of
// 1,000 is a millionth of a cent, far below anything a shop charges: a share that close to whole is
// a whole-percent sale, and one further off is a true fraction.
constexpr double kWholeShareTolerance = 1e-9;
}  // namespace

std::optional<QUrl> Product::imageURL() const {
    return parsedURL(imageURLString);
}

std::int64_t Product::percents() const {
    if (!(price > 0) || !(discount > 0)) return 0;
    const double share = (price - discount) / price * 100;
    // A discount many orders of magnitude above the price gives a huge negative share: saturate
    // rather than overflow into a wrong sign.
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    if (std::isnan(share)) return 0;
    if (share <= static_cast<double>(lowest)) return lowest;
    if (share >= static_cast<double>(highest)) return highest;
    const double whole = std::round(share);
    if (std::abs(share - whole) <= kWholeShareTolerance) return static_cast<std::int64_t>(whole);
    return static_cast<std::int64_t>(share);  // a fraction of a percent is cut, toward zero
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
