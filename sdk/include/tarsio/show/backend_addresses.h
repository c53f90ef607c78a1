#pragma once

// Public API: where the library's traffic goes.
//
// The library talks to three addresses: the REST API, the real-time socket and the feature
// backend (quiz answer reports, a show's vouchers). Each defaults to the address in the library
// bundle's Info.json ("TarsioAPIBaseURL", "TarsioSocketBaseURL", "KorviAPIProductionBaseURL"),
// under a reserved name that resolves nowhere, so that a host that sets none sends nothing to
// anyone (its start-up fails with a warning naming this call). A host moves all three to its
// backend (production, a staging server, the local show server) with one call, before it creates
// the entry object:
//
//     tarsio::setBackendAddresses({QUrl("https://staging.example.com/")});
//
// An empty socket or feature address means the API's. An entry object keeps the addresses it was
// created with; set them before create(). (core::CoreEnvironment::setCurrent and
// ProductionKorviAPIEnvironment::setDefaultHost, which this call makes, still work alone.)

#include <QUrl>

#include <utility>

namespace tarsio {

struct BackendAddresses {
    BackendAddresses(QUrl api = {}, QUrl socket = {}, QUrl feature = {})
        : api(std::move(api)), socket(std::move(socket)), feature(std::move(feature)) {}

    QUrl api;      // REST base, e.g. https://api.example.com/
    QUrl socket;   // socket base (http, https, ws or wss); empty: the api address
    QUrl feature;  // feature backend base; empty: the api address

    bool operator==(const BackendAddresses&) const = default;
};

// Points the library at one backend. False, with a warning naming the address, and nothing changed
// when an address is not absolute http or https (ws or wss also for the socket) with a host.
bool setBackendAddresses(const BackendAddresses& addresses);

// The addresses the next entry object will use, each filled in: what the host set, else the
// bundle's.
BackendAddresses backendAddresses();

// Back to the bundle's built-in addresses.
void resetBackendAddresses();

}  // namespace tarsio
