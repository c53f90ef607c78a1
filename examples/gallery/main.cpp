// Renders the gallery's pages to PNG files offscreen:
// TarsioGallery [--output DIR] [--page NAME] [--scale N] [--width POINTS]
//               [--content stock|multilingual].
#include "content.h"
#include "gallery.h"
#include "startup_scale.h"

#include <tarsio/platform/screen.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include <algorithm>

int main(int argc, char** argv) {
    // Sets the offscreen platform only when the variable is unset or empty, so a caller's choice
    // wins; it has to run before QApplication is constructed, because that is when Qt picks the
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Called with argc, argv and the phone scale before QApplication is constructed.
    tarsio::examples::applyStartupScale(argc, argv, tarsio::examples::kPhoneScale);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarsioGallery"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders UI pages to PNG files"));
    parser.addHelpOption();
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("Folder for the PNG files."),
                                    QStringLiteral("dir"), QStringLiteral("out/gallery"));
    const QCommandLineOption only(QStringLiteral("page"), QStringLiteral("Render this page only."),
                                  QStringLiteral("name"));
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the pages."));
    const QCommandLineOption scale(
        QStringLiteral("scale"),
        QStringLiteral("Device pixels a point (default 3, as on the phones)."),
        QStringLiteral("ratio"), QStringLiteral("3"));
    const QCommandLineOption width = tarsio::examples::phoneWidthOption();
    const QCommandLineOption content(
        QStringLiteral("content"),
        QStringLiteral("The texts a show's backend sends: stock (default) or multilingual (long "
                       "names and prices; Thai, Burmese, Chinese, Indonesian, Vietnamese, "
                       "Arabic and Hebrew texts; counts in the billions)."),
        QStringLiteral("kind"), QStringLiteral("stock"));
    parser.addOption(width);
    parser.addOption(content);
    parser.addOption(output);
    parser.addOption(only);
    parser.addOption(list);
    parser.addOption(scale);
    parser.process(app);
    // The scale is only checked here. A value parseScale rejects ends the run with exit code 1
    // before any page is touched.
    if (!tarsio::examples::parseScale(parser.value(scale))) {
        QTextStream(stderr) << "--scale takes a ratio above 0 and up to "
                            << tarsio::examples::kMaximumScale << ".\n";
        return 1;
    }

    const QString kind = parser.value(content);
    // The comparison is exact and case-sensitive, so "Stock" is refused; the content choice is set
    // once, before any page renders.
    if (kind != QLatin1String("stock") && kind != QLatin1String("multilingual")) {
        QTextStream(stderr) << "--content takes stock or multilingual.\n";
        return 1;
    }
    tarsio::gallery::setMultilingualContent(kind == QLatin1String("multilingual"));

    const auto phone = tarsio::examples::parsePhoneWidth(parser.value(width));
    // An empty result from parsePhoneWidth means the width was refused; the message gives the
    // accepted range of 240 to 1024 points.
    if (!phone) {
        QTextStream(stderr) << "--width takes a width in points from 240 to 1024.\n";
        return 1;
    }
    // The main screen takes this size before any page is rendered, so every page lays out at the
    // same width.
    tarsio::platform::Screen::main().setSize(*phone);

    auto& pages = tarsio::gallery::pages();
    // Sorts the shared page list in place by name, so --list and the rendered files both come out
    // in alphabetical order.
    std::sort(pages.begin(), pages.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    QTextStream out(stdout);
    // With --list nothing is rendered; the names are printed and the run ends with 0.
    if (parser.isSet(list)) {
        for (const auto& entry : pages) out << entry.name << "  " << entry.description << "\n";
        return 0;
    }
    const QString wanted = parser.value(only);
    int rendered = 0;
    int misfits = 0;
    for (const auto& entry : pages) {
        // An empty --page renders every page; otherwise only the exact name matches.
        if (!wanted.isEmpty() && entry.name != wanted) continue;
        tarsio::gallery::Page page(entry.name, parser.value(output));
        entry.render(page);
        for (const auto& path : page.written()) out << path << "\n";
        // Each misfit is reported and counted, but the page's files are still written and listed.
        for (const auto& misfit : page.misfits()) {
            QTextStream(stderr) << "Laid out for another width: " << misfit << "\n";
            ++misfits;
        }
        ++rendered;
    }
    // Reached when --page matched no page; the run then fails with 1.
    if (rendered == 0) {
        QTextStream(stderr) << "No page named \"" << wanted << "\"; --list shows them.\n";
        return 1;
    }
    // Any misfit makes the exit code 1, even though the pages rendered.
    return misfits == 0 ? 0 : 1;
}
