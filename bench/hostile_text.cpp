// Cost of a label given the worst a backend can send: a megabyte on one line, a long run of
// combining marks, a run of zero-width characters. Each iteration sets the text, measures it
// within a phone's width and draws it, as a screen does on every layout and frame; the label's
// length bound keeps this near the cost of an ordinary caption.
#include <benchmark/benchmark.h>

#include <tarsio/platform/label.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <vector>

using tarsio::platform::Label;

namespace {

QString hostileText(int64_t kind) {
    switch (kind) {
        case 0:
            return QStringLiteral("Win a voucher tonight");
        case 1:
            return QString(1 << 20, QLatin1Char('W'));
        case 2:
            return QStringLiteral("Z") + QString(1 << 17, QChar(0x0301));
        default:
            return QStringLiteral("a\u200B\u200D\uFEFF").repeated(1 << 16);
    }
}

void LayOutAndDraw(benchmark::State& state) {
    const QString text = hostileText(state.range(0));
    Label label;
    label.setNumberOfLines(0);
    label.resize(343, 120);
    QImage image(343, 120, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        label.setText(QString());
        label.setText(text);
        benchmark::DoNotOptimize(label.sizeThatFits(QSizeF(343, 0)));
        QPainter painter(&image);
        label.render(&painter);
    }
}
// 0: an ordinary caption, 1: a megabyte line, 2: combining run, 3: zero-width run.
BENCHMARK(LayOutAndDraw)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
