#pragma once

// The backend's description of a live show, its product collection and a product, as the
// upcoming-show and join answers carry them. Fields are filled by the core JSON mapper: a field
// takes a member only when the key is present and the value has the field's JSON kind, so a
// missing, null or mistyped member leaves the default.

#include <tarsio/backend/pinned_message_response.h>
#include <tarsio/core/json.h>

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsio {

struct Product {
    QString id;
    QString title;
    QString clientProductId;  // the host app's own identifier of the product
    QString description;
    QString currencySymbol;
    QString imageURLString;
    double price = 0;     // the regular price
    double discount = 0;  // the price the show sells at (a price to pay, not an amount off)

    static constexpr auto fields = core::fields(
        core::field("id", &Product::id), core::field("title", &Product::title),
        core::field("client_product_id", &Product::clientProductId),
        core::field("description", &Product::description),
        core::field("symbol", &Product::currencySymbol),
        core::field("image", &Product::imageURLString), core::field("price", &Product::price),
        core::field("discount", &Product::discount));

    // None when the text is empty or not a valid address.
    std::optional<QUrl> imageURL() const;
    // The percentage saved, truncated toward zero: 0 unless both prices are above 0, negative
    // when the sale price is above the regular one. Saturates instead of overflowing.
    std::int64_t percents() const;

    // Products are the same product when their ids are equal; no other field counts.
    bool operator==(const Product& other) const { return id == other.id; }
    static Product fromJSON(const QJsonObject& object) { return core::mapObject<Product>(object); }
};

inline size_t qHash(const Product& product, size_t salt = 0) { return ::qHash(product.id, salt); }

struct ActiveCollection {
    QString id;
    QString name;
    std::vector<Product> products;

    static constexpr auto fields = core::fields(core::field("id", &ActiveCollection::id),
                                                core::field("name", &ActiveCollection::name),
                                                core::field("products", &ActiveCollection::products));
    static ActiveCollection fromJSON(const QJsonObject& object) {
        return core::mapObject<ActiveCollection>(object);
    }
};

struct LiveShow {
    QString id;
    QString name;
    std::optional<QString> showAtString;
    bool isDone = false;
    std::optional<QString> serverTimeString;
    std::optional<QString> videoURLString;
    std::optional<ActiveCollection> activeCollection;
    std::optional<TarsioSocketAPIGetPinnedMessageResponse> pinMessage;

    static constexpr auto fields = core::fields(
        core::field("id", &LiveShow::id), core::field("name", &LiveShow::name),
        core::field("show_at", &LiveShow::showAtString), core::field("is_done", &LiveShow::isDone),
        core::field("server_time", &LiveShow::serverTimeString),
        core::field("live_url", &LiveShow::videoURLString),
        core::field("active_collection", &LiveShow::activeCollection),
        core::field("pin_message", &LiveShow::pinMessage));

    std::optional<QUrl> videoURL() const;
    // The scheduled start, and the backend's clock when it answered (UTC).
    std::optional<QDateTime> showAt() const;
    std::optional<QDateTime> serverTime() const;

    static LiveShow fromJSON(const QJsonObject& object) { return core::mapObject<LiveShow>(object); }
};

}  // namespace tarsio
