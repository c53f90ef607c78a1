// Memory the show's chat holds per line: 100,000 lines, read from "chat_message" payloads as the
// socket delivers them, appended to the chat data source while the chat screen is open on it in a
// shown window (so the screen's own per-row state, its rows' heights and tops, is counted with the
// lines). The heap in use (glibc's mallinfo2) is read before the lines come and after the screen
// has taken the last one in.
//   ChatMemory/lines  bytes_per_line: heap growth per line held;
//                     utf16_bytes_per_line: the line's name and text in UTF-16, on average.
#include <benchmark/benchmark.h>

#include <tarsio/chat/chat_controller.h>
#include <tarsio/chat/chat_data_source.h>
#include <tarsio/platform/view_controller.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>

#include <malloc.h>

#include <memory>

namespace {

constexpr int kLines = 100000;

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

// Half a second of the event loop on the real clock: the screen's scheduled work runs.
void settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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

void ChatMemory_lines(benchmark::State& state) {
    double perLine = 0;
    double utf16PerLine = 0;
    for (auto _ : state) {
        std::vector<QJsonObject> payloads;
        payloads.reserve(kLines);
        for (int i = 0; i < kLines; ++i) payloads.push_back(payload(i));

        tarsio::platform::Window window;
        auto* screen = new tarsio::ChatController(&window);
        screen->loadViewIfNeeded();
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        settle();

        const std::size_t before = heapInUse();
        auto chat = std::make_shared<tarsio::ChatDataSource>();
        screen->setDataSource(chat);
        qint64 utf16 = 0;
        for (const auto& line : payloads) {
            auto message = std::make_shared<tarsio::ChatMessage>(line.value(u"name").toString(),
                                                                 line.value(u"message").toString());
            utf16 += (message->name.size() + message->text.size()) * 2;
            chat->append(std::move(message));
        }
        // The screen's delayed scroll to the last line, and the rows it lays out for it.
        settle();
        const std::size_t after = heapInUse();
        perLine = static_cast<double>(after - before) / kLines;
        utf16PerLine = static_cast<double>(utf16) / kLines;
        benchmark::DoNotOptimize(chat->count());
    }
    state.counters["bytes_per_line"] = perLine;
    state.counters["utf16_bytes_per_line"] = utf16PerLine;
}

}  // namespace

BENCHMARK(ChatMemory_lines)->Name("ChatMemory/lines")->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
