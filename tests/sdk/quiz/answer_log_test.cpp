/*
 * Tests `AnswerLog`'s keyed archiving through `archivedData` and `unarchivedObject`, along with
 * the raw values and names of the answer enumerations. `roundTrip` writes and reads a record back,
 * while `fromArchive` builds an archive from any key and value map, so tests can feed it values a
 * record would never write. The hostile-input test writes raw `QDataStream` bytes after a real
 * archive's header, to check that damaged or oversized data is refused with no record. A companion
 * test checks that arbitrary `QVariant` kinds stored beside the record's keys come back with the
 * same type.
 */
#include <tarsio/quiz/answer_log.h>

#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace tarsio {
namespace {

// `EXPECT_TRUE` flags a failed read, and the default fallback lets the equality check still run
// and report the difference.
AnswerLog roundTrip(const AnswerLog& log) {
    const auto read = unarchivedObject<AnswerLog>(archivedData(log));
    EXPECT_TRUE(read);
    return read.value_or(AnswerLog());
}

// The fallback record with choice "unread" makes a failed read show up as a mismatch, rather than
// passing where a missed record is expected.
AnswerLog fromArchive(const QVariantMap& values) {
    KeyedArchiver coder;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        coder.encodeObject(it.value(), it.key());
    return unarchivedObject<AnswerLog>(coder.encodedData())
        .value_or(AnswerLog(QStringLiteral("unread"), {}, {}));
}

// Most malformed archives are expected to read as this record: no choice, missed, no helpers.
const AnswerLog missed(std::nullopt, AnswerResult::missed, {});

TEST(AnswerLog, ReadsBackWhatItWrote) {
    const AnswerLog full(QStringLiteral("choice-9"), AnswerResult::incorrect,
                         {AnswerHelper::wrongKiller, AnswerHelper::extraLife});
    EXPECT_EQ(roundTrip(full), full);
    // A record written without a result reads back as missed.
    EXPECT_EQ(roundTrip(AnswerLog(QStringLiteral("choice-9"), std::nullopt, {})),
              AnswerLog(QStringLiteral("choice-9"), AnswerResult::missed, {}));
    // A default-constructed record also reads back as missed.
    EXPECT_EQ(roundTrip(AnswerLog()), missed);
}

TEST(AnswerLog, ArchivesWrittenElsewhereReadWithoutFailing) {
    struct Case {
        const char* name;
        QVariantMap archive;
        AnswerLog expected;
    };
    // Without a result that is an integer, the record reads as missed.
    const Case cases[] = {
        {"empty", {}, missed},
        {"unknown helpers dropped",
         {{QStringLiteral("helper"), QVariantList{0, 5, 1}}},
         AnswerLog(std::nullopt, AnswerResult::missed,
                   {AnswerHelper::extraLife, AnswerHelper::wrongKiller})},
        {"helper list with a text",
         {{QStringLiteral("helper"), QVariantList{0, QStringLiteral("1")}}},
         missed},
        {"unknown result", {{QStringLiteral("result"), 7}}, AnswerLog()},
        {"result as text", {{QStringLiteral("result"), QStringLiteral("1")}}, missed},
        {"result as 64-bit integer",
         {{QStringLiteral("result"), qlonglong(1)}},
         AnswerLog(std::nullopt, AnswerResult::correct, {})},
        {"choice id not a text", {{QStringLiteral("choiceID"), 42}}, missed},
    };
    // Each case's name is streamed into the failure message, so a failure shows which case broke.
    for (const Case& c : cases) EXPECT_EQ(fromArchive(c.archive), c.expected) << c.name;
}

TEST(AnswerLog, BytesThatAreNoArchiveGiveNoRecord) {
    EXPECT_FALSE(unarchivedObject<AnswerLog>(QByteArray()));
    EXPECT_FALSE(unarchivedObject<AnswerLog>(QByteArray("not an archive at all")));
    // A valid archive with its last three bytes cut must fail as a whole, rather than give a
    // partial record.
    QByteArray cut = archivedData(AnswerLog(QStringLiteral("c"), AnswerResult::correct, {}));
    cut.chop(3);
    EXPECT_FALSE(unarchivedObject<AnswerLog>(cut));
}

// Every kind an archive is for reads back as it was written, beside the record's own keys.
TEST(AnswerLog, ArchivesHoldEveryPlainKind) {
    // These cover a bool, a 16-bit signed value, an unsigned 64-bit value with its top bit set, a
    // double, bytes containing a zero byte, a string list holding a null string, and a nested map
    // whose list contains an invalid `QVariant`.
    const QVariantMap others{
        {QStringLiteral("flag"), true},
        {QStringLiteral("short"), QVariant::fromValue(qint16(-7))},
        {QStringLiteral("unsigned"), QVariant::fromValue(quint64(1) << 63)},
        {QStringLiteral("number"), 2.5},
        {QStringLiteral("bytes"), QByteArray("\0\1\2", 3)},
        {QStringLiteral("texts"), QStringList{QStringLiteral("a"), QString()}},
        {QStringLiteral("nested"),
         QVariantMap{{QStringLiteral("list"), QVariantList{1, QVariant(), QStringLiteral("x")}}}},
    };
    const AnswerLog log(QStringLiteral("c-1"), AnswerResult::correct, {AnswerHelper::extraLife});
    KeyedArchiver coder;
    // The record's own keys go into the same coder first, and the extra keys are added after them.
    log.encode(coder);
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        coder.encodeObject(it.value(), it.key());
    const auto read = KeyedUnarchiver::fromData(coder.encodedData());
    ASSERT_TRUE(read);
    // Building an `AnswerLog` from an unarchiver holding extra keys ignores those keys and still
    // gives the original record.
    EXPECT_EQ(AnswerLog(*read), log);
    for (auto it = others.cbegin(); it != others.cend(); ++it) {
        const auto value = read->decodeObject(it.key());
        ASSERT_TRUE(value) << it.key().toStdString();
        // `QVariant` equality compares numbers across types, so the type is checked as well; a
        // value that came back as, say, a wider integer would otherwise pass.
        EXPECT_EQ(value->typeId(), it.value().typeId()) << it.key().toStdString();
        EXPECT_EQ(*value, it.value()) << it.key().toStdString();
    }
}

// A file handed back may be anything. Bytes that name a list of four billion elements, hold a
// type the archive is not for (which Qt would decode, an image) or nest lists past any use give
// no record, at once, and take no memory they name.
TEST(AnswerLog, HostileArchivesGiveNoRecord) {
    const QByteArray header = archivedData(AnswerLog()).left(8);  // magic and version
    // Writes the header, then `quint32` 1 and the key "helper", then lets each case write the
    // bytes that follow; the stream version is fixed so the byte layout does not depend on Qt's
    // default.
    const auto archive = [&](const std::function<void(QDataStream&)>& helperValue) {
        QByteArray data = header;
        QDataStream out(&data, QIODevice::Append);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(1) << QStringLiteral("helper");
        helperValue(out);
        return data;
    };
    // Writes a `QVariant`'s stream prefix, a type id followed by a null flag of 0, so the next
    // bytes are read as that type's payload.
    const auto variantHeader = [](QDataStream& out, QMetaType::Type type) {
        out << quint32(type) << qint8(0);
    };
    const struct {
        const char* name;
        std::function<void(QDataStream&)> value;
    } cases[] = {
        {"list of four billion",
         [&](QDataStream& out) {
             variantHeader(out, QMetaType::QVariantList);
             // The list claims 0xFFFFFFFF elements but holds just one `int`, so a reader that
             // trusts the count before reading would try to reserve that much.
             out << quint32(0xFFFFFFFF) << quint32(QMetaType::Int) << qint8(0) << qint32(1);
         }},
        {"text list of four billion",
         [&](QDataStream& out) {
             variantHeader(out, QMetaType::QStringList);
             out << quint32(0xFFFFFFFF) << QStringLiteral("a");
         }},
        {"an image",
         [&](QDataStream& out) {
             variantHeader(out, QMetaType::QImage);
             out << qint32(0);
         }},
        {"a type named by the file",
         [&](QDataStream& out) {
             variantHeader(out, QMetaType::User);
             // A user type carries its type name in the stream, so the file itself picks what gets
             // decoded.
             out << QByteArray("QList<int>") << quint32(0xFFFFFFFF);
         }},
        {"lists nested 100 000 deep",
         [&](QDataStream& out) {
             // 100 000 single-element lists wrap one `int`; the read must refuse this depth rather
             // than recurse through it.
             for (int i = 0; i < 100'000; ++i) {
                 variantHeader(out, QMetaType::QVariantList);
                 out << quint32(1);
             }
             variantHeader(out, QMetaType::Int);
             out << qint32(1);
         }},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(unarchivedObject<AnswerLog>(archive(c.value))) << c.name;
    // Nesting that an archive can hold still reads.
    QVariant nested = QVariantList{0};
    // The starting list plus 30 wraps gives 31 nested lists, which must still read; the unknown
    // "deep" key is ignored and the record reads as missed.
    for (int i = 0; i < 30; ++i) nested = QVariantList{nested};
    EXPECT_EQ(fromArchive({{QStringLiteral("choiceID"), QStringLiteral("c")},
                           {QStringLiteral("deep"), nested}}),
              AnswerLog(QStringLiteral("c"), AnswerResult::missed, {}));
}

TEST(AnswerEnumerations, RawValuesAndNames) {
    // Choices end at raw value 2 (C), so 3 gives none; helper raw value 2 and result raw value -1
    // also give none.
    EXPECT_EQ(answerChoiceFromRawValue(2), AnswerChoice::C);
    EXPECT_FALSE(answerChoiceFromRawValue(3));
    EXPECT_FALSE(answerHelperFromRawValue(2));
    EXPECT_FALSE(answerResultFromRawValue(-1));
    // Names are upper case, with underscores between words.
    EXPECT_EQ(name(AnswerChoice::B), QStringLiteral("B"));
    EXPECT_EQ(name(AnswerResult::missed), QStringLiteral("MISSED"));
    EXPECT_EQ(name(AnswerResult::incorrect), QStringLiteral("INCORRECT"));
    EXPECT_EQ(name(AnswerHelper::extraLife), QStringLiteral("EXTRA_LIFE"));
    EXPECT_EQ(name(AnswerHelper::wrongKiller), QStringLiteral("WRONG_KILLER"));
    EXPECT_EQ(rawValue(AnswerResult::incorrect), 2);
}

}  // namespace
}  // namespace tarsio
