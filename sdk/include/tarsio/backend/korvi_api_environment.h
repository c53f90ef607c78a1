#pragma once

// Public API: where the feature backend lives. The quiz's answer reports and the fetch of a
// show's vouchers are sent to its base address, beside the core library's own API.
//
// The two base addresses are settings of the library bundle's Info.json
// ("KorviAPIProductionBaseURL", "KorviAPIDevelopmentBaseURL"). A host that runs against another
// backend (the local show server of the demo, a staging backend) moves this address with the REST
// and socket ones in one call, tarsio::setBackendAddresses (tarsio/show/backend_addresses.h);
// setDefaultHost alone still sets this one. Environments made afterwards take it.

#include <QUrl>

#include <optional>

namespace tarsio {

class KorviAPIEnvironment {
public:
    virtual ~KorviAPIEnvironment() = default;
    // The base address to which request paths are appended.
    virtual QUrl host() const = 0;
};

class ProductionKorviAPIEnvironment final : public KorviAPIEnvironment {
public:
    static constexpr const char* hostKey = "KorviAPIProductionBaseURL";

    ProductionKorviAPIEnvironment() : host_(defaultHost()) {}
    explicit ProductionKorviAPIEnvironment(QUrl host) : host_(std::move(host)) {}

    QUrl host() const override { return host_; }
    void setHost(QUrl host) { host_ = std::move(host); }

    // What the host set with setDefaultHost, else the bundle's setting (empty when missing).
    static QUrl defaultHost();
    static void setDefaultHost(const QUrl& host);
    // Back to the bundle's setting.
    static void resetDefaultHost();

private:
    QUrl host_;
};

class DevelopmentKorviAPIEnvironment final : public KorviAPIEnvironment {
public:
    static constexpr const char* hostKey = "KorviAPIDevelopmentBaseURL";

    DevelopmentKorviAPIEnvironment() : host_(defaultHost()) {}
    explicit DevelopmentKorviAPIEnvironment(QUrl host) : host_(std::move(host)) {}

    QUrl host() const override { return host_; }
    void setHost(QUrl host) { host_ = std::move(host); }

    // The bundle's setting (empty when missing).
    static QUrl defaultHost();

private:
    QUrl host_;
};

}  // namespace tarsio
