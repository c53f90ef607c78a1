#pragma once

// What the live show screen needs of the features it hosts but does not own: the vouchers and
// promo codes, the chat's pinned message and preview button, and the two internal delegates it
// reports to. Each feature meets the screen here, through an interface and, where the screen makes
// the feature's object, a class-level factory slot of LiveShowController that the library's
// wiring fills. An empty slot leaves its feature out: no crash, no half-shown screen.

#include <tarsio/backend/response_models.h>
#include <tarsio/core/data_source.h>
#include <tarsio/foundation/error.h>
#include <tarsio/platform/view_controller.h>

#include <QPointer>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarsio {

class LiveShowController;
class PopupPanelController;

// ---- Weak delegates

// A base of delegate interfaces whose holders refer to them weakly: a reference taken with
// WeakDelegate reads as none once the delegate is destroyed, whatever owns it (a controller, a
// shared object).
class WeaklyReferenced {
public:
    WeaklyReferenced() : alive_(std::make_shared<char>(0)) {}
    WeaklyReferenced(const WeaklyReferenced&) : WeaklyReferenced() {}
    WeaklyReferenced& operator=(const WeaklyReferenced&) { return *this; }
    virtual ~WeaklyReferenced() = default;

private:
    template <class T>
    friend class WeakDelegate;
    std::shared_ptr<char> alive_;
};

template <class T>
class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(T* delegate)  // NOLINT: assigned like a plain pointer
        : delegate_(delegate), alive_(delegate != nullptr ? delegate->alive_ : nullptr) {}

    T* get() const { return alive_.expired() ? nullptr : delegate_; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* delegate_ = nullptr;
    std::weak_ptr<char> alive_;
};

// ---- Vouchers

// A voucher as the screen passes it on: four texts.
class Voucher {
public:
    virtual ~Voucher() = default;
    virtual QString id() const = 0;
    virtual QString code() const = 0;
    virtual QString title() const = 0;
    virtual QString description() const = 0;
};

using VoucherList = std::vector<std::shared_ptr<const Voucher>>;

// Told of every voucher code the user copies (from a won-voucher card or the promo-code list).
class VoucherDelegate : public virtual WeaklyReferenced {
public:
    virtual void didWinVoucher(const std::shared_ptr<const Voucher>& voucher) = 0;
};

// Told of every answered quiz question, right or wrong, with the question and answer texts.
class QuizDelegate : public virtual WeaklyReferenced {
public:
    virtual void didAnswerCorrectlyQuestion(const QString& question, const QString& answer) = 0;
    virtual void didAnswerIncorrectlyQuestion(const QString& question, const QString& answer) = 0;
};

// A voucher list, or the failure of the layer below.
using ShowVouchersResult = std::expected<VoucherList, Error>;

// Lists a show's vouchers (the voucher feature's fetch use case). The completion may run twice:
// at once with a cached list, then with the backend's answer.
class AllShowVouchersFetching {
public:
    virtual ~AllShowVouchersFetching() = default;
    virtual void fetchAllShowVouchers(
        const QString& showId, std::function<void(const ShowVouchersResult&)> completion) = 0;
};

// The promo-code list shown in the screen's bottom panel. It copies a code, then tells its
// voucher delegate, which it holds weakly: closing the library with the list open frees the screen.
class PromoCodeListing : public platform::ViewController {
    Q_OBJECT

public:
    using platform::ViewController::ViewController;

    std::optional<QString> showId;
    WeakDelegate<VoucherDelegate> voucherDelegate;
    // The panel that shows the list; only handed on.
    QPointer<PopupPanelController> popupPanelController;
};

// The won-voucher cards: made for one screen over the screen's popup queue; once the screen's
// view has loaded it listens for won vouchers and queues a card for each.
class WonVoucherPopups {
public:
    virtual ~WonVoucherPopups() = default;
    virtual void setVoucherDelegate(VoucherDelegate* delegate) = 0;
    virtual void parentViewDidLoad(LiveShowController* parent) = 0;
};

// ---- The chat's pinned message

class GetChatPinnedMessageError {
public:
    enum class Kind { unknown, noPinnedMessage };
    static GetChatPinnedMessageError unknown(Error cause) {
        return {Kind::unknown, std::move(cause)};
    }
    static GetChatPinnedMessageError noPinnedMessage() { return {Kind::noPinnedMessage, {}}; }

    Kind kind() const { return kind_; }
    // The lower layer's error, for `unknown`.
    const std::optional<Error>& cause() const { return cause_; }
    QString message() const {
        return cause_ ? cause_->description() : QStringLiteral("No pinned message");
    }

private:
    GetChatPinnedMessageError(Kind kind, std::optional<Error> cause)
        : kind_(kind), cause_(std::move(cause)) {}
    Kind kind_;
    std::optional<Error> cause_;
};

using GetChatPinnedMessageResult = std::expected<QString, GetChatPinnedMessageError>;

// The pinned-message use case: every pinned text, or failure, for as long as it lives; it ends its
// subscription when it is released.
class GetChatPinnedMessage {
public:
    virtual ~GetChatPinnedMessage() = default;
    virtual void subscribe(std::function<void(const GetChatPinnedMessageResult&)> completion) = 0;
};

class GetChatPinnedMessageFactory {
public:
    virtual ~GetChatPinnedMessageFactory() = default;
    virtual std::shared_ptr<GetChatPinnedMessage> make() = 0;
};

// The built-in factory, until the library's wiring sets the real one: its use case answers every
// subscription at once with a fixed text.
class GetAValidChatPinnedMessageFactoryStub : public GetChatPinnedMessageFactory {
public:
    static constexpr auto pinnedText = "Be water my friend!";
    std::shared_ptr<GetChatPinnedMessage> make() override;
};

// ---- The chat preview

using ChatDataSource = core::DataSource<std::shared_ptr<ChatMessage>>;

// A chat button that previews the chat's latest lines: the screen hands it the show's chat list.
class ChatListShowing {
public:
    virtual ~ChatListShowing() = default;
    virtual std::shared_ptr<ChatDataSource> dataSource() const = 0;
    virtual void setDataSource(std::shared_ptr<ChatDataSource> dataSource) = 0;
};

}  // namespace tarsio
