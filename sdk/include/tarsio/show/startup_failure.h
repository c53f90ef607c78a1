#pragma once

// Public API: why a start-up ended on the no-live-show screen, as values a host can act on
// (TarsioLiveCommerce::startupFailure()): the step that failed, what went wrong there, the HTTP
// status where an answer came with one, and what the backend said where it said something.
// describeStartupFailure() puts it into words for a developer's log, as the library's own warning
// does; a host acting on it switches on the kinds:
//
//     using Cause = tarsio::StartupFailure::Cause;
//     switch (failure.cause) {
//         case Cause::unreachable:
//         case Cause::noConnectionInTime:
//             offerToTryAgain();  // no network, or the backend away for now
//             break;
//         case Cause::applicationRefused:
//             askToUpdateTheApp();  // the backend no longer takes this build's id and secret
//             break;
//         default:
//             report(tarsio::describeStartupFailure(failure));
//     }

#include <QString>
#include <QUrl>

#include <optional>

namespace tarsio {

struct StartupFailure {
    // The steps, in the order they run (see live_commerce_session.h).
    enum class Step { validate, login, prepareSocket, loadProfile, loadUpcoming, join };

    enum class Cause {
        // The address set for the step (the API's, the socket's for prepareSocket).
        addressUnusable,     // is no address the step can use (not absolute, another scheme)
        unreachable,         // leads nowhere: nothing listens there, no such host (detail says)
        tlsRefused,          // leads to a server whose TLS the library does not trust (detail)
        noConnectionInTime,  // leads to nothing that took a connection within the time limit
        notTheBackend,       // answers as no backend (or no socket server) would: a 404 or 405,
                             // an answer that is not the backend's, no WebSocket
        notSocketIOServer,   // takes the WebSocket but speaks no Socket.IO there
        // The backend, reached.
        connectionEnded,     // ended the connection before its answer was whole (detail)
        noAnswerInTime,      // gave no answer within the time limit
        noAnswer,            // gave no answer, for a reason the network layer names (detail)
        applicationRefused,  // does not take the app id and secret (401 or 403, "valid": false)
        refused,             // refused the call: a 4xx status, or the socket server's refusal
        failed,              // failed the call: a 5xx status
        errorAnswer,         // answered with an "error" object where its data was due
        notJSON,             // answered with something that is not JSON (an HTML page, nothing)
        unreadable,          // answered JSON that is not the answer the step reads (detail)
        noAccessToken,       // signed the user in without an access token
        // The socket server, reached.
        socketIOUnanswered,       // did not accept the Socket.IO connection within the limit
        noConnectionEvent,        // sent no "connection" event within the time limit
        connectionWithoutResult,  // sent a "connection" event without a "result"
        connectionNotTaken,       // its "connection" result was not "success" (message: the
                                  // result, when it is a text)
        notRegistered,            // did not acknowledge the registration: within the time limit
                                  // (timeLimit), or before it ended the connection
        // The library.
        dismissed,       // the host dismissed the show while the step ran
        coreIncomplete,  // the core library had no socket or API manager to go on with
    };

    Step step = Step::validate;
    Cause cause = Cause::unreachable;
    // The status of the backend's answer, or of the socket address's answer to the WebSocket
    // upgrade, when one came.
    std::optional<int> status;
    // What the backend said: the message of its error body or "error" object, the socket
    // server's refusal, its "connection" result.
    std::optional<QString> message;

    // What the words need. The address the step went to, without user name, password, query or
    // fragment (a log may show it).
    QUrl address;
    // The REST path ("v1/shows/show-1/join"); empty for the socket step.
    QString endpoint;
    // The time limit that passed, in seconds, when the library set it.
    std::optional<double> timeLimit;
    // The network layer's or the JSON reader's own words, for a person ("Connection refused");
    // never what a host should branch on.
    QString detail;

    bool operator==(const StartupFailure&) const = default;
};

// The step's name, as the initializationError event and the warning give it ("loadProfile").
QString stepName(StartupFailure::Step step);

// The failure in a few words for the app's developer: what the library's warning gives after the
// step's name ("the backend refused the sign-in (HTTP 403 Forbidden: "Refused.")").
QString describeStartupFailure(const StartupFailure& failure);

}  // namespace tarsio
