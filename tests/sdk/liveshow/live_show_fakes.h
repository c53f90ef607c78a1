#pragma once

// Small stand-ins for what the live show screen hosts: each records what the screen asked of it
// and answers when the test says so.

#include <tarsio/backend/trigger_question_api.h>
#include <tarsio/liveshow/hosted_features.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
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

struct FakeVoucher : Voucher {
    FakeVoucher(QString id, QString code) : id_(std::move(id)), code_(std::move(code)) {}
    QString id() const override { return id_; }
    QString code() const override { return code_; }
    QString title() const override { return QStringLiteral("10% off"); }
    QString description() const override { return QStringLiteral("On the whole bag"); }
    QString id_;
    QString code_;
};

// n vouchers named V1, V2, ...
inline VoucherList vouchers(int n) {
    VoucherList list;
    for (int i = 1; i <= n; ++i) {
        list.push_back(std::make_shared<FakeVoucher>(QStringLiteral("v%1").arg(i),
                                                     QStringLiteral("V%1").arg(i)));
    }
    return list;
}

// The show-voucher list: records each asked show and keeps the completions for the test to answer.
class FakeShowVouchers : public AllShowVouchersFetching {
public:
    void fetchAllShowVouchers(const QString& showId,
                              std::function<void(const ShowVouchersResult&)> completion) override {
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

}  // namespace tarsio::test
