#include "system_lines.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtGlobal>

#include <mutex>

namespace tarsio::demo {

namespace {

enum class QtLines { held, shown, dropped };

struct HeldLine {
    QtMsgType type;
    QByteArray category;
    QString message;
};

struct Handling {
    std::mutex lock;
    QtLines lines = QtLines::held;
    QList<HeldLine> held;
    QtMessageHandler print = nullptr;  // Qt's own handler, or the one the demo found installed
};

Handling& handling() {
    static Handling state;
    return state;
}

// The library's and the embedded show server's categories; every other one is Qt's.
bool isLibraryLine(const QMessageLogContext& context) {
    return context.category != nullptr && qstrncmp(context.category, "tarsio.", 7) == 0;
}

void handleLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    Handling& state = handling();
    // A fatal line is the last the demo writes before it aborts: it always says why.
    if (!isLibraryLine(context) && type != QtFatalMsg) {
        const std::lock_guard guard(state.lock);
        if (state.lines == QtLines::dropped) return;
        if (state.lines == QtLines::held) {
            state.held.append({type, QByteArray(context.category), message});
            return;
        }
    }
    state.print(type, context, message);
}

// The VDPAU drivers installed where libvdpau looks for them, its own tracing library aside.
bool vdpauDriverInstalled() {
    const QString folder = QStringLiteral(TARSIO_VDPAU_DRIVER_DIR);
    if (folder.isEmpty()) return false;
    const QStringList found =
        QDir(folder).entryList({QStringLiteral("libvdpau_*.so*")}, QDir::Files);
    for (const QString& file : found) {
        if (!file.startsWith(QLatin1String("libvdpau_trace."))) return true;
    }
    return false;
}

}  // namespace

void holdQtLines() {
    handling().print = qInstallMessageHandler(&handleLine);
}

void showQtLines(bool show) {
    Handling& state = handling();
    QList<HeldLine> held;
    {
        const std::lock_guard guard(state.lock);
        state.lines = show ? QtLines::shown : QtLines::dropped;
        held.swap(state.held);
    }
    if (!show) return;
    for (const HeldLine& line : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, line.category.constData());
        state.print(line.type, context, line.message);
    }
}

void quietVdpauProbe(const QString& demoDir) {
    // Without libvdpau there is no line to quiet.
    if (QStringLiteral(TARSIO_VDPAU_DRIVER_DIR).isEmpty()) return;
    if (qEnvironmentVariableIsSet("VDPAU_DRIVER") || qEnvironmentVariableIsSet("VDPAU_DRIVER_PATH"))
        return;
    if (vdpauDriverInstalled()) return;
    // libvdpau opens VDPAU_DRIVER_PATH/libvdpau_VDPAU_DRIVER.so.1 (the file the demo's build
    // makes beside it).
    if (!QFileInfo::exists(demoDir + QStringLiteral("/libvdpau_declined.so.1"))) return;
    qputenv("VDPAU_DRIVER", "declined");
    qputenv("VDPAU_DRIVER_PATH", QFile::encodeName(demoDir));
}

}  // namespace tarsio::demo
