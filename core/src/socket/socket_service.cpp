/*
 * Keeps one process-wide SocketManager in a function-local static, written and read through
 * DefaultSocketServiceFactory, and makes services that forward each listen call to it. A service
 * takes whatever manager the slot holds when it is made. If the slot is empty then, the service
 * looks again on each listen until a manager is there. Listening on a service before any manager
 * exists only logs a warning and drops the callback.
 */
#include <tarsio/core/socket_service.h>

#include <tarsio/platform/lifetime.h>

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSocket)

namespace tarsio::core {

namespace {

// A function-local static, so the shared slot is built on first use rather than during static
// initialisation.
std::shared_ptr<SocketManager>& slot() {
    static std::shared_ptr<SocketManager> manager;
    return manager;
}

// Listeners are bound to the service's own lifetime, so they end with the service while the
// connection itself lives on.
class ManagerSocketService final : public SocketService {
public:
    explicit ManagerSocketService(std::shared_ptr<SocketManager> manager) : manager_(std::move(manager)) {}

    void listen(const QString& event, SocketEventCallback callback) override {
        // A manager set after this service was made is picked up here and kept for every later
        // call.
        if (!manager_) manager_ = DefaultSocketServiceFactory::socketManager();
        if (!manager_) {
            qCWarning(lcSocket).noquote() << "no socket connection yet; not listening for" << event;
            return;
        }
        manager_->listen(event, std::move(callback), lifetime_);
    }

private:
    std::shared_ptr<SocketManager> manager_;
    platform::Lifetime lifetime_;
};

}  // namespace

std::shared_ptr<SocketManager> DefaultSocketServiceFactory::socketManager() { return slot(); }

void DefaultSocketServiceFactory::setSocketManager(std::shared_ptr<SocketManager> manager) {
    slot() = std::move(manager);
}

std::shared_ptr<SocketService> DefaultSocketServiceFactory::make() {
    return std::make_shared<ManagerSocketService>(slot());
}

}  // namespace tarsio::core
