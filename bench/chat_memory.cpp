// Memory the show's chat holds per line, at the 5,000 lines a show's chat keeps and at 100,000,
// and with lines of nearly a megabyte each: lines read from "chat_message" payloads as the socket
// delivers them (each payload gone once its line is in the list, as a socket event's is) and kept
// as the entry object keeps them (ChatCell::keptLine), appended to the chat data source while the
// chat screen is open on it in a shown window (so the screen's own per-row state, its rows'
// heights and tops, is counted with the lines). The heap in use (bench/heap.h, mapped blocks
// included) is read before the lines come and after the screen has taken the last one in.
//   ChatMemory/lines/N       bytes_per_line: heap growth per line held;
//                            utf16_bytes_per_line: the line's name and text in UTF-16 as sent, on
//                            average.
//   ChatMemory/huge_lines/N  the same for N lines of 990,000 characters, the most a socket frame
//                            carries: a line's memory must not follow its length.
#include "event_loop.h"
#include "heap.h"

#include <benchmark/benchmark.h>

#include <tarsio/chat/chat_cell.h>
#include <tarsio/chat/chat_controller.h>
#include <tarsio/chat/chat_data_source.h>
#include <tarsio/platform/view_controller.h>

#include <QApplication>
#include <QJsonObject>

#include <functional>
#include <memory>

namespace {

using tarsio::bench::heapInUse;

// Half a second of the event loop on the real clock: the screen's scheduled work runs.
void settle() {
    tarsio::bench::runFor(500);
}

// A chat line's payload: names and texts of the lengths a show's chat has, some with accents.
QJsonObject payload(int i) {
    static const QString words[] = {
        QStringLiteral("Is"),   QStringLiteral("the"),   QStringLiteral("café"),
        QStringLiteral("size"), QStringLiteral("true"),  QStringLiteral("to"),
        QStringLiteral("fit?"), QStringLiteral("Love"),  QStringLiteral("these"),
        QStringLiteral("when"), QStringLiteral("ships"), QStringLiteral("🔥")};
    QString text;
    const int count = 3 + (i * 7) % 18;  // 3 to 20 words
    for (int w = 0; w < count; ++w) {
        if (w) text += u' ';
        text += words[(i + w * 5) % std::size(words)];
    }
    return {{QStringLiteral("sender_id"), QStringLiteral("u-%1").arg(i % 9000)},
            {QStringLiteral("name"), QStringLiteral("Viewer %1").arg(i % 9000)},
            {QStringLiteral("message"), text}};
}

// 990,000 characters: a line of nearly a megabyte, the most a socket frame carries. Made before
// anything is measured.
const QString& hugeText() {
    static const QString text = QStringLiteral("Sneakers ").repeated(110'000);
    return text;
}

QJsonObject hugePayload(int i) {
    const QString& text = hugeText();
    return {
        {QStringLiteral("sender_id"), QStringLiteral("u-%1").arg(i)},
        {QStringLiteral("name"), QStringLiteral("Viewer %1").arg(i)},
        {QStringLiteral("message"), text.left(text.size() - 6) + QStringLiteral("%1").arg(i, 6)}};
}

// The chat screen open in a shown window, `lines` lines from `payload` appended to its data source
// as the socket's chat events append them, each payload let go once its line is in; `measured`
// runs before the first line and after the screen has taken the last one in. Answers the lines'
// UTF-16 size as sent.
qint64 fillChat(int lines, const std::function<QJsonObject(int)>& payload,
                const std::function<void()>& measured) {
    tarsio::platform::Window window;
    auto* screen = new tarsio::ChatController(&window);
    screen->loadViewIfNeeded();
    window.setRootViewController(screen);
    window.makeKeyAndVisible();
    settle();

    measured();
    auto chat = std::make_shared<tarsio::ChatDataSource>();
    screen->setDataSource(chat);
    qint64 utf16 = 0;
    for (int i = 0; i < lines; ++i) {
        const QJsonObject line = payload(i);
        const QString name = line.value(u"name").toString();
        const QString text = line.value(u"message").toString();
        utf16 += (name.size() + text.size()) * 2;
        chat->append(tarsio::ChatCell::keptLine(name, text, false));
    }
    // The screen's delayed scroll to the last line, and the rows it lays out for it.
    settle();
    measured();
    return utf16;
}

// The first chat screen of the process also fills what every later one shares (Qt's font and
// glyph caches, the bundle's images): some 400 KB that are no line's. A chat filled once before
// any is measured leaves them out.
void warmUp() {
    static const bool done = [] {
        fillChat(200, payload, [] {});
        return true;
    }();
    (void)done;
}

void measure(benchmark::State& state, const std::function<QJsonObject(int)>& payload) {
    const int lines = static_cast<int>(state.range(0));
    double perLine = 0;
    double utf16PerLine = 0;
    warmUp();
    for (auto _ : state) {
        std::vector<std::size_t> heap;  // before the lines, and after
        heap.reserve(2);
        const qint64 utf16 = fillChat(lines, payload, [&heap] { heap.push_back(heapInUse()); });
        perLine = (static_cast<double>(heap.at(1)) - static_cast<double>(heap.at(0))) / lines;
        utf16PerLine = static_cast<double>(utf16) / lines;
    }
    state.counters["bytes_per_line"] = perLine;
    state.counters["utf16_bytes_per_line"] = utf16PerLine;
}

void ChatMemory_lines(benchmark::State& state) {
    measure(state, payload);
}

void ChatMemory_hugeLines(benchmark::State& state) {
    hugeText();
    measure(state, hugePayload);
}

}  // namespace

// 5,000: the lines a show's chat keeps (past 5,500 the oldest go).
BENCHMARK(ChatMemory_lines)
    ->Name("ChatMemory/lines")
    ->Arg(5000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 120 lines of 990,000 characters.
BENCHMARK(ChatMemory_hugeLines)
    ->Name("ChatMemory/huge_lines")
    ->Arg(120)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
