#pragma once

// What the live show screen needs of the features it hosts but does not own: the vouchers and
// promo codes, and the two internal delegates it reports to. Each feature meets the screen here,
// through an interface and, where the screen makes the feature's object, a class-level factory slot
// of LiveShowController that the library's wiring fills. An empty slot leaves its feature out: no
// crash, no half-shown screen.

#include <tarsio/backend/response_models.h>
#include <tarsio/chat/chat_data_source.h>
#include <tarsio/chat/get_chat_pinned_message.h>
#include <tarsio/core/data_source.h>
#include <tarsio/foundation/error.h>
#include <tarsio/liveshow/hosted_vouchers.h>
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

// ---- Vouchers: `Voucher` and `VoucherDelegate` are in hosted_vouchers.h.

// A success with a show's vouchers in the backend's order, or the lower layer's error (the HTTP
// adapter's, or a DecodingFailure) unchanged.
using ShowVouchersResult = std::expected<VoucherList, Error>;
using ShowVouchersCompletion = std::function<void(const ShowVouchersResult&)>;

// Told of every answered quiz question, right or wrong, with the question and answer texts.
class QuizDelegate : public virtual WeaklyReferenced {
public:
    virtual void didAnswerCorrectlyQuestion(const QString& question, const QString& answer) = 0;
    virtual void didAnswerIncorrectlyQuestion(const QString& question, const QString& answer) = 0;
};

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
    // The panel that shows the list, which may fit the panel's height to its rows.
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

// ---- The chat's pinned message: `GetChatPinnedMessage` and its factories come from the chat.

}  // namespace tarsio
