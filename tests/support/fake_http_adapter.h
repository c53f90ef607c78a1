#pragma once

// A fake HTTPAdapter for tests. It records every request and answers from a queue of results, or
// from a handler when one is set (the handler wins), or with a 404 when it has nothing to say.
//
// Like the real adapter it never completes inside send(): an answered request completes in a
// later pass of the event loop, or earlier when the test calls runCompletions(). With
// `holdAnswers(true)` it keeps the answers back until `deliver()` / `deliverNext()`, so a test can
// check what happens while a request is under way or answer out of order. A completion is never
// called twice.
//
//     auto http = std::make_shared<tarsio::test::FakeHTTPAdapter>();
//     http->enqueueJSON(200, R"({"data":{"valid":true}})");
//     ... code under test sends ...
//     http->runCompletions();
//     EXPECT_EQ(http->requests().at(0).url.path(), "/v1/app/validate");

#include <tarsio/core/http.h>

#include <QCoreApplication>
#include <QJsonDocument>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarsio::test {

class FakeHTTPAdapter : public core::HTTPAdapter {
public:
    using Handler = std::function<core::HTTPResult(const core::HTTPRequest&)>;

    // Answers in the order queued, one per request.
    void enqueue(core::HTTPResult result) { queue_.push_back(std::move(result)); }
    // A response with the status and body; a status outside 200...299 becomes the failure the
    // real adapter reports for it.
    void enqueueResponse(int status, const QByteArray& body, core::HTTPHeaders headers = {}) {
        enqueue(makeResult(status, body, std::move(headers)));
    }
    void enqueueJSON(int status, const QByteArray& json) {
        enqueueResponse(status, json,
                        {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}});
    }
    void enqueueError(core::HTTPAdapterError error) { enqueue(std::unexpected(std::move(error))); }

    void setHandler(Handler handler) { handler_ = std::move(handler); }

    void holdAnswers(bool hold) { hold_ = hold; }
    // Delivers the oldest held answer; returns false when none is held.
    bool deliverNext() { return completeFront(held_); }
    // Delivers every held answer, oldest first (including answers held while delivering).
    int deliver() {
        int count = 0;
        while (deliverNext()) ++count;
        return count;
    }
    // Delivers the newest held answer, ahead of older ones; returns false when none is held.
    bool deliverNewest() {
        if (held_.empty()) return false;
        auto [completion, result] = std::move(held_.back());
        held_.pop_back();
        completion(std::move(result));
        return true;
    }
    // Completes the oldest held request with the given result instead of its own.
    bool deliverNext(core::HTTPResult result) {
        if (held_.empty()) return false;
        auto completion = std::move(held_.front().first);
        held_.pop_front();
        completion(std::move(result));
        return true;
    }
    std::size_t heldCount() const { return held_.size(); }

    const std::vector<core::HTTPRequest>& requests() const { return requests_; }
    const core::HTTPRequest& lastRequest() const { return requests_.back(); }
    void clearRequests() { requests_.clear(); }

    // The JSON body of a recorded request (an empty object when it has none or it is not JSON).
    static QJsonObject jsonBody(const core::HTTPRequest& request) {
        if (!request.body) return {};
        return QJsonDocument::fromJson(*request.body).object();
    }

    static core::HTTPResult makeResult(int status, const QByteArray& body,
                                       core::HTTPHeaders headers = {}) {
        std::optional<QByteArray> payload;
        if (!body.isEmpty()) payload = body;
        if (status < 200 || status > 299)
            return std::unexpected(core::HTTPAdapterError::status(status, payload, headers));
        return core::HTTPResponse{status, std::move(headers), payload};
    }

    // Runs the completions of answered requests now, oldest first, as the event loop would,
    // including those of requests answered while they run. Returns how many ran.
    int runCompletions() {
        int count = 0;
        while (ready_->completeOldest()) ++count;
        return count;
    }
    // Answered requests whose completion has not run yet.
    std::size_t answeredCount() const { return ready_->answers.size(); }

    void send(const core::HTTPRequest& request, core::HTTPCompletion completion) override {
        requests_.push_back(request);
        core::HTTPResult result = makeResult(404, QByteArray());
        if (handler_) {
            result = handler_(request);
        } else if (!queue_.empty()) {
            result = std::move(queue_.front());
            queue_.pop_front();
        }
        if (!completion) return;
        if (hold_) {
            held_.emplace_back(std::move(completion), std::move(result));
            return;
        }
        ready_->answers.emplace_back(std::move(completion), std::move(result));
        // One later pass per answer; runCompletions() may have run it by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [ready = std::weak_ptr<Ready>(ready_)] {
                if (auto r = ready.lock()) r->completeOldest();
            },
            Qt::QueuedConnection);
    }

private:
    using Answer = std::pair<core::HTTPCompletion, core::HTTPResult>;

    // Answers waiting for their pass; shared with the posted passes, which do nothing once the
    // adapter is gone.
    struct Ready {
        std::deque<Answer> answers;
        bool completeOldest() { return completeFront(answers); }
    };

    // Takes the oldest answer out before completing it, so that a completion that sends again
    // finds the queue in order.
    static bool completeFront(std::deque<Answer>& answers) {
        if (answers.empty()) return false;
        auto [completion, result] = std::move(answers.front());
        answers.pop_front();
        completion(std::move(result));
        return true;
    }

    std::deque<core::HTTPResult> queue_;
    Handler handler_;
    bool hold_ = false;
    std::deque<Answer> held_;
    std::shared_ptr<Ready> ready_ = std::make_shared<Ready>();
    std::vector<core::HTTPRequest> requests_;
};

}  // namespace tarsio::test
