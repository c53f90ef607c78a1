#include <tarsio/quiz/answer_log.h>

#include <gtest/gtest.h>

#include <QVariantList>

namespace tarsio {
namespace {

AnswerLog roundTrip(const AnswerLog& log) {
    const auto read = unarchivedObject<AnswerLog>(archivedData(log));
    EXPECT_TRUE(read);
    return read.value_or(AnswerLog());
}

AnswerLog fromArchive(const QVariantMap& values) {
    KeyedArchiver coder;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        coder.encodeObject(it.value(), it.key());
    return unarchivedObject<AnswerLog>(coder.encodedData())
        .value_or(AnswerLog(QStringLiteral("unread"), {}, {}));
}

TEST(AnswerLog, ReadsBackWhatItWrote) {
    const AnswerLog full(QStringLiteral("choice-9"), AnswerResult::incorrect,
                         {AnswerHelper::wrongKiller, AnswerHelper::extraLife});
    EXPECT_EQ(roundTrip(full), full);
    // A record without a result reads back without one.
    const AnswerLog noResult(QStringLiteral("choice-9"), std::nullopt, {});
    EXPECT_EQ(roundTrip(noResult), noResult);
    EXPECT_EQ(roundTrip(AnswerLog()), AnswerLog());
}

TEST(AnswerLog, ArchivesWrittenElsewhereReadWithoutFailing) {
    struct Case {
        const char* name;
        QVariantMap archive;
        AnswerLog expected;
    };
    const Case cases[] = {
        {"empty", {}, AnswerLog()},
        {"unknown helpers dropped",
         {{QStringLiteral("helper"), QVariantList{0, 5, 1}}},
         AnswerLog(std::nullopt, std::nullopt,
                   {AnswerHelper::extraLife, AnswerHelper::wrongKiller})},
        {"helper list with a text",
         {{QStringLiteral("helper"), QVariantList{0, QStringLiteral("1")}}},
         AnswerLog()},
        {"unknown result", {{QStringLiteral("result"), 7}}, AnswerLog()},
        {"result as text", {{QStringLiteral("result"), QStringLiteral("1")}}, AnswerLog()},
        {"result as 64-bit integer",
         {{QStringLiteral("result"), qlonglong(1)}},
         AnswerLog(std::nullopt, AnswerResult::correct, {})},
        {"choice id not a text", {{QStringLiteral("choiceID"), 42}}, AnswerLog()},
    };
    for (const Case& c : cases) EXPECT_EQ(fromArchive(c.archive), c.expected) << c.name;
}

TEST(AnswerLog, BytesThatAreNoArchiveGiveNoRecord) {
    EXPECT_FALSE(unarchivedObject<AnswerLog>(QByteArray()));
    EXPECT_FALSE(unarchivedObject<AnswerLog>(QByteArray("not an archive at all")));
    QByteArray cut = archivedData(AnswerLog(QStringLiteral("c"), AnswerResult::correct, {}));
    cut.chop(3);
    EXPECT_FALSE(unarchivedObject<AnswerLog>(cut));
}

TEST(AnswerEnumerations, RawValuesAndNames) {
    EXPECT_EQ(answerChoiceFromRawValue(2), AnswerChoice::C);
    EXPECT_FALSE(answerChoiceFromRawValue(3));
    EXPECT_FALSE(answerHelperFromRawValue(2));
    EXPECT_FALSE(answerResultFromRawValue(-1));
    EXPECT_EQ(name(AnswerChoice::B), QStringLiteral("B"));
    EXPECT_EQ(name(AnswerResult::missed), QStringLiteral("MISSED"));
    EXPECT_EQ(name(AnswerResult::incorrect), QStringLiteral("INCORRECT"));
    EXPECT_EQ(name(AnswerHelper::extraLife), QStringLiteral("EXTRA_LIFE"));
    EXPECT_EQ(name(AnswerHelper::wrongKiller), QStringLiteral("WRONG_KILLER"));
    EXPECT_EQ(rawValue(AnswerResult::incorrect), 2);
}

}  // namespace
}  // namespace tarsio
