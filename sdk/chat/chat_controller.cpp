#include <tarsio/chat/chat_controller.h>

#include <tarsio/chat/chat_cell.h>
#include <tarsio/core/base_view.h>
#include <tarsio/overlays/feedback_popup_view_controller.h>
#include <tarsio/platform/bundle.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/keyboard.h>
#include <tarsio/platform/notification_center.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/screen.h>

#include "chat/chat_list.h"
#include "chat/chat_style.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcChat, "tarsio.chat", QtWarningMsg)

namespace tarsio {

using platform::View;

namespace {
// Points of the screen's layout.
constexpr double kMargin = 12;
constexpr double kBannerTop = 4;
constexpr double kBannerMinimumHeight = 36;
constexpr double kBannerPadding = 8;
constexpr double kBannerCornerRadius = 10;
constexpr QSizeF kPinSize{16, 16};
constexpr int kBannerLines = 3;
// Tall enough for the send button (24) inside the text margins (11 each way).
constexpr double kFieldHeight = 46;
constexpr double kFieldBottomGap = 8;
constexpr double kListGap = 4;

const QColor kBannerFill(0x6F, 0x61, 0xE2, 0x1F);
const QColor kBannerText(0x1C, 0x1C, 0x1E);

std::shared_ptr<GetChatPinnedMessageFactory>& factorySlot() {
    static std::shared_ptr<GetChatPinnedMessageFactory> factory;
    return factory;
}
}  // namespace

void Ui::ChatController::setupUi(View* root) {
    root->setBackgroundColor(Qt::white);

    chatPinnedMessageContainer = new View(root);
    chatPinnedMessageContainer->setObjectName(QStringLiteral("chatPinnedMessageContainer"));
    chatPinnedMessageContainer->setBackgroundColor(kBannerFill);
    chatPinnedMessageContainer->setCornerRadius(kBannerCornerRadius);
    auto* pin = new core::ImageView(chatPinnedMessageContainer);
    pin->setObjectName(QStringLiteral("pinImageView"));
    pin->setImage(platform::Bundle::library().image(QStringLiteral("chat_pin")).asTemplate());
    pin->setTintColor(chat_style::accent());
    pin->setFrame(
        QRectF(QPointF(kMargin, (kBannerMinimumHeight - kPinSize.height()) / 2), kPinSize));
    chatPinnedMessageLabel = new platform::Label(chatPinnedMessageContainer);
    chatPinnedMessageLabel->setObjectName(QStringLiteral("chatPinnedMessageLabel"));
    chatPinnedMessageLabel->setFont(platform::Fonts::font(QStringLiteral("Circular-Medium"), 13));
    chatPinnedMessageLabel->setTextColor(kBannerText);
    chatPinnedMessageLabel->setNumberOfLines(kBannerLines);

    tableView = new platform::TableView(root);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setBackgroundColor(Qt::white);
    // At rest the last line stands on the list's bottom edge, and the row its top edge cuts is
    // drawn as far as it shows, as in any list: left out, a row of up to eight lines would leave
    // a blank as tall.

    inputField = new ChatInputField(root);
    inputField->setObjectName(QStringLiteral("inputField"));
}

void Ui::ChatController::layout(const QRectF& bounds) const {
    const double width = bounds.width() - 2 * kMargin;
    double listTop = kBannerTop;
    if (!chatPinnedMessageContainer->isHidden()) {
        const double textX = kMargin + kPinSize.width() + kBannerPadding;
        const double textWidth = std::max(1.0, width - textX - kMargin);
        const double textHeight =
            chatPinnedMessageLabel->sizeThatFits(QSizeF(textWidth, 0)).height();
        const double height = std::max(kBannerMinimumHeight, textHeight + 2 * kBannerPadding);
        chatPinnedMessageContainer->setFrame(QRectF(kMargin, kBannerTop, width, height));
        chatPinnedMessageLabel->setFrame(
            QRectF(textX, (height - textHeight) / 2, textWidth, textHeight));
        listTop += height + kListGap;
    }
    // At rest the panel stands on the screen's bottom edge, where the home indicator needs room;
    // on the keyboard it does not.
    const double bottomInset =
        kFieldBottomGap + (platform::KeyboardMonitor::shared().isVisible()
                               ? 0
                               : platform::Screen::main().safeAreaInsets().bottom);
    const double fieldTop = bounds.height() - bottomInset - kFieldHeight;
    inputField->setFrame(QRectF(kMargin, fieldTop, width, kFieldHeight));
    tableView->setFrame(
        QRectF(0, listTop, bounds.width(), std::max(0.0, fieldTop - kListGap - listTop)));
}

ChatController::ChatController(QObject* parent) : platform::ViewController(parent) {}

ChatController::~ChatController() {
    if (dataSource_) dataSource_->removeObserver(this);
}

std::shared_ptr<GetChatPinnedMessageFactory> ChatController::getChatPinnedMessageFactory() {
    return factorySlot();
}

void ChatController::setGetChatPinnedMessageFactory(
    std::shared_ptr<GetChatPinnedMessageFactory> factory) {
    factorySlot() = std::move(factory);
}

std::shared_ptr<GetChatPinnedMessage> ChatController::getChatPinnedMessage() {
    if (!getChatPinnedMessage_) {
        if (const auto factory = getChatPinnedMessageFactory())
            getChatPinnedMessage_ = factory->make();
    }
    return getChatPinnedMessage_;
}

void ChatController::loadView() {
    auto* root = new View();
    ui_.setupUi(root);
    setView(root);
}

void ChatController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    view()->setBackgroundColor(Qt::white);
    ui_.tableView->setDataSource(this);
    chat_detail::registerChatCell(*ui_.tableView, kEstimatedRowHeight);
    QPointer<ChatController> self(this);
    ui_.inputField->onSendTapped = [self](const QString& text) {
        if (self && self->onMessageSend) {
            const auto send = self->onMessageSend;
            send(text);
        }
    };
    setupTableView();
    // A list given before the view loaded was observed without a table: follow it with this one.
    if (dataSource_) setDataSource(std::shared_ptr<ChatDataSource>(dataSource_));
    scrollToTheLastMessage(false);
    hideChatPinnedMessage();

    // The field stands on the home indicator's room only while the keyboard is down.
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const QString& notice :
         {platform::keyboardWillShowNotification, platform::keyboardWillHideNotification}) {
        center.addObserver(this, notice, [self](const platform::Notification&) {
            if (self && self->isViewLoaded()) self->view()->setNeedsLayout();
        });
    }

    if (const auto pinned = getChatPinnedMessage()) {
        pinned->subscribe([self](const GetChatPinnedMessageResult& result) {
            if (!self || !self->isViewLoaded()) return;
            if (result) {
                self->display(*result);
            } else {
                self->hideChatPinnedMessage();
            }
        });
    } else {
        static bool told = false;
        if (!told) {
            told = true;
            qCWarning(lcChat) << "ChatController: no pinned-message factory is set; the chat shows "
                                 "no pinned message";
        }
    }
}

void ChatController::viewDidLayoutSubviews() {
    platform::ViewController::viewDidLayoutSubviews();
    // A list showing its last line keeps showing it when it changes height (the banner comes or
    // goes, the keyboard moves the field); one scrolled back stays where the reader left it. The
    // first layout is left to the scroll of the load step.
    platform::TableView* table = ui_.tableView;
    const double before = table->bounds().height();
    const bool followsLastLine =
        before > 0 && table->contentOffset().y() >= table->contentSize().height() - before - 0.5;
    const int firstInSight = table->rowAt(QPointF(1, 0));
    ui_.layout(view()->bounds());
    const double after = table->bounds().height();
    const int rows = table->numberOfRows();
    if (rows == 0 || after == before) return;
    if (before > 0 && hasRowsNear(std::min(before, after))) {
        // Rows are as tall as the list at most: those measured against the old height are
        // measured again, and a reader scrolled back keeps the first row in sight at the top.
        table->reloadData();
        table->layoutIfNeeded();
        if (!followsLastLine && firstInSight >= 0) {
            table->scrollToRow(firstInSight, platform::TableScrollPosition::top, false);
        }
    }
    if (followsLastLine) {
        table->layoutIfNeeded();
        table->scrollToRow(rows - 1, platform::TableScrollPosition::bottom, false);
    }
}

bool ChatController::hasRowsNear(double height) const {
    // A row cut to a list's height stands within a line of it, and a line is far less than half
    // a list: a row taller than that may take another height in the new list.
    const platform::TableView* table = ui_.tableView;
    for (int row = 0; row < table->numberOfRows(); ++row) {
        if (table->rectForRow(row).height() > height / 2) return true;
    }
    return false;
}

void ChatController::setupTableView() {
    ui_.tableView->setTableFooterView(new View());
}

void ChatController::setDataSource(std::shared_ptr<ChatDataSource> dataSource) {
    QPointer<ChatController> self(this);
    // The view goes with the screen it is shown on, before this controller is let go: the list's
    // changes then have no table to scroll.
    chat_detail::follow(this, dataSource_, std::move(dataSource), table(), [self] {
        if (self && self->isViewLoaded()) self->scrollToTheLastMessage(true);
    });
}

void ChatController::display(const QString& chatPinnedMessage) {
    // A blank pin is no pin: a bar holding only the pin icon would say nothing.
    if (chatPinnedMessage.trimmed().isEmpty()) {
        hideChatPinnedMessage();
        return;
    }
    ui_.chatPinnedMessageContainer->setHidden(false);
    ui_.chatPinnedMessageLabel->setText(chatPinnedMessage);
    view()->setNeedsLayout();
}

void ChatController::hideChatPinnedMessage() {
    ui_.chatPinnedMessageContainer->setHidden(true);
    view()->setNeedsLayout();
}

void ChatController::scrollToTheLastMessage(bool animated) {
    chat_detail::scrollToLastRow(
        this, pendingScroll_, kScrollDelay,
        [this] { return dataSource_ ? dataSource_->count() : 0; }, [this] { return table(); },
        animated);
}

void ChatController::messageDidFailToSend(const QString& text, const QString& reason) {
    // Over the whole show when the chat sits in its panel, so the bubble is not squeezed into it.
    Toast::show(parent() != nullptr ? parent() : this, reason);
    restoreUnsentText(text);
}

void ChatController::restoreUnsentText(const QString& text) {
    QPointer<ChatController> self(this);
    platform::Scheduler::main().nextPass(
        [self, text] {
            if (!self || !self->isViewLoaded() || !self->ui_.inputField) return;
            platform::TextField* field = self->ui_.inputField->textField();
            const QString typed = field->text();
            field->setText(typed.isEmpty() ? text : text + QLatin1Char(' ') + typed);
            self->ui_.inputField->textDidChange();
        },
        this);
}

int ChatController::numberOfRows(platform::TableView& /*table*/) {
    return dataSource_ ? dataSource_->count() : 0;
}

platform::TableViewCell* ChatController::cellForRow(platform::TableView& table, int row) {
    return chat_detail::chatCell(table, dataSource_.get(), row);
}

}  // namespace tarsio
