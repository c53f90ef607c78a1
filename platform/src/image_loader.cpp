/*
 * Downloads http and https images, decodes them and answers completions, sharing one transfer
 * among all loads of the same normalised URL and keeping decoded images in a cache that counts
 * bytes. Each load gets a waiter record under its id. Each URL key has a download record listing
 * the waiting ids. byTarget remembers one pending load per target object, so a newer load for that
 * target, the target's destruction or cancelWithin on an ancestor cancels it. Network callbacks
 * hold only a weak pointer to the shared state and use the context object as receiver. When a
 * transfer finishes it is decoded and cached, and each waiter is removed before its completion
 * runs. Cancelling the last waiter of a URL aborts its transfer.
 */
#include <tarsio/platform/image_loader.h>

#include <QBuffer>
#include <QCache>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <map>
#include <utility>
#include <vector>

namespace tarsio::platform {

struct ImageLoader::Impl {
    struct Waiter {
        QString key;
        Completion completion;
        // Kept as a raw pointer so the byTarget entry can still be found after the target is
        // destroyed and the QPointer below has gone null.
        const QObject* targetKey = nullptr;  // identity only
        QPointer<const QObject> target;
        QMetaObject::Connection targetGone;
    };
    struct Download {
        QPointer<QNetworkReply> reply;
        std::vector<LoadId> waiters;
        // Set by the progress callback before it aborts, so decode reports tooLarge rather than
        // the abort's network error.
        bool tooLarge = false;
    };

    QPointer<QNetworkAccessManager> network;
    // Only filled when no usable manager was passed in or the passed one was destroyed; nam then
    // creates a private one.
    std::unique_ptr<QNetworkAccessManager> ownNetwork;
    std::map<LoadId, Waiter> waiters;
    std::map<QString, Download> downloads;
    std::map<const QObject*, LoadId> byTarget;
    // The cost is the image's size in bytes, so this holds about 64 MiB of decoded pixels.
    QCache<QString, QImage> cache{64 * 1024 * 1024};
    qint64 maximumBody = 16 * 1024 * 1024;
    int timeoutMs = 30000;
    LoadId nextId = 1;
    // Counts transfers started, not finished or successful ones.
    int downloadsStarted = 0;
    // Receiver for every connection made here, so those connections end when this state is
    // destroyed.
    QObject context;

    QNetworkAccessManager* nam() {
        if (network.isNull()) {
            ownNetwork = std::make_unique<QNetworkAccessManager>();
            network = ownNetwork.get();
        }
        return network.data();
    }

    static QString keyOf(const QUrl& url) { return url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded); }

    // Forgets a waiter and answers its completion (empty when its target is gone).
    Completion takeWaiter(LoadId id) {
        auto it = waiters.find(id);
        if (it == waiters.end()) return {};
        Waiter w = std::move(it->second);
        waiters.erase(it);
        QObject::disconnect(w.targetGone);
        if (w.targetKey != nullptr) {
            auto t = byTarget.find(w.targetKey);
            // The entry is removed only while it still names this id.
            if (t != byTarget.end() && t->second == id) byTarget.erase(t);
            // A destroyed target drops the completion, so callers never run code for a dead
            // object.
            if (w.target.isNull()) return {};
        }
        return std::move(w.completion);
    }

    void cancel(LoadId id) {
        auto it = waiters.find(id);
        if (it == waiters.end()) return;
        const QString key = it->second.key;
        takeWaiter(id);
        auto d = downloads.find(key);
        if (d == downloads.end()) return;
        auto& list = d->second.waiters;
        std::erase(list, id);
        if (list.empty()) {
            // Nobody wants it any more: stop the transfer.
            QPointer<QNetworkReply> reply = d->second.reply;
            downloads.erase(d);
            if (reply) {
                // Disconnecting first keeps the abort's finished signal from reaching finish.
                reply->disconnect(&context);
                reply->abort();
                reply->deleteLater();
            }
        }
    }

    void start(const QString& key, const QUrl& url, const std::shared_ptr<Impl>& self) {
        QNetworkRequest request(url);
        // Redirects are followed, except from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(timeoutMs);
        QNetworkReply* reply = nam()->get(request);
        ++downloadsStarted;
        // load has already created this entry with the first waiter, so only the reply is added.
        downloads[key].reply = reply;
        std::weak_ptr<Impl> weak = self;
        QObject::connect(reply, &QNetworkReply::downloadProgress, &context,
                         [weak, key, reply](qint64 received, qint64 total) {
                             auto d = weak.lock();
                             if (!d) return;
                             // total is -1 when the size is unknown. Checking both the announced
                             // size and the received bytes stops an oversized body early.
                             if (received > d->maximumBody || total > d->maximumBody) {
                                 auto it = d->downloads.find(key);
                                 if (it != d->downloads.end()) it->second.tooLarge = true;
                                 reply->abort();
                             }
                         });
        QObject::connect(reply, &QNetworkReply::finished, &context, [weak, key, reply] {
            if (auto d = weak.lock()) d->finish(key, reply);
        });
    }

    void finish(const QString& key, QNetworkReply* reply) {
        // Scheduled first so every path frees the reply, stale ones included.
        reply->deleteLater();
        auto d = downloads.find(key);
        // The entry is gone after cancellation, or belongs to a newer transfer for the same key.
        if (d == downloads.end() || d->second.reply != reply) return;
        // Removed before any completion runs, so a completion that loads this URL again starts a
        // fresh transfer instead of joining this finished one.
        Download download = std::move(d->second);
        downloads.erase(d);

        ImageLoadResult result = decode(reply, download.tooLarge);
        // Failures are not cached, and the cost is at least 1 so an empty image still costs
        // something.
        if (result) cache.insert(key, new QImage(*result), qMax<qsizetype>(1, result->sizeInBytes()));

        for (LoadId id : download.waiters) {
            // A completion may start or cancel other loads; each waiter is taken out first.
            Completion completion = takeWaiter(id);
            if (completion) completion(result);
        }
    }

    ImageLoadResult decode(QNetworkReply* reply, bool tooLarge) const {
        if (tooLarge) {
            return std::unexpected(ImageLoadError{ImageLoadError::Kind::tooLarge,
                                                  QStringLiteral("image larger than %1 bytes").arg(maximumBody), 0});
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool success = status >= 200 && status <= 299;
        // Status 0 with an error becomes a network error; a 404 with an error passes on to the
        // status check below.
        if (reply->error() != QNetworkReply::NoError && (status == 0 || success)) {
            // No answer, or a 2xx answer whose transfer broke off (reset, timeout, short body):
            // what arrived is not the picture, even when it happens to decode.
            return std::unexpected(
                ImageLoadError{ImageLoadError::Kind::network, reply->errorString(), status});
        }
        // Also catches 3xx, 4xx and 5xx answers that came without a network error.
        if (status < 200 || status > 299) {
            return std::unexpected(ImageLoadError{ImageLoadError::Kind::httpStatus,
                                                  QStringLiteral("HTTP status %1").arg(status), status});
        }
        QByteArray body = reply->readAll();
        QBuffer buffer(&body);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull()) {
            return std::unexpected(
                ImageLoadError{ImageLoadError::Kind::decode, reader.errorString(), status});
        }
        return image;
    }
};

// A null manager is allowed; nam creates one on first use.
ImageLoader::ImageLoader(QNetworkAccessManager* network) : d_(std::make_shared<Impl>()) {
    d_->network = network;
}

// Waiters are cancelled without answering their completions. The ids are copied first because
// cancel erases from waiters.
ImageLoader::~ImageLoader() {
    std::vector<LoadId> ids;
    for (const auto& [id, w] : d_->waiters) ids.push_back(id);
    for (LoadId id : ids) d_->cancel(id);
}

ImageLoader& ImageLoader::shared() {
    static ImageLoader* loader = new ImageLoader;  // lives for the process
    return *loader;
}

ImageLoader::LoadId ImageLoader::load(const QUrl& url, Completion completion, const QObject* target) {
    // A target has at most one pending load, so a new one replaces the old.
    if (target != nullptr) cancel(target);
    const QString scheme = url.scheme().toLower();
    // A relative URL or a file URL is rejected at once: the completion runs before load returns,
    // and 0 is returned.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        if (completion) {
            completion(std::unexpected(ImageLoadError{
                ImageLoadError::Kind::unsupportedScheme,
                QStringLiteral("only http and https images are loaded, not \"%1\"").arg(url.scheme()), 0}));
        }
        return 0;
    }
    const QString key = Impl::keyOf(url);
    // A cache hit is also answered before load returns, and 0 again means nothing is pending.
    if (const QImage* hit = d_->cache.object(key)) {
        if (completion) completion(*hit);
        return 0;
    }

    // Ids start at 1, so 0 never names a load.
    const LoadId id = d_->nextId++;
    Impl::Waiter waiter;
    waiter.key = key;
    waiter.completion = std::move(completion);
    if (target != nullptr) {
        waiter.targetKey = target;
        waiter.target = target;
        std::weak_ptr<Impl> weak = d_;
        waiter.targetGone = QObject::connect(target, &QObject::destroyed, &d_->context, [weak, id] {
            if (auto d = weak.lock()) d->cancel(id);
        });
        d_->byTarget[target] = id;
    }
    d_->waiters.emplace(id, std::move(waiter));
    // Checked before operator[] below creates the entry.
    const bool running = d_->downloads.contains(key);
    d_->downloads[key].waiters.push_back(id);
    if (!running) d_->start(key, url, d_);
    return id;
}

void ImageLoader::cancel(LoadId id) { d_->cancel(id); }

void ImageLoader::cancel(const QObject* target) {
    auto it = d_->byTarget.find(target);
    if (it != d_->byTarget.end()) d_->cancel(it->second);
}

void ImageLoader::cancelWithin(const QObject* root) {
    if (root == nullptr) return;
    std::vector<LoadId> doomed;
    // The ids are collected first because cancel edits byTarget while this loop walks it.
    for (const auto& [key, id] : d_->byTarget) {
        auto w = d_->waiters.find(id);
        if (w == d_->waiters.end()) continue;
        // Walks from the target up its parent chain; a destroyed target yields null and is
        // skipped.
        for (const QObject* o = w->second.target.data(); o != nullptr; o = o->parent()) {
            if (o == root) {
                doomed.push_back(id);
                break;
            }
        }
    }
    for (LoadId id : doomed) d_->cancel(id);
}

QUrl ImageLoader::pendingUrl(const QObject* target) const {
    auto it = d_->byTarget.find(target);
    if (it == d_->byTarget.end()) return {};
    auto w = d_->waiters.find(it->second);
    // Returns the normalised key, which may differ from the URL that was passed to load.
    return w == d_->waiters.end() ? QUrl() : QUrl(w->second.key);
}

std::optional<QImage> ImageLoader::cachedImage(const QUrl& url) const {
    if (const QImage* hit = d_->cache.object(Impl::keyOf(url))) return *hit;
    return std::nullopt;
}

void ImageLoader::clearCache() { d_->cache.clear(); }
// A negative limit becomes 0.
void ImageLoader::setCacheLimit(qint64 bytes) { d_->cache.setMaxCost(qMax<qint64>(0, bytes)); }
void ImageLoader::setMaximumBodySize(qint64 bytes) { d_->maximumBody = bytes; }
// Below 1 ms rounds to 0 and is raised to 1 ms, for example 0.0005 seconds.
void ImageLoader::setTimeout(double seconds) { d_->timeoutMs = qMax(1, int(seconds * 1000)); }
int ImageLoader::pendingCount() const { return static_cast<int>(d_->waiters.size()); }
int ImageLoader::downloadCount() const { return d_->downloadsStarted; }

}  // namespace tarsio::platform
