// The words of a failed start-up, made from its kinds where they are printed: the library's
// warning, a host's log.

#include <tarsio/core/environment.h>
#include <tarsio/core/http.h>
#include <tarsio/show/startup_failure.h>

namespace tarsio {

namespace {

using Step = StartupFailure::Step;
using Cause = StartupFailure::Cause;

// The backend's own words, on one line and short: they come from outside.
QString quotedWords(const QString& message) {
    // The cap counts QString characters, so a 200-character message keeps its first 160 and gains
    // one ellipsis character, 161 between the quotes.
    constexpr qsizetype kLongest = 160;
    // simplified() trims both ends and folds every run of whitespace, newlines included, into one
    // space, which is what keeps the backend's words on one line.
    QString line = message.simplified();
    if (line.size() > kLongest) line = line.left(kLongest) + QChar(0x2026);
    return u'"' + line + u'"';
}

// ": "the backend's words"", when it said any.
QString saidAfterColon(const StartupFailure& failure) {
    // With no message this gives an empty string, so callers append it as it is without checking
    // first.
    return failure.message ? QStringLiteral(": ") + quotedWords(*failure.message) : QString();
}

// A time limit as the words give it: "20 s", or "the time limit" when the library did not set it.
QString limitWords(const StartupFailure& failure) {
    // An unset limit still gives a phrase that reads after "within", so the sentences built around
    // it need no second form.
    if (!failure.timeLimit) return QStringLiteral("the time limit");
    // Format 'g' with precision 6 drops trailing zeros: 20.0 gives "20 s" and 2.5 gives "2.5 s",
    // while 1234567 would turn into exponent form, "1.23457e+06 s".
    return QString::number(*failure.timeLimit, 'g', 6) + QStringLiteral(" s");
}

QString statusWords(const StartupFailure& failure) {
    // A missing status is passed on as 0; the refused and failed wordings call this without
    // checking that a status is there.
    return core::describeHTTPStatus(failure.status.value_or(0));
}

// A function-local static is built once, on the first call, and every caller gets a reference to
// that one string.
const QString& checkTheApplication() {
    static const QString advice =
        QStringLiteral("check the app id and secret given to TarsioLiveCommerce::create()");
    return advice;
}

// The failures of the address itself: what the step was sent to does not lead to the backend.
QString addressWords(const StartupFailure& f, const QString& address) {
    // Only prepareSocket is worded as the socket side; every other step, validate included, is
    // worded as the API address.
    const bool socket = f.step == Step::prepareSocket;
    const QString which = socket ? QStringLiteral("socket") : QStringLiteral("API");
    // Causes outside this group fall to the default and give an empty string;
    // describeStartupFailure sends only the six address causes here.
    switch (f.cause) {
        case Cause::addressUnusable:
            // The socket wording names the accepted schemes and leaves out f.detail, while the API
            // wording shows f.detail instead.
            return socket ? QStringLiteral(
                                "the socket address \"%1\" cannot be used (an absolute "
                                "ws, wss, http or https address is needed)")
                                .arg(address)
                          : QStringLiteral("the API address \"%1\" cannot be used (%2)")
                                .arg(address, f.detail);
        case Cause::unreachable:
            // A multi-argument arg() fills %1 to %3 in one pass, so a '%' inside the address or
            // detail is not taken for a placeholder.
            return QStringLiteral("the %1 address \"%2\" could not be reached (%3)")
                .arg(which, address, f.detail);
        case Cause::tlsRefused:
            return QStringLiteral("the %1 address \"%2\" could not be reached (TLS: %3)")
                .arg(which, address, f.detail);
        case Cause::noConnectionInTime:
            return QStringLiteral(
                       "the %1 address \"%2\" could not be reached (no connection "
                       "within %3)")
                .arg(which, address, limitWords(f));
        case Cause::notTheBackend:
            if (socket) {
                // The wording depends on whether a status was recorded: with one, say 404, the
                // status words go in the brackets; without one, the brackets say the answer was
                // not a WebSocket's.
                return f.status ? QStringLiteral(
                                      "the socket address \"%1\" is not a socket server "
                                      "(%2 to the WebSocket upgrade)")
                                      .arg(address, statusWords(f))
                                : QStringLiteral(
                                      "the socket address \"%1\" is not a socket server "
                                      "(its answer to the WebSocket upgrade is not a "
                                      "WebSocket's)")
                                      .arg(address);
            }
            // For the API side, f.endpoint names the request whose answer showed that this is not
            // the backend.
            return f.status ? QStringLiteral(
                                  "the API address \"%1\" is not the backend's (%2 for "
                                  "%3)")
                                  .arg(address, statusWords(f), f.endpoint)
                            : QStringLiteral(
                                  "the API address \"%1\" is not the backend's (its "
                                  "answer to %2 is not the backend's JSON)")
                                  .arg(address, f.endpoint);
        case Cause::notSocketIOServer:
            return QStringLiteral(
                       "the socket address \"%1\" is not a Socket.IO server (its "
                       "handshake does not read)")
                .arg(address);
        default:
            return {};
    }
}

// The backend was reached, but its answer did not come, whole or in time.
QString missingAnswerWords(const StartupFailure& f, const QString& address) {
    // As in addressWords, any step other than prepareSocket gets the API wording.
    const bool socket = f.step == Step::prepareSocket;
    switch (f.cause) {
        // The socket wording shows neither endpoint nor detail; the API wording shows both.
        case Cause::connectionEnded:
            return socket ? QStringLiteral(
                                "the socket address \"%1\" closed the connection before "
                                "it answered the WebSocket upgrade")
                                .arg(address)
                          : QStringLiteral(
                                "the API address \"%1\" was reached but the connection "
                                "ended without a whole answer to %2 (%3)")
                                .arg(address, f.endpoint, f.detail);
        // Both wordings take the limit from limitWords, so an unset limit reads "within the time
        // limit".
        case Cause::noAnswerInTime:
            return socket ? QStringLiteral(
                                "the socket address \"%1\" was reached but did not "
                                "answer the WebSocket upgrade within %2")
                                .arg(address, limitWords(f))
                          : QStringLiteral(
                                "the API address \"%1\" did not answer %2 (no answer "
                                "within %3)")
                                .arg(address, f.endpoint, limitWords(f));
        // noAnswer has one wording only, the API one, whatever the step.
        case Cause::noAnswer:
            return QStringLiteral("the API address \"%1\" gave no answer to %2 (%3)")
                .arg(address, f.endpoint, f.detail);
        default:
            return {};
    }
}

// What the backend answered.
QString answerWords(const StartupFailure& f, const QString& address) {
    // Built once for the branches that use it; it is empty when the backend sent no message.
    const QString said = saidAfterColon(f);
    switch (f.cause) {
        case Cause::applicationRefused: {
            // Three outcomes: status 401 with message "bad key" gives HTTP 401: "bad key"; a
            // message without a status gives "it answered with an error" plus the quoted words;
            // with neither, the answer is described as "valid": false.
            const QString answered = f.status ? QStringLiteral("HTTP %1%2").arg(*f.status).arg(said)
                                     : f.message
                                         ? QStringLiteral("it answered with an error") + said
                                         : QStringLiteral("it answered \"valid\": false");
            return QStringLiteral("the backend refused the application (%1); %2")
                .arg(answered, checkTheApplication());
        }
        case Cause::refused:
            // For the socket, a status is described by its words; without one the message is
            // quoted, and a missing message shows as empty quotes "".
            if (f.step == Step::prepareSocket) {
                return f.status ? QStringLiteral(
                                      "the socket address \"%1\" refused the connection "
                                      "(%2)")
                                      .arg(address, statusWords(f))
                                : QStringLiteral(
                                      "the socket server at \"%1\" refused the "
                                      "connection (%2)")
                                      .arg(address, quotedWords(f.message.value_or(QString())));
            }
            // The sign-in wording names no endpoint, unlike the wording for the other steps below.
            if (f.step == Step::login) {
                return QStringLiteral("the backend refused the sign-in (%1%2)")
                    .arg(statusWords(f), said);
            }
            // Here the endpoint is named, and statusWords is used whether or not a status was
            // recorded.
            return QStringLiteral("the backend refused %1 (%2%3)")
                .arg(f.endpoint, statusWords(f), said);
        case Cause::failed:
            // The failed wording is the same for every step: address, status words, endpoint, then
            // any backend words.
            return QStringLiteral("the backend at \"%1\" failed (%2 for %3%4)")
                .arg(address, statusWords(f), f.endpoint, said);
        case Cause::errorAnswer:
            // The backend's words are quoted only when it sent some; otherwise the sentence ends
            // at "with an error".
            return f.message
                       ? QStringLiteral("the backend answered %1 with an error: %2")
                             .arg(f.endpoint, quotedWords(*f.message))
                       : QStringLiteral("the backend answered %1 with an error").arg(f.endpoint);
        case Cause::notJSON:
            return QStringLiteral("the backend's answer to %1 is not JSON").arg(f.endpoint);
        case Cause::unreadable:
            return QStringLiteral("the backend's answer to %1 could not be read (%2)")
                .arg(f.endpoint, f.detail);
        case Cause::noAccessToken:
            return QStringLiteral("the backend answered %1 without an access token")
                .arg(f.endpoint);
        default:
            return {};
    }
}

// The socket server's side of the handshake.
QString handshakeWords(const StartupFailure& f, const QString& address) {
    // The prefix is built once and each branch appends its own tail to it.
    const QString server = QStringLiteral("the socket server at \"%1\"").arg(address);
    switch (f.cause) {
        case Cause::socketIOUnanswered:
            return server + QStringLiteral(
                                " took the WebSocket but did not accept the Socket.IO "
                                "connection within %1")
                                .arg(limitWords(f));
        case Cause::noConnectionEvent:
            return server +
                   QStringLiteral(" sent no \"connection\" event within %1").arg(limitWords(f));
        case Cause::connectionWithoutResult:
            return server + QStringLiteral(
                                " did not take the connection (a \"connection\" event "
                                "without a \"result\")");
        case Cause::connectionNotTaken:
            // A message means the "connection" result was a text, which is quoted; without one the
            // result is described as not a text.
            return server +
                   (f.message ? QStringLiteral(" did not take the connection (the \"connection\" "
                                               "result %1)")
                                    .arg(quotedWords(*f.message))
                              : QStringLiteral(" did not take the connection (a \"connection\" "
                                               "result that is not a text)"));
        case Cause::notRegistered:
            // Whether a time limit is set picks the case: with one, the wait for
            // "registration_ack" ran out; without one, the connection ended first.
            return server + (f.timeLimit ? QStringLiteral(" did not answer \"registration\" with "
                                                          "\"registration_ack\" within %1")
                                               .arg(limitWords(f))
                                         : QStringLiteral(" ended the connection before it "
                                                          "acknowledged the registration"));
        default:
            return {};
    }
}

// The bundle's built-in addresses lead nowhere: a host that set none is told the call that does.
QString addressAdvice(const StartupFailure& f) {
    // The built-in address is stripped of user info, query and fragment, so a failure address is
    // matched in that stripped form, by QUrl equality.
    const QUrl builtIn = core::CoreEnvironment::fromBundle().apiBaseURL.adjusted(
        QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    // Advice is given only at the validate step and only when the failing address is that built-in
    // one; in every other case the empty string appends nothing.
    if (f.step != Step::validate || f.address != builtIn) return {};
    return QStringLiteral(
        "; no backend address was set: call tarsio::setBackendAddresses() "
        "(tarsio/show/backend_addresses.h) before TarsioLiveCommerce::create()");
}

}  // namespace

// The names spell the enumerators as written, for use in logs.
QString stepName(StartupFailure::Step step) {
    switch (step) {
        case Step::validate:
            return QStringLiteral("validate");
        case Step::login:
            return QStringLiteral("login");
        case Step::prepareSocket:
            return QStringLiteral("prepareSocket");
        case Step::loadProfile:
            return QStringLiteral("loadProfile");
        case Step::loadUpcoming:
            return QStringLiteral("loadUpcoming");
        case Step::join:
            return QStringLiteral("join");
    }
    // Reached only for a value outside the listed enumerators, which then gives an empty name.
    return {};
}

QString describeStartupFailure(const StartupFailure& failure) {
    // toDisplayString() leaves out any password in the URL before the address is put into the
    // words.
    const QString address = failure.address.toDisplayString();
    // Causes are grouped by where start-up stopped; the first three groups get addressAdvice
    // appended, and the handshake group does not.
    switch (failure.cause) {
        case Cause::addressUnusable:
        case Cause::unreachable:
        case Cause::tlsRefused:
        case Cause::noConnectionInTime:
        case Cause::notTheBackend:
        case Cause::notSocketIOServer:
            return addressWords(failure, address) + addressAdvice(failure);
        case Cause::connectionEnded:
        case Cause::noAnswerInTime:
        case Cause::noAnswer:
            return missingAnswerWords(failure, address) + addressAdvice(failure);
        case Cause::applicationRefused:
        case Cause::refused:
        case Cause::failed:
        case Cause::errorAnswer:
        case Cause::notJSON:
        case Cause::unreadable:
        case Cause::noAccessToken:
            return answerWords(failure, address) + addressAdvice(failure);
        case Cause::socketIOUnanswered:
        case Cause::noConnectionEvent:
        case Cause::connectionWithoutResult:
        case Cause::connectionNotTaken:
        case Cause::notRegistered:
            // Handshake failures come after the socket address was reached, so no address advice
            // follows them.
            return handshakeWords(failure, address);
        case Cause::dismissed:
            // These last two causes give fixed sentences that use neither the address nor the
            // step.
            return QStringLiteral("the show was dismissed");
        case Cause::coreIncomplete:
            return QStringLiteral("the core library has no socket or API manager");
    }
    // Reached only for a cause value outside the enumerators, giving an empty description.
    return {};
}

}  // namespace tarsio
