/*
 * Builds a small host bundle in a temporary folder, registers it as the main bundle, and checks
 * lookups of files, information keys, string tables and images against it and against the library
 * bundle held in Qt resources. Each test gets a fresh folder, and TearDown clears the main
 * registration so no test sees another's bundle. Lookups give nullopt or an invalid URL for names
 * that are missing or lie outside the bundle root. The strings parser and Image::circle are also
 * tested on their own.
 */
#include <gtest/gtest.h>

#include <tarsio/platform/bundle.h>
#include <tarsio/platform/strings_file.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using tarsio::platform::Bundle;
using tarsio::platform::Image;
using tarsio::platform::parseStrings;

namespace {

// Missing parent folders are created first, so nested paths such as en.lproj can be written.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Solid-colour PNGs let a test tell the 1x and 2x variants apart by colour.
void writePng(const QString& path, QSize size, QColor colour) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour);
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(img.save(path));
}

// A 20 x 10 drawing with its left 10 x 10 half red and its right half empty, so renders can be
// checked for colour on one side and transparency on the other.
const QByteArray kSquareSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">)"
    R"(<rect x="0" y="0" width="10" height="10" fill="#ff0000"/></svg>)";

// A host bundle on disk with the files a host ships.
class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString r = dir.path();
        writeFile(r + "/Info.json", R"({"CFBundleShortVersionString":"2.1","Count":3})");
        writeFile(r + "/correct.wav", "RIFF");
        // The English table mixes a block comment, a line comment, escaped quotes and a \n escape.
        writeFile(r + "/en.lproj/Localizable.strings",
                  "/* greeting */\n\"hello\" = \"Hello, \\\"%@\\\"\";\n// line\n\"bye\" = \"Bye\\n\";\n");
        writeFile(r + "/th.lproj/Localizable.strings", "\"hello\" = \"\\U0e2a\\U0e27\";");
        QDir().mkpath(r + "/Base.lproj");
        writeFile(r + "/images/square.svg", kSquareSvg);
        // Same drawing under a -template name; only the name differs, and it alone makes the image
        // a template.
        writeFile(r + "/images/mark-template.svg", kSquareSvg);
        writePng(r + "/dot.png", {4, 4}, Qt::red);
        writePng(r + "/dot@2x.png", {8, 8}, Qt::blue);
        // Registered only after every file exists.
        Bundle::registerMain(r);
    }
    void TearDown() override { Bundle::resetMain(); }

    QTemporaryDir dir;
};

TEST_F(BundleTest, FindsFilesByNameAndTypeAndNothingElse) {
    const Bundle host = Bundle::main();
    ASSERT_TRUE(host.isValid());
    EXPECT_EQ(host.path("correct", "wav"), dir.filePath("correct.wav"));
    EXPECT_EQ(host.path("correct.wav"), dir.filePath("correct.wav"));
    // The third argument confines the search to that subfolder, where the file is absent.
    EXPECT_EQ(host.path("correct", "wav", "en.lproj"), std::nullopt);
    EXPECT_EQ(host.path("en", "lproj"), dir.filePath("en.lproj"));  // folders too
    EXPECT_EQ(host.path("wrong", "wav"), std::nullopt);
    EXPECT_EQ(host.data("correct", "wav"), QByteArray("RIFF"));
    EXPECT_EQ(host.data("missing"), std::nullopt);
    EXPECT_EQ(host.url("correct", "wav"), QUrl::fromLocalFile(dir.filePath("correct.wav")));
    EXPECT_FALSE(host.url("wrong", "wav").isValid());

    // Names never lead outside the bundle.
    writeFile(QFileInfo(dir.path()).absolutePath() + "/outside.txt", "x");
    // The file sits beside the bundle folder; a ../ name, a .. subfolder and an absolute path all
    // fail to reach it.
    EXPECT_EQ(host.path("../outside", "txt"), std::nullopt);
    EXPECT_EQ(host.path("Info", "json", ".."), std::nullopt);
    EXPECT_EQ(host.path(dir.filePath("correct.wav")), std::nullopt);
}

TEST_F(BundleTest, HostAndLibraryBundlesAreApart) {
    const Bundle library = Bundle::library();
    // The library bundle lives in Qt resources, so its URLs use the qrc scheme.
    EXPECT_EQ(library.root(), ":/tarsio");
    EXPECT_TRUE(library.isValid());
    // The library's bundle carries its own information keys, the host's its own.
    EXPECT_EQ(library.infoValue("FEATURE_RESOURCE"), QJsonValue("Features"));
    EXPECT_TRUE(library.path("Features", "json").has_value());
    EXPECT_EQ(library.url("Info", "json"), QUrl("qrc:/tarsio/Info.json"));
    EXPECT_EQ(Bundle::main().infoValue("FEATURE_RESOURCE"), std::nullopt);
    EXPECT_EQ(library.path("correct", "wav"), std::nullopt);

    // After resetMain the main bundle is invalid and every lookup comes back empty.
    Bundle::resetMain();
    EXPECT_FALSE(Bundle::main().isValid());
    EXPECT_EQ(Bundle::main().path("correct", "wav"), std::nullopt);
    EXPECT_TRUE(Bundle::main().infoDictionary().isEmpty());
    EXPECT_FALSE(Bundle(dir.filePath("no-such-folder")).isValid());
}

TEST_F(BundleTest, InformationKeys) {
    const Bundle host = Bundle::main();
    EXPECT_EQ(host.infoValue("CFBundleShortVersionString"), QJsonValue("2.1"));
    EXPECT_EQ(host.infoValue("Count"), QJsonValue(3));
    EXPECT_EQ(host.infoValue("Absent"), std::nullopt);
    EXPECT_EQ(host.infoDictionary().size(), 2);

    QTemporaryDir broken;
    // JSON that parses but is not an object gives an empty dictionary.
    writeFile(broken.filePath("Info.json"), "[1, 2]");  // not an object
    EXPECT_TRUE(Bundle(broken.path()).infoDictionary().isEmpty());
}

TEST_F(BundleTest, LocalizationsAndStringTables) {
    const Bundle host = Bundle::main();
    // With no declared list, the localizations come from the .lproj folders, including the empty
    // Base.
    EXPECT_EQ(host.localizations(), (QStringList{"Base", "en", "th"}));
    const auto en = host.stringTable("en", "Localizable");
    ASSERT_TRUE(en.has_value());
    EXPECT_EQ(en->value("hello"), "Hello, \"%@\"");
    EXPECT_EQ(en->value("bye"), "Bye\n");
    EXPECT_EQ(host.stringTable("th", "Localizable")->value("hello"), QString::fromUtf8("สว"));
    // A missing language or table gives nullopt, as does a language reaching outside the bundle.
    EXPECT_EQ(host.stringTable("fr", "Localizable"), std::nullopt);
    EXPECT_EQ(host.stringTable("en", "Other"), std::nullopt);
    EXPECT_EQ(host.stringTablePath("../en", "Localizable"), std::nullopt);

    // A declared list wins over the folders, in its own order.
    QTemporaryDir declared;
    writeFile(declared.filePath("Info.json"), R"({"CFBundleLocalizations":["th","en"]})");
    EXPECT_EQ(Bundle(declared.path()).localizations(), (QStringList{"th", "en"}));
}

TEST(StringTableParser, AcceptsTheFormatAndRejectsBrokenText) {
    const auto ok = parseStrings(R"(
        /* multi
           line */ "a" = "1";  "b"="two words" ;
        bare_key = "3";
        "only";
    )");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->value("a"), "1");
    EXPECT_EQ(ok->value("b"), "two words");
    EXPECT_EQ(ok->value("bare_key"), "3");
    // A key given alone maps to itself, and empty text parses to an empty table.
    EXPECT_EQ(ok->value("only"), "only");
    EXPECT_TRUE(parseStrings("")->isEmpty());
    // A missing semicolon, an unterminated string, a missing =, an unclosed comment and a missing
    // value each fail.
    for (const char* bad : {R"("a" = "1")", R"("a" = "1)", R"("a" "1";)", "/* open", R"("a" = ;)"}) {
        EXPECT_FALSE(parseStrings(QString::fromUtf8(bad)).has_value()) << bad;
    }
}

TEST_F(BundleTest, ImagesBySizeScaleAndTint) {
    const Bundle host = Bundle::main();
    const Image square = host.image("square");
    ASSERT_FALSE(square.isNull());
    EXPECT_EQ(square.size(), QSizeF(20, 10));
    EXPECT_FALSE(square.isTemplate());
    EXPECT_TRUE(host.image("nothing").isNull());

    // Vectors are drawn at the device ratio asked for.
    const QPixmap sharp = square.pixmap({}, 3.0);
    // At ratio 3 the 20 x 10 image becomes 60 x 30 pixels; (5,5) lies in the red half and (45,5)
    // in the empty half.
    EXPECT_EQ(sharp.size(), QSize(60, 30));
    EXPECT_EQ(sharp.devicePixelRatio(), 3.0);
    const QImage drawn = square.render({}, 3.0);
    EXPECT_EQ(drawn.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(45, 5).alpha(), 0);

    // A bitmap picks the variant matching the ratio; its size in points is the 1x size.
    const Image dot = host.image("dot");
    EXPECT_EQ(dot.size(), QSizeF(4, 4));
    EXPECT_EQ(dot.render({}, 1.0).pixelColor(1, 1), QColor(Qt::red));
    // At ratio 2 the blue @2x file is used in place of the red 1x one.
    EXPECT_EQ(dot.render({}, 2.0).pixelColor(1, 1), QColor(Qt::blue));

    // Templates keep the shape and take the tint (black untinted).
    const Image mark = host.image("mark-template");
    EXPECT_TRUE(mark.isTemplate());
    // Untinted, a template draws its shape in black; tinted, it keeps its transparent half.
    EXPECT_EQ(mark.render().pixelColor(5, 5), QColor(Qt::black));
    const Image green = mark.withTint(Qt::green);
    EXPECT_EQ(green.render().pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(green.render().pixelColor(15, 5).alpha(), 0);
    EXPECT_EQ(square.withTint(Qt::green).render().pixelColor(5, 5), QColor(Qt::green));
    // A tint makes two images unequal, while loading the same name twice gives equal images.
    EXPECT_FALSE(green == mark);
    EXPECT_TRUE(host.image("square") == square);
}

TEST(ImageCircle, IsARoundDotOfTheGivenColour) {
    const Image dot = Image::circle(10, QColor("#FF3B6B"));
    EXPECT_EQ(dot.size(), QSizeF(10, 10));
    // A diameter of 10 points renders at ratio 2 as 20 x 20, with the centre pixel in the colour.
    const QImage px = dot.render({}, 2.0);
    EXPECT_EQ(px.size(), QSize(20, 20));
    EXPECT_EQ(px.pixelColor(10, 10), QColor("#FF3B6B"));
    EXPECT_EQ(px.pixelColor(0, 0).alpha(), 0);  // the corner is outside the circle
    // Zero diameter gives a null image, and a default Image has a null pixmap.
    EXPECT_TRUE(Image::circle(0, Qt::red).isNull());
    EXPECT_TRUE(Image().pixmap().isNull());
}

}  // namespace
