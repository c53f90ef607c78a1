#pragma once

// The lines the library logs while a LogCapture lives, as "category: message", for tests that
// read a warning by value. One at a time (a message handler is process-wide); main thread only.
//
//     LogCapture log(QtWarningMsg);
//     ...
//     EXPECT_EQ(log.lines(), (QStringList{"tarsio.show: present() refused: ..."}));

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tarsio::test {

class LogCapture {
public:
    // Whose lines are taken: the library's (categories starting with "tarsio"), or every one, Qt's
    // own among them.
    enum class Categories { library, every };

    // Lines of those categories at `least` or above (debug < info < warning < critical), the rest
    // handed on to the handler there was.
    explicit LogCapture(QtMsgType least = QtWarningMsg, Categories which = Categories::library) {
        state().least = least;
        state().every = which == Categories::every;
        state().lines.clear();
        previous_ = qInstallMessageHandler(&LogCapture::handle);
        state().previous = previous_;
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] QStringList lines() const { return state().lines; }
    void clear() { state().lines.clear(); }

private:
    struct State {
        QtMsgType least = QtWarningMsg;
        bool every = false;
        QStringList lines;
        QtMessageHandler previous = nullptr;
    };
    static State& state() {
        static State s;
        return s;
    }
    // Qt numbers info after critical and fatal; this is the order of severity.
    static int rank(QtMsgType type) {
        switch (type) {
            case QtDebugMsg:
                return 0;
            case QtInfoMsg:
                return 1;
            case QtWarningMsg:
                return 2;
            case QtCriticalMsg:
                return 3;
            case QtFatalMsg:
                return 4;
        }
        return 0;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        const QString category = QString::fromLatin1(context.category);
        if ((state().every || category.startsWith(QLatin1String("tarsio"))) &&
            rank(type) >= rank(state().least)) {
            state().lines << category + QStringLiteral(": ") + message;
            return;
        }
        if (state().previous) state().previous(type, context, message);
    }

    QtMessageHandler previous_ = nullptr;
};

}  // namespace tarsio::test
