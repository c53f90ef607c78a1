#pragma once

// Small stand-ins for what the live show screen hosts: each records what the screen asked of it
// and answers when the test says so.

#include <tarsio/backend/trigger_question_api.h>
#include <tarsio/catalog/user_winning_voucher.h>
#include <tarsio/chat/get_chat_pinned_message.h>
#include <tarsio/liveshow/hosted_features.h>
#include <tarsio/overlays/popup_controller.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarsio::test {

// A pinned-message use case whose subscribers hear what the test sends.
class FakePinnedMessage : public GetChatPinnedMessage {
public:
    FakePinnedMessage() : GetChatPinnedMessage(nullptr) {}
    void subscribe(std::function<void(const GetChatPinnedMessageResult&)> completion) override {
        if (onSubscribe) onSubscribe();
        completions.push_back(std::move(completion));
    }
    void send(const GetChatPinnedMessageResult& result) {
        for (const auto& completion : completions) completion(result);
    }
    std::function<void()> onSubscribe;
    std::vector<std::function<void(const GetChatPinnedMessageResult&)>> completions;
};

class FakePinnedMessageFactory : public GetChatPinnedMessageFactory {
public:
    std::shared_ptr<GetChatPinnedMessage> make() override {
        ++made;
        return useCase;
    }
    std::shared_ptr<FakePinnedMessage> useCase = std::make_shared<FakePinnedMessage>();
    int made = 0;
};

// A triggered-question gateway the test fires questions through.
class FakeTriggerQuestionGateway : public TriggerQuestionGateway {
public:
    void subscribeToTriggeredQuestion(
        std::function<void(const TriggeredQuestionResult&)> completion) override {
        if (onSubscribe) onSubscribe();
        completions.push_back(std::move(completion));
    }
    void send(const TriggeredQuestionResult& result) {
        for (const auto& completion : completions) completion(result);
    }
    std::function<void()> onSubscribe;
    std::vector<std::function<void(const TriggeredQuestionResult&)>> completions;
};

// n vouchers named V1, V2, ...
inline VoucherList vouchers(int n) {
    VoucherList list;
    for (int i = 1; i <= n; ++i) {
        list.push_back(std::make_shared<const VoucherValue>(
            QStringLiteral("v%1").arg(i), QStringLiteral("V%1").arg(i),
            QStringLiteral("%1% off").arg(i * 5), QStringLiteral("On the whole bag")));
    }
    return list;
}

// The feature backend's show-voucher list: records each asked show and keeps the completions for
// the test to answer.
class FakeShowVouchers : public AllShowVouchersFetching {
public:
    void fetchAllShowVouchers(const QString& showId, ShowVouchersCompletion completion) override {
        asked.push_back(showId);
        completions.push_back(std::move(completion));
    }
    void answer(const ShowVouchersResult& result, int index = -1) {
        const auto& completion = completions.at(index < 0 ? completions.size() - 1 : index);
        completion(result);
    }
    QStringList asked;
    std::vector<std::function<void(const ShowVouchersResult&)>> completions;
};

// The won-voucher subscription: records who subscribed, in the shared log.
class FakeWonVoucherSubscriber : public UserWinningVoucherSubscribing,
                                 public UserWinningVoucherSubscribingFactory {
public:
    explicit FakeWonVoucherSubscriber(std::vector<std::string>* log) : log(log) {}
    void subscribeToUserWinningVoucher(
        SubscriberKey, std::function<void(const UserWinningVoucherResult&)> completion) override {
        log->push_back("won vouchers");
        completions.push_back(std::move(completion));
    }
    std::shared_ptr<UserWinningVoucherSubscribing> make() override {
        return std::shared_ptr<UserWinningVoucherSubscribing>(this, [](auto*) {});
    }
    std::vector<std::string>* log;
    std::vector<std::function<void(const UserWinningVoucherResult&)>> completions;
};

}  // namespace tarsio::test
