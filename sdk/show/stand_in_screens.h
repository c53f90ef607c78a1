#pragma once

// Stand-ins for screens of other subsystems that the entry object shows, with the members of the
// real screens that it uses, for as long as the real ones are not part of the library. Each is a
// plain screen with a title: enough for the flow to run end to end and be tested, not a design.
// screens.h says which screen is real and which stands in.

#include <tarsio/backend/live_show_models.h>
#include <tarsio/backend/trigger_question_api.h>
#include <tarsio/core/data_source.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/platform/view_controller.h>
#include <tarsio/show/tarsio_live_commerce.h>

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace tarsio {
namespace platform {
class TableView;
}
namespace core {
class UserSettings;
}
}  // namespace tarsio

namespace tarsio::standin {

// A screen of one colour with a line of text in the middle.
class PlainScreen : public platform::ViewController {
    Q_OBJECT
public:
    PlainScreen(QString text, QColor background, QObject* parent = nullptr);
    QString text() const { return text_; }

protected:
    void loadView() override;

private:
    QString text_;
    QColor background_;
};

class NoLiveShowController : public PlainScreen {
    Q_OBJECT
public:
    explicit NoLiveShowController(QObject* parent = nullptr);
    std::function<void()> onCloseTapped() const { return onCloseTapped_; }
    void setOnCloseTapped(std::function<void()> callback) { onCloseTapped_ = std::move(callback); }
    std::function<void()> onBackTapped() const { return onBackTapped_; }
    void setOnBackTapped(std::function<void()> callback) { onBackTapped_ = std::move(callback); }

private:
    std::function<void()> onCloseTapped_;
    std::function<void()> onBackTapped_;
};

// Stands in for the chat's pinned-message factory: it keeps what the real one is built from.
class DefaultGetChatPinnedMessageFactory {
public:
    DefaultGetChatPinnedMessageFactory(std::shared_ptr<core::SocketManager> socketManager,
                                       std::optional<QString> pinnedMessage)
        : socketManager(std::move(socketManager)), pinnedMessage(std::move(pinnedMessage)) {}
    std::shared_ptr<core::SocketManager> socketManager;
    std::optional<QString> pinnedMessage;
};

// The product catalog: the list's products, one line each.
class CatalogController : public PlainScreen {
    Q_OBJECT
public:
    explicit CatalogController(QObject* parent = nullptr);
    platform::TableView* tableView() const { return nullptr; }
    const std::shared_ptr<ProductDataSource>& dataSource() const { return dataSource_; }
    void setDataSource(std::shared_ptr<ProductDataSource> dataSource) {
        dataSource_ = std::move(dataSource);
    }
    const std::shared_ptr<const core::UserSettings>& user() const { return user_; }
    void setUser(std::shared_ptr<const core::UserSettings> user) { user_ = std::move(user); }
    std::function<void(const std::shared_ptr<Product>&)> onViewItemTapped;
    std::function<void(const std::shared_ptr<Product>&)> onImageTapped;

private:
    std::shared_ptr<ProductDataSource> dataSource_;
    std::shared_ptr<const core::UserSettings> user_;
};

// The chat: its list, and what the input field sends.
class ChatController : public PlainScreen {
    Q_OBJECT
public:
    explicit ChatController(QObject* parent = nullptr);
    static std::shared_ptr<DefaultGetChatPinnedMessageFactory>& getChatPinnedMessageFactory();
    platform::TableView* tableView() const { return nullptr; }
    const std::shared_ptr<ChatDataSource>& dataSource() const { return dataSource_; }
    void setDataSource(std::shared_ptr<ChatDataSource> dataSource) {
        dataSource_ = std::move(dataSource);
    }
    std::function<void(const QString& text)> onMessageSend;
    // Puts an unsent text back where the user typed it.
    void restoreUnsentText(const QString& text) { unsent_ = text; }
    const QString& unsentText() const { return unsent_; }

private:
    std::shared_ptr<ChatDataSource> dataSource_;
    QString unsent_;
};

// The live show screen: the show's video filling it, the title, and the members the entry object
// drives.
class LiveShowController : public platform::ViewController {
    Q_OBJECT
public:
    explicit LiveShowController(QObject* parent = nullptr);
    ~LiveShowController() override;

    static std::shared_ptr<core::SocketManager>& socketManager();
    static std::shared_ptr<DefaultGetChatPinnedMessageFactory>& getChatPinnedMessageFactory();
    static std::shared_ptr<TriggerQuestionGateway>& triggerQuestionTarsioAPI();
    static void resetInjectionPoints();

    core::VideoController* videoController() const { return video_; }

    bool showCartButton() const { return showCartButton_; }
    void setShowCartButton(bool show) { showCartButton_ = show; }
    int likesCount() const { return likes_; }
    void setLikesCount(int count) { likes_ = count; }
    std::optional<int> viewers() const { return viewers_; }
    void setViewers(std::optional<int> count, bool animated);
    QString title() const override;
    void setTitle(const QString& title) override;
    const std::optional<QString>& showId() const { return showId_; }
    void setShowId(std::optional<QString> id) { showId_ = std::move(id); }
    const std::shared_ptr<ChatDataSource>& chatDataSource() const { return chat_; }
    void setChatDataSource(std::shared_ptr<ChatDataSource> chat) { chat_ = std::move(chat); }

    std::function<void()> onVideoErrorOccured() const { return video_->onError; }
    void setOnVideoErrorOccured(std::function<void()> callback) {
        video_->onError = std::move(callback);
    }
    std::function<void(bool)> onToggleUI;
    bool toggleUIEnabled = true;
    std::function<void()> onCloseTapped() const { return onClose_; }
    void setOnCloseTapped(std::function<void()> c) { onClose_ = std::move(c); }
    std::function<void()> onLikeTapped() const { return onLike_; }
    void setOnLikeTapped(std::function<void()> c) { onLike_ = std::move(c); }
    std::function<void()> onShareTapped() const { return onShare_; }
    void setOnShareTapped(std::function<void()> c) { onShare_ = std::move(c); }
    std::function<void()> onCartTapped() const { return onCart_; }
    void setOnCartTapped(std::function<void()> c) { onCart_ = std::move(c); }
    std::function<void()> onChatTapped() const { return onChat_; }
    void setOnChatTapped(std::function<void()> c) { onChat_ = std::move(c); }

    // Counts down to `date` on the scheduler and runs `callback` at zero.
    void willStart(const QDateTime& date, std::function<void()> callback);
    const std::optional<QDateTime>& countdownDate() const { return countdown_; }
    void start(bool animated);
    bool isStarted() const { return started_; }
    void play(const QUrl& url);
    void stopVideo();
    void embedVideoPlayer();
    // A tap on the video: the controls fade in or out, when toggling is on.
    void toggleUIComponents();

    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

protected:
    void loadView() override;

private:
    QPointer<core::VideoController> video_;
    QPointer<QLabel> titleLabel_;
    bool showCartButton_ = true;
    int likes_ = 0;
    std::optional<int> viewers_;
    std::optional<QString> showId_;
    std::shared_ptr<ChatDataSource> chat_;
    std::function<void()> onClose_, onLike_, onShare_, onCart_, onChat_;
    std::optional<QDateTime> countdown_;
    platform::TimerHandle countdownTimer_;
    bool started_ = false;
    bool controlsVisible_ = true;
};

}  // namespace tarsio::standin
