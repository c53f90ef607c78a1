#pragma once

// A fake HTTPAdapter for tests. It records every request and answers from a queue of results, or
// from a handler when one is set (the handler wins), or with a 404 when it has nothing to say.
//
// By default it answers at once, inside send(). With `holdAnswers(true)` it keeps the answers
// back until `deliver()` / `deliverNext()`, so a test can check what happens while a request is
// under way or answer out of order. A completion is never called twice.
//
//     auto http = std::make_shared<tarsio::test::FakeHTTPAdapter>();
//     http->enqueueJSON(200, R"({"data":{"valid":true}})");
//     ... code under test sends ...
//     EXPECT_EQ(http->requests().at(0).url.path(), "/v1/app/validate");

#include <tarsio/core/http.h>

#include <QJsonDocument>

#include <deque>
#include <functional>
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
    bool deliverNext() {
        if (held_.empty()) return false;
        auto [completion, result] = std::move(held_.front());
        held_.pop_front();
        completion(std::move(result));
        return true;
    }
    // Delivers every held answer, oldest first (including answers held while delivering).
    int deliver() {
        int count = 0;
        while (deliverNext()) ++count;
        return count;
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
        } else {
            completion(std::move(result));
        }
    }

private:
    std::deque<core::HTTPResult> queue_;
    Handler handler_;
    bool hold_ = false;
    std::deque<std::pair<core::HTTPCompletion, core::HTTPResult>> held_;
    std::vector<core::HTTPRequest> requests_;
};

}  // namespace tarsio::test
