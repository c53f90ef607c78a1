// Text laid out in lines as tall as the fonts that set them, and the check that finds a text cut
// through anywhere on a screen.
#include <gtest/gtest.h>

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/text_lines.h>
#include <tarsio/platform/view.h>

#include <QLabel>
#include <QRawFont>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

using namespace tarsio::platform;

namespace {

const QChar kEllipsis(0x2026);

// Real content: a Burmese pinned message, a Thai product name and a long Latin one.
const QString kBurmese = QString::fromUtf8(
    "ယနေ့ည ရှိုးတွင် အထူးလက်ဆောင်များ ရယူနိုင်ပါသည်။ မေးခွန်းများကို ဖြေဆိုပြီး ဘောက်ချာ ရယူပါ။");
const QString kThai =
    QString::fromUtf8("รองเท้าผ้าใบวิ่งเทรล น้ำหนักเบา พื้นยางกันลื่น สำหรับทุกสภาพถนน ใส่สบายตลอดวัน");
const QString kLatin = QStringLiteral(
    "Ultralight Trail Runner Pro with Carbon Plate, Recycled Knit Upper and Reflective Heel Tab");
const QString kChinese = QString::fromUtf8("直播期间全场跑鞋八五折，前一百名下单再送运动袜一双。");

// Where ICU lets a line of `text` end (UAX #14, with its dictionaries for Thai and Burmese).
std::set<qsizetype> lineBreakOpportunities(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString source(reinterpret_cast<const UChar*>(text.utf16()),
                                    int32_t(text.size()));
    breaks->setText(source);
    std::set<qsizetype> found;
    for (int32_t at = breaks->next(); at != icu::BreakIterator::DONE; at = breaks->next()) {
        found.insert(at);
    }
    return found;
}

// Where a line's letters and marks are inked, in the box.
QRectF ink(const TextLine& line) {
    QRectF area;
    for (const QGlyphRun& run : line.glyphs) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            area |= run.rawFont().boundingRect(glyphs[i]).translated(positions[i]);
        }
    }
    return area;
}

}  // namespace

// Burmese and Thai are set in fallback fonts whose marks reach far above and below the Latin
// face: each line takes the room its own fonts need, so no line's marks run into the next one's,
// in a label as in the lines it measures.
TEST(TextLines, NoLinesMarksRunIntoTheNextLine) {
    for (const QString& text : {kBurmese, kThai, kLatin}) {
        SCOPED_TRACE(text.toStdString());
        Label label(text);
        label.setFont(Fonts::systemFont(15));
        label.setNumberOfLines(0);
        const QSizeF needed = label.sizeThatFits(QSizeF(160, 0));
        label.setFrame(QRectF(QPointF(0, 0), needed));
        const TextLines lines = label.shownLines();
        ASSERT_GE(lines.lines.size(), 3u);
        EXPECT_FALSE(lines.cut);
        for (std::size_t i = 1; i < lines.lines.size(); ++i) {
            EXPECT_LE(ink(lines.lines[i - 1]).bottom(), ink(lines.lines[i]).top() + 0.5) << i;
            EXPECT_GE(lines.lines[i].rect.top(), lines.lines[i - 1].rect.bottom() - 1e-6);
        }
        EXPECT_GE(needed.height(), ink(lines.lines.back()).bottom());
    }
}

// A line breaks only where a line may: between words (Thai and Burmese words found by ICU's
// dictionaries, so never inside a syllable), between Chinese characters, after a space; and as
// late as it can. Only a word wider than the line alone is broken, between letters with their
// marks. No line starts with a combining mark or a dependent sign (Burmese asat, vowel signs,
// medials).
TEST(TextLines, LinesBreakOnlyWhereALineMayAndAsLateAsTheyCan) {
    const QFont font = Fonts::systemFont(15);
    const auto advance = [&](const QString& text) {
        return layOutText(text, font, QSizeF(), 0, Qt::AlignLeft).lines.front().rect.width();
    };
    const QString burmesePromo = QString::fromUtf8(
        "တိုက်ရိုက်ထုတ်လွှင့်နေစဉ် ပြေးဖိနပ်အားလုံး ၁၅ ရာခိုင်နှုန်း လျှော့စျေး");
    for (const QString& text : {kBurmese, burmesePromo, kThai, kChinese, kLatin}) {
        const std::set<qsizetype> opportunities = lineBreakOpportunities(text);
        for (const double width : {45.0, 80.0, 120.0, 170.0, 250.0}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(text).arg(width).toStdString());
            const TextLines lines = layOutText(text, font, QSizeF(width, 0), 0, Qt::AlignLeft);
            ASSERT_FALSE(lines.cut);
            std::vector<qsizetype> starts;
            qsizetype at = 0;
            for (const TextLine& line : lines.lines) {
                while (at < text.size() && text.at(at).isSpace()) ++at;
                ASSERT_EQ(text.mid(at, line.text.size()), line.text) << "lines leave text out";
                starts.push_back(at);
                at += line.text.size();
                EXPECT_LE(line.rect.width(), width + 0.5) << line.text.toStdString();
            }
            EXPECT_EQ(text.mid(at).trimmed(), QString());
            starts.push_back(text.size());
            for (std::size_t i = 1; i + 1 < starts.size(); ++i) {
                const QString line = lines.lines[i].text;
                const auto category = QChar::category(line.at(0).unicode());
                EXPECT_NE(category, QChar::Mark_NonSpacing) << line.toStdString();
                EXPECT_NE(category, QChar::Mark_SpacingCombining) << line.toStdString();
                // Before a break inside a word stands a word wider than a line alone.
                const auto inside = opportunities.upper_bound(starts[i - 1]);
                const bool wordWiderThanALine = *inside > starts[i];
                if (!wordWiderThanALine) {
                    EXPECT_TRUE(opportunities.contains(starts[i])) << line.toStdString();
                } else {
                    EXPECT_GT(advance(text.mid(starts[i - 1], *inside - starts[i - 1])), width);
                }
                // The next line's first word would not have fitted on this one.
                const qsizetype nextWordEnd = *opportunities.upper_bound(starts[i]);
                if (!wordWiderThanALine) {
                    EXPECT_GT(advance(text.mid(starts[i - 1], nextWordEnd - starts[i - 1]).trimmed()),
                              width - 0.5)
                        << line.toStdString();
                }
            }
        }
    }
}

// A box too short for the text holds the lines that fit whole, the last ending in an ellipsis,
// whatever the script; at most the number of lines asked for.
TEST(TextLines, ABoxTooShortEndsOnItsLastWholeLineWithAnEllipsis) {
    const QFont font = Fonts::systemFont(15);
    for (const QString& text : {kBurmese, kThai, kLatin}) {
        SCOPED_TRACE(text.toStdString());
        for (const double height : {30.0, 50.0, 70.0}) {
            const TextLines lines = layOutText(text, font, QSizeF(150, height), 0, Qt::AlignLeft);
            ASSERT_FALSE(lines.lines.empty());
            EXPECT_TRUE(lines.cut) << height;
            EXPECT_LE(lines.lines.back().rect.bottom(), height + 0.5) << height;
            EXPECT_TRUE(lines.lines.back().text.endsWith(kEllipsis)) << height;
            EXPECT_LE(lines.lines.back().rect.width(), 150.5) << height;
        }
        const TextLines two = layOutText(text, font, QSizeF(150, 0), 2, Qt::AlignLeft);
        EXPECT_EQ(two.lines.size(), 2u);
        EXPECT_TRUE(two.lines.back().text.endsWith(kEllipsis));
        // Wherever the cut falls, the ellipsis follows a letter, never a space.
        for (double width = 40; width < 400; width += 3) {
            const QString last =
                layOutText(text, font, QSizeF(width, 0), 1, Qt::AlignLeft).lines.back().text;
            ASSERT_TRUE(last.endsWith(kEllipsis)) << width;
            EXPECT_FALSE(last.size() > 1 && last.at(last.size() - 2).isSpace())
                << width << " " << last.toStdString();
        }
    }
}

// Every line is drawn within its box, whatever sets it: Burmese and Thai in a heavier fallback
// face than the Medium text around them (whose line Qt measures a dozen points wider than drawn),
// a Vietnamese "y" or a Thai vowel whose ink reaches past the last advance, a line ending in an
// ellipsis. The line's rectangle holds its ink at its end, and it stands within the width (as
// whole as the check of cut texts takes a line: to half a point), at every width.
TEST(TextLines, EveryLineIsDrawnWithinItsBox) {
    const QString texts[] = {
        QString::fromUtf8("ကြည့်နေပါတယ်! မေးခွန်းများကို ဖြေဆိုပြီး ဘောက်ချာ ရယူပါ။ ကြည့်နေပါတယ်!"),
        kBurmese + QString::fromUtf8(" ကြည့်နေပါတယ်!"),
        QString::fromUtf8("ตอบควิซให้ถูกเพื่อลุ้นรับบัตรกำนัล! Jawab kuis untuk memenangkan voucher! "
                          "ဘောက်ချာ ရယူရန် မေးခွန်းကို ဖြေပါ။"),
        QString::fromUtf8("Giày chạy địa hình siêu nhẹ Giày ใส่สบายตลอดวัน ใส่ đế carbon Giày"),
    };
    for (const QFont& font : {Fonts::font(QStringLiteral("Circular-Medium"), 13),
                              Fonts::font(QStringLiteral("Circular-Regular"), 14)}) {
        for (const QString& text : texts) {
            for (const int maxLines : {0, 3}) {
                for (double width = 150; width <= 320; width += 1) {
                    SCOPED_TRACE(QStringLiteral("%1 at %2 in %3, %4 lines")
                                     .arg(text)
                                     .arg(width)
                                     .arg(font.toString())
                                     .arg(maxLines)
                                     .toStdString());
                    const TextLines lines =
                        layOutText(text, font, QSizeF(width, 0), maxLines, Qt::AlignLeft);
                    for (const TextLine& line : lines.lines) {
                        ASSERT_GE(line.rect.left(), 0) << line.text.toStdString();
                        ASSERT_LE(line.rect.right(), width + 0.5) << line.text.toStdString();
                        ASSERT_LE(ink(line).right(), line.rect.right() + 1.0 / 64)
                            << line.text.toStdString();
                    }
                }
            }
        }
    }
    // A text cut after its last paragraph asked for ends that line with the ellipsis.
    const TextLines cut = layOutText(QStringLiteral("First line\nSecond\nThird"),
                                     Fonts::systemFont(15), QSizeF(300, 0), 2, Qt::AlignLeft);
    ASSERT_EQ(cut.lines.size(), 2u);
    EXPECT_EQ(cut.lines.back().text, QStringLiteral("Second") + kEllipsis);
}

// A right-to-left paragraph reads from the right: aligned left (its start) it stands at the right
// edge, its ellipsis is at its end on the left, and a colon after a Hebrew name stands at the
// name's end, on its left; a left-to-right one stays as it was.
TEST(TextLines, ARightToLeftParagraphStartsAtTheRightAndEndsOnTheLeft) {
    const QFont font = Fonts::systemFont(15);
    const QString arabic = QString::fromUtf8(
        "مرحبا بالجميع في البث المباشر اليوم، لدينا عروض خاصة على الأحذية الرياضية");
    constexpr double kWidth = 200;
    // Where the glyph of `c` stands on the line, as drawn.
    const auto glyphX = [](const TextLine& line, QChar c) -> std::optional<double> {
        for (const QGlyphRun& run : line.glyphs) {
            const QList<quint32> wanted = run.rawFont().glyphIndexesForString(QString(c));
            const QList<quint32> glyphs = run.glyphIndexes();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                if (!wanted.isEmpty() && glyphs[i] == wanted.front() && wanted.front() != 0)
                    return run.positions()[i].x();
            }
        }
        return std::nullopt;
    };
    const TextLines wrapped = layOutText(arabic, font, QSizeF(kWidth, 0), 0, Qt::AlignLeft);
    ASSERT_GE(wrapped.lines.size(), 2u);
    for (const TextLine& line : wrapped.lines) {
        SCOPED_TRACE(line.text.toStdString());
        EXPECT_NEAR(line.rect.right(), kWidth, 0.5);
        EXPECT_NEAR(ink(line).right(), kWidth, 3);
    }
    const TextLines cut = layOutText(arabic, font, QSizeF(kWidth, 0), 1, Qt::AlignLeft);
    ASSERT_TRUE(cut.cut);
    const TextLine& last = cut.lines.back();
    ASSERT_TRUE(last.text.endsWith(kEllipsis));
    const std::optional<double> ellipsis = glyphX(last, kEllipsis);
    ASSERT_TRUE(ellipsis);
    EXPECT_LT(*ellipsis, ink(last).center().x());  // on the left, where the reader ends

    const TextLines name =
        layOutText(QString::fromUtf8("שרה כהן:"), font, QSizeF(), 0, Qt::AlignLeft);
    ASSERT_EQ(name.lines.size(), 1u);
    const std::optional<double> colon = glyphX(name.lines.front(), QLatin1Char(':'));
    ASSERT_TRUE(colon);
    EXPECT_LT(*colon, ink(name.lines.front()).center().x());
    // Left to right, the colon ends the name on its right and the line starts at the left.
    const TextLines latin =
        layOutText(QStringLiteral("Ploy:"), font, QSizeF(kWidth, 0), 0, Qt::AlignLeft);
    EXPECT_NEAR(latin.lines.front().rect.left(), 0, 0.5);
    EXPECT_GT(*glyphX(latin.lines.front(), QLatin1Char(':')),
              ink(latin.lines.front()).center().x());
}

// Thai and Burmese families here have a regular and a bold face only: a Medium or SemiBold text
// sets its Thai and Burmese in bold, the nearest heavier face, next to the Latin's own weight; a
// regular one in regular.
TEST(TextLines, FallbackScriptsTakeTheNearestHeavierFaceOfTheWeightAskedFor) {
    const auto faces = [](const QString& text, QFont::Weight weight) {
        QStringList styles;
        const QFont font = Fonts::systemFont(16, weight);
        for (const TextLine& line : layOutText(text, font, QSizeF(), 0, Qt::AlignLeft).lines) {
            for (const QGlyphRun& run : line.glyphs) {
                if (run.rawFont().familyName() != font.family()) styles << run.rawFont().styleName();
            }
        }
        return styles;
    };
    for (const QString& text : {QString::fromUtf8("ผ้าใบ Trail"), QString::fromUtf8("ဖိနပ် Trail")}) {
        SCOPED_TRACE(text.toStdString());
        for (const QFont::Weight weight : {QFont::Medium, QFont::DemiBold, QFont::Bold}) {
            const QStringList styles = faces(text, weight);
            ASSERT_FALSE(styles.isEmpty());
            for (const QString& style : styles) EXPECT_TRUE(style.contains("Bold")) << weight;
        }
        for (const QString& style : faces(text, QFont::Normal)) EXPECT_FALSE(style.contains("Bold"));
    }
}

// A QLabel that lays its text out as Label does: at its size hint a Medium Thai or Burmese text
// shows whole on one line, its Thai and Burmese in the bold face (a QLabel's own drawing sets
// them regular, and measures them so, narrower than bold draws them); narrower, or with fewer
// lines than the text takes, it ends in an ellipsis; its margins stay clear.
TEST(TextLabel, SetsItsTextAsLabelDoesWithinItsMargins) {
    const QFont medium = Fonts::systemFont(15, QFont::Medium);
    for (const QString& text :
         {QString::fromUtf8("ผ้าใบวิ่งเทรล Trail"), QString::fromUtf8("ဘောက်ချာ ရယူပါ Trail")}) {
        SCOPED_TRACE(text.toStdString());
        View root(QRectF(0, 0, 390, 200));
        auto* label = new TextLabel(text, &root);
        label->setFont(medium);
        label->setMargin(5);
        label->resize(label->sizeHint());
        const TextLines whole = label->shownLines();
        ASSERT_EQ(whole.lines.size(), 1u);
        EXPECT_EQ(whole.lines[0].text, text);
        EXPECT_TRUE(QRectF(5, 5, label->width() - 10, label->height() - 10)
                        .adjusted(-0.5, -0.5, 0.5, 0.5)
                        .contains(whole.lines[0].rect));
        QStringList fallbackStyles;
        for (const QGlyphRun& run : whole.lines[0].glyphs) {
            if (run.rawFont().familyName() != medium.family()) {
                fallbackStyles << run.rawFont().styleName();
            }
        }
        ASSERT_FALSE(fallbackStyles.isEmpty());
        for (const QString& style : fallbackStyles)
            EXPECT_TRUE(style.contains("Bold")) << style.toStdString();
        EXPECT_TRUE(cutTexts(root).empty());

        label->resize(label->width() / 2, label->height());
        ASSERT_EQ(label->shownLines().lines.size(), 1u);
        EXPECT_TRUE(label->shownLines().lines[0].text.endsWith(kEllipsis));
        EXPECT_TRUE(cutTexts(root).empty());
    }
    TextLabel wrapped(kLatin);
    wrapped.setWordWrap(true);
    wrapped.setMaximumLines(2);
    wrapped.resize(160, 400);
    const TextLines lines = wrapped.shownLines();
    ASSERT_EQ(lines.lines.size(), 2u);
    EXPECT_TRUE(lines.lines[1].text.endsWith(kEllipsis));
    EXPECT_EQ(wrapped.heightForWidth(160), int(std::ceil(lines.size().height())));
}

// The check reads every text on a screen as drawn: cut across or along by its box or a view
// around it (a rounded clip's corners too), or stopping before its end without an ellipsis, is a
// fault; a whole text, an elided one and a list's row cut by the list's edge are not.
TEST(CutTexts, FindsEveryTextCutThroughAndNothingElse) {
    struct Case {
        const char* name;
        std::function<void(View&)> build;
        bool cut;
    };
    const QFont font = Fonts::systemFont(15);
    const auto qlabel = [font](View& root, const QString& text, const QRect& frame, bool wrap) {
        auto* label = new QLabel(text, &root);
        label->setFont(font);
        label->setWordWrap(wrap);
        label->setGeometry(frame);
        return label;
    };
    const std::vector<Case> cases = {
        {"a whole line", [&](View& r) { qlabel(r, QStringLiteral("Live now"), {10, 10, 200, 24}, false); }, false},
        {"a line wider than its label", [&](View& r) { qlabel(r, kLatin, {10, 10, 200, 24}, false); }, true},
        {"a Thai line in a Latin line's height",
         [&](View& r) { qlabel(r, QString::fromUtf8("ผ้าใบ"), {10, 10, 200, 19}, false); }, true},
        {"wrapped lines cut at the bottom", [&](View& r) { qlabel(r, kLatin, {10, 10, 200, 50}, true); }, true},
        {"whole lines, the rest not shown and no ellipsis",
         [&](View& r) { qlabel(r, kLatin, {10, 10, 200, 41}, true)->setAlignment(Qt::AlignTop); }, true},
        {"an elided line", [&](View& r) {
             qlabel(r, QFontMetricsF(font).elidedText(kLatin, Qt::ElideRight, 200), {10, 10, 200, 24}, false);
         }, false},
        {"a label that wraps and elides", [&](View& r) {
             auto* label = new Label(kThai, &r);
             label->setFont(font);
             label->setNumberOfLines(0);
             label->setFrame(QRectF(10, 10, 200, 60));
         }, false},
        {"a label cut by the view around it", [&](View& r) {
             auto* box = new View(QRectF(10, 10, 200, 30), &r);
             auto* label = new Label(QStringLiteral("Live now"), box);
             label->setFrame(QRectF(0, 15, 200, 24));
         }, true},
        {"a line in a pill's rounded end", [&](View& r) {
             auto* pill = new View(QRectF(10, 10, 120, 30), &r);
             pill->setCornerRadius(15);
             pill->setClipsToBounds(true);
             auto* label = new Label(QStringLiteral("Kamu melewatkan pertanyaan ini"), pill);
             label->setFont(font);
             label->setTextAlignment(Qt::AlignHCenter);
             label->setFrame(QRectF(0, 0, 120, 30));
         }, true},
        {"a hidden label", [&](View& r) { qlabel(r, kLatin, {10, 10, 200, 24}, false)->hide(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View root(QRectF(0, 0, 320, 200));
        c.build(root);
        const std::vector<CutText> faults = cutTexts(root);
        EXPECT_EQ(!faults.empty(), c.cut) << (faults.empty() ? std::string() : faults.front().fault.toStdString());
    }
}

// A list cuts its rows at its edges as it scrolls: that is no fault, but a row that cuts its own
// text (a label of three lines, taller than the row) is.
TEST(CutTexts, AListsEdgeIsNoFaultButARowsIsOne) {
    struct Rows : TableViewDataSource {
        double labelHeight = 20;
        int numberOfRows(TableView&) override { return 10; }
        TableViewCell* cellForRow(TableView& table, int) override {
            auto* cell = table.dequeueReusableCell(QStringLiteral("row"));
            auto* label = cell->findChild<Label*>();
            label->setFrame(QRectF(8, (44 - labelHeight) / 2, 120, labelHeight));
            return cell;
        }
    };
    for (const double labelHeight : {24.0, 90.0}) {
        ManualClock clock;
        View root(QRectF(0, 0, 320, 400));
        auto* table = new TableView(&root);
        table->setFrame(QRectF(0, 50, 320, 100));  // its last row in sight is cut by its edge
        table->registerCell(QStringLiteral("row"), [](const QString& id) {
            auto* cell = new TableViewCell(id);
            auto* label = new Label(QStringLiteral("Trail socks, three pairs in navy and grey"), cell);
            label->setNumberOfLines(0);
            return cell;
        });
        Rows rows;
        rows.labelHeight = labelHeight;
        table->setRowHeight(44);
        table->setDataSource(&rows);
        table->reloadData();
        table->setContentOffset(QPointF(0, 10));
        clock.flush();
        ASSERT_FALSE(table->visibleCells().isEmpty());
        EXPECT_EQ(cutTexts(root).empty(), labelHeight < 44) << labelHeight;
    }
}
