// A frame of the chat screen while lines arrive: one new line appended, the animation tick (a
// sixtieth of a second on the manual clock), layout and the paint of the whole window into an image
// at the phone's three pixels a point.
//   ChatFrame/10      a chat of 10 lines, which do not fill the list for its first frames;
//   ChatFrame/30      a chat that fills the list from the first frame;
//   ChatFrame/1000    and one of 1,000 lines;
//   ChatFrame/100000  a chat of 100,000 lines, which must cost what the short ones do.
#include <benchmark/benchmark.h>

#include <tarsio/chat/chat_controller.h>
#include <tarsio/chat/chat_data_source.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view_controller.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

using tarsio::ChatMessage;
using tarsio::platform::ManualClock;

// Numbers are written with a fixed number of digits, so that every line of both chats has the
// same length: a longer chat then paints and lays out exactly the same text.
std::shared_ptr<ChatMessage> line(int i) {
    return std::make_shared<ChatMessage>(
        QStringLiteral("Viewer %1").arg(i % 9000, 4, 10, QLatin1Char('0')),
        QStringLiteral("Is the café size true to fit? Line %1").arg(i, 6, 10, QLatin1Char('0')));
}

void ChatFrame(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    ManualClock clock;
    std::vector<std::shared_ptr<ChatMessage>> items;
    items.reserve(static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i) items.push_back(line(i));
    auto list = std::make_shared<tarsio::ChatDataSource>(std::move(items));

    tarsio::platform::Window window;
    auto* chat = new tarsio::ChatController(&window);
    chat->loadViewIfNeeded();
    chat->setDataSource(list);
    window.setRootViewController(chat);
    window.makeKeyAndVisible();
    clock.advance(1.0);

    const qreal scale = 3;
    QImage image(window.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    int next = lines;
    for (auto _ : state) {
        list->append(line(next++));
        clock.advance(1.0 / 60.0);
        window.layoutIfNeeded();
        image.fill(Qt::transparent);
        QPainter painter(&image);
        window.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

BENCHMARK(ChatFrame)
    ->Name("ChatFrame")
    ->Arg(10)
    ->Arg(30)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
