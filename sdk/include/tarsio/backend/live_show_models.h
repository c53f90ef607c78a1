#pragma once

// Public API: a host application includes this header.
//
// The backend's description of a live show, its product collection and a product, as the
// upcoming-show and join answers carry them. Fields are filled by the core JSON mapper: a field
// takes a member only when the key is present and the value has the field's JSON kind, so a
// missing, null or mistyped member leaves the default.
//
// The three are shared objects: whoever holds one shares it with everyone else who holds it (the
// entry object, the catalog list, the screens), so a change made through one holder (a new
// collection on the show, a product's new price) is seen by all. They are made as
// std::shared_ptr (`fromJSON`, or std::make_shared) and passed around as such; they cannot be
// copied, so a second, diverging object is never made by accident:
//
//     std::shared_ptr<LiveShow> show = LiveShow::fromJSON(object);
//     show->activeCollection = ActiveCollection::fromJSON(update);  // every holder sees it
//     for (const std::shared_ptr<Product>& product : show->activeCollection->products) { ... }
//
// Every member is readable and writable; derived values are computed on each read. Use them on
// the main thread only.

#include <tarsio/backend/pinned_message_response.h>
#include <tarsio/core/json.h>

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarsio {

namespace detail {
// The base of the shared models: no copies. Moves exist only so that the JSON mapper can build
// a model before it is shared; a shared model is never moved from.
struct SharedModel {
    SharedModel() = default;
    SharedModel(const SharedModel&) = delete;
    SharedModel& operator=(const SharedModel&) = delete;
    SharedModel(SharedModel&&) = default;
    SharedModel& operator=(SharedModel&&) = default;
    ~SharedModel() = default;
};

// A new shared model: the defaults, then the object's members by M's key table.
template <class M>
std::shared_ptr<M> makeShared(const QJsonObject& object) {
    auto model = std::make_shared<M>();
    core::mapInto(*model, object);
    return model;
}
}  // namespace detail

class Product final : detail::SharedModel {
public:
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
    [[nodiscard]] std::optional<QUrl> imageURL() const;
    // The whole percentage saved: a whole-percent sale reads its percent (100 at 90: 10), and a
    // fraction of a percent more is cut off toward zero (100 at 90.5: 9; 100 at 99.5: 0). 0 unless
    // both prices are above 0, negative when the sale price is above the regular one. Saturates
    // instead of overflowing.
    [[nodiscard]] std::int64_t percents() const;

    // Products are the same product when their ids are equal; no other field counts.
    bool operator==(const Product& other) const { return id == other.id; }
    static std::shared_ptr<Product> fromJSON(const QJsonObject& object) {
        return detail::makeShared<Product>(object);
    }
};

inline size_t qHash(const Product& product, size_t salt = 0) {
    return ::qHash(product.id, salt);
}

using ProductList = std::vector<std::shared_ptr<Product>>;

// Whether two lists hold the same products (equal ids) in the same order. Compare lists of
// shared products with this, not with ==, which compares the pointers.
[[nodiscard]] bool sameProducts(const ProductList& lhs, const ProductList& rhs);

class ActiveCollection final : detail::SharedModel {
public:
    QString id;
    QString name;
    ProductList products;  // in the backend's order; no element is null

    static constexpr auto fields = core::fields(
        core::field("id", &ActiveCollection::id), core::field("name", &ActiveCollection::name),
        core::field("products", &ActiveCollection::products));
    static std::shared_ptr<ActiveCollection> fromJSON(const QJsonObject& object) {
        return detail::makeShared<ActiveCollection>(object);
    }
};

class LiveShow final : detail::SharedModel {
public:
    QString id;
    QString name;
    std::optional<QString> showAtString;
    bool isDone = false;
    std::optional<QString> serverTimeString;
    std::optional<QString> videoURLString;
    std::shared_ptr<ActiveCollection> activeCollection;  // null: none
    std::optional<TarsioSocketAPIGetPinnedMessageResponse> pinMessage;

    static constexpr auto fields = core::fields(
        core::field("id", &LiveShow::id), core::field("name", &LiveShow::name),
        core::field("show_at", &LiveShow::showAtString), core::field("is_done", &LiveShow::isDone),
        core::field("server_time", &LiveShow::serverTimeString),
        core::field("live_url", &LiveShow::videoURLString),
        core::field("active_collection", &LiveShow::activeCollection),
        core::field("pin_message", &LiveShow::pinMessage));

    [[nodiscard]] std::optional<QUrl> videoURL() const;
    // The scheduled start, and the backend's clock when it answered (UTC).
    [[nodiscard]] std::optional<QDateTime> showAt() const;
    [[nodiscard]] std::optional<QDateTime> serverTime() const;

    static std::shared_ptr<LiveShow> fromJSON(const QJsonObject& object) {
        return detail::makeShared<LiveShow>(object);
    }
};

}  // namespace tarsio
