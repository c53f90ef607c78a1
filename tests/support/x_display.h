#pragma once

// A virtual X display (Xvfb) for the tests that must see what a real display shows: started on a
// free display number, ended with the object. scripts/setup.sh installs Xvfb; without it the
// display does not start and the tests that need one fail.

#include "support/test_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace tarsio::test {

class XDisplay {
public:
    // `screen`: the screen's width x height x depth.
    explicit XDisplay(const QString& screen = QStringLiteral("1280x1024x24")) {
        // Xvfb picks a free number and writes it to the descriptor given (its standard output).
        xvfb_.setProgram(QStringLiteral("Xvfb"));
        xvfb_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                            QStringLiteral("-screen"), QStringLiteral("0"),
                            screen, QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        xvfb_.start();
        if (!xvfb_.waitForStarted(kRealTimeWaitMs)) return;
        QByteArray number;
        while (!number.contains('\n') && xvfb_.waitForReadyRead(kRealTimeWaitMs)) {
            number += xvfb_.readAllStandardOutput();
        }
        if (number.trimmed().isEmpty()) return;
        name_ = u':' + QString::fromLatin1(number.trimmed());
    }
    ~XDisplay() {
        if (xvfb_.state() == QProcess::NotRunning) return;
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) xvfb_.kill();
        xvfb_.waitForFinished(5000);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // ":N", or empty when the display did not start.
    [[nodiscard]] QString name() const { return name_; }
    [[nodiscard]] bool isRunning() const { return !name_.isEmpty(); }

    // The environment of a Qt program that is to open its window on this display.
    [[nodiscard]] QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

private:
    QProcess xvfb_;
    QString name_;
};

}  // namespace tarsio::test
