#pragma once

#include <tarsio/core/socket_manager.h>

#include <QString>

#include <memory>

namespace tarsio::core {

// Listening for socket events without owning the connection. A listener is never removed by
// hand; it ends when the service that registered it is destroyed. Callbacks run on the main
// thread.
class SocketService {
public:
    virtual ~SocketService() = default;
    virtual void listen(const QString& event, SocketEventCallback callback) = 0;
};

class SocketServiceFactory {
public:
    virtual ~SocketServiceFactory() = default;
    virtual std::shared_ptr<SocketService> make() = 0;
};

// Serves the connection held in the class-level socketManager slot, which the entry object
// fills once the socket is registered.
class DefaultSocketServiceFactory : public SocketServiceFactory {
public:
    static std::shared_ptr<SocketManager> socketManager();
    static void setSocketManager(std::shared_ptr<SocketManager> manager);

    // A service on the manager in the slot. When the slot is empty it looks again at each
    // listen(); a listen() with the slot still empty is dropped with a warning.
    std::shared_ptr<SocketService> make() override;
};

}  // namespace tarsio::core
