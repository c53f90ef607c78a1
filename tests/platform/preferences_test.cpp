/*
 * Tests a preferences store kept in a JSON file, where each value is stored as an entry with a
 * type tag and a value, next to a format number. A fresh instance over the same file reads back
 * what an earlier one set. Typed getters return nullopt for a missing key or a kind that does not
 * match. Entries of an unexpected shape stay hidden from reads, yet are written back as found,
 * along with unknown top-level members. A malformed file is kept aside under a numbered .corrupt
 * name, and a failed write keeps the value in memory and reports it through lastError.
 */
#include <gtest/gtest.h>

#include <tarsio/platform/preferences.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using tarsio::platform::Preferences;

namespace {

// The file sits in a subfolder that does not exist at first, so the store's first successful write
// has to create it.
class PreferencesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("sub/prefs.json")); }
    // Creates the subfolder first. Because the function returns void, the ASSERT only leaves this
    // helper, not the calling test.
    void writeFile(const QByteArray& content) const {
        QDir().mkpath(dir.filePath(QStringLiteral("sub")));
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Returns an empty object when the file is missing or holds no JSON object.
    QJsonObject readFile() const {
        QFile f(file());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
};

TEST_F(PreferencesTest, EveryKindRoundTripsThroughTheFile) {
    {
        Preferences prefs(file());
        EXPECT_TRUE(prefs.set(QStringLiteral("flag"), false));
        EXPECT_TRUE(prefs.set(QStringLiteral("count"), 42));
        // 1 << 40 is 1099511627776, beyond a 32-bit int, yet intValue below returns it exactly.
        EXPECT_TRUE(prefs.set(QStringLiteral("big"), qint64(1) << 40));
        EXPECT_TRUE(prefs.set(QStringLiteral("ratio"), 0.25));
        EXPECT_TRUE(prefs.set(QStringLiteral("lang"), QStringLiteral("th")));
        // The blob holds a zero byte and 0xff, and must still come back byte for byte from a text
        // JSON file.
        EXPECT_TRUE(prefs.set(QStringLiteral("blob"), QByteArray("\x00\x01\xff", 3)));
        EXPECT_TRUE(prefs.set(QStringLiteral("langs"), QStringList{"en", "th"}));
        EXPECT_TRUE(prefs.set(QStringLiteral("obj"), QJsonValue(QJsonObject{{"a", 1}})));
        EXPECT_TRUE(prefs.lastError().isEmpty());
    }
    // A fresh instance over the same file sees the same values with the same kinds.
    Preferences prefs(file());
    EXPECT_EQ(prefs.boolValue(QStringLiteral("flag")), false);
    EXPECT_EQ(prefs.intValue(QStringLiteral("count")), 42);
    EXPECT_EQ(prefs.intValue(QStringLiteral("big")), qint64(1) << 40);
    EXPECT_EQ(prefs.doubleValue(QStringLiteral("ratio")), 0.25);
    EXPECT_EQ(prefs.string(QStringLiteral("lang")), QStringLiteral("th"));
    EXPECT_EQ(prefs.data(QStringLiteral("blob")), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(prefs.stringList(QStringLiteral("langs")), (QStringList{"en", "th"}));
    EXPECT_EQ(prefs.json(QStringLiteral("obj")), QJsonValue(QJsonObject{{"a", 1}}));
    EXPECT_EQ(prefs.keys().size(), 8);
}

TEST_F(PreferencesTest, MissingAndMistypedValuesReadAsAbsent) {
    Preferences prefs(file());
    prefs.set(QStringLiteral("flag"), true);
    prefs.set(QStringLiteral("count"), 1);
    prefs.set(QStringLiteral("half"), 2.5);
    prefs.set(QStringLiteral("whole"), 3.0);
    prefs.set(QStringLiteral("text"), QStringLiteral("true"));

    // A Boolean stays a Boolean: it is no number, and the number 1 is no Boolean.
    EXPECT_EQ(prefs.boolValue(QStringLiteral("flag")), true);
    EXPECT_EQ(prefs.intValue(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(prefs.boolValue(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(prefs.boolValue(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(prefs.string(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(prefs.stringList(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(prefs.data(QStringLiteral("text")), std::nullopt);
    // Numbers read as each other only when exact.
    EXPECT_EQ(prefs.intValue(QStringLiteral("half")), std::nullopt);
    EXPECT_EQ(prefs.intValue(QStringLiteral("whole")), 3);
    EXPECT_EQ(prefs.doubleValue(QStringLiteral("count")), 1.0);

    EXPECT_EQ(prefs.boolValue(QStringLiteral("nothing")), std::nullopt);
    EXPECT_EQ(prefs.json(QStringLiteral("nothing")), std::nullopt);
    // remove returns true and is persisted, as the fresh instance below shows.
    EXPECT_TRUE(prefs.remove(QStringLiteral("flag")));
    EXPECT_EQ(prefs.boolValue(QStringLiteral("flag")), std::nullopt);
    Preferences reread(file());
    EXPECT_FALSE(reread.contains(QStringLiteral("flag")));
    EXPECT_TRUE(reread.contains(QStringLiteral("count")));
}

TEST_F(PreferencesTest, HandEditedEntriesOfTheWrongShapeAreIgnored) {
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only "ok" is well formed. The others are a bool stored as 1, an int stored as 1.5, a list
    // holding a number, a kind the store does not know, and a value with no type wrapper; none of
    // them appears in keys.
    f.write(R"({"format":1,"values":{
        "ok":{"type":"bool","value":true},
        "boolAsNumber":{"type":"bool","value":1},
        "intAsFraction":{"type":"int","value":1.5},
        "listWithNumber":{"type":"stringList","value":["a",2]},
        "unknownKind":{"type":"colour","value":"red"},
        "bare":true}})");
    f.close();
    Preferences prefs(file());
    EXPECT_EQ(prefs.keys(), QStringList{"ok"});
    EXPECT_EQ(prefs.boolValue(QStringLiteral("ok")), true);
}

TEST_F(PreferencesTest, EntriesItCannotReadAreWrittenBackAsTheyWere) {
    // As a newer version might leave the file: a format, a member and a kind this one does not
    // know.
    const QJsonObject colour{{"type", "colour"}, {"value", QJsonArray{255, 0, 0}}};
    const QJsonObject boolAsNumber{{"type", "bool"}, {"value", 1}};
    writeFile(
        QJsonDocument(QJsonObject{{"format", 2},
                                  {"migratedAt", "2031-01-01"},
                                  {"values", QJsonObject{{"tint", colour},
                                                         {"odd", boolAsNumber},
                                                         {"gone", colour},
                                                         {"ok", QJsonObject{{"type", "bool"},
                                                                            {"value", true}}}}}})
            .toJson());
    Preferences prefs(file());
    // Of the four entries, only "ok" can be read.
    EXPECT_EQ(prefs.keys(), QStringList{"ok"});
    EXPECT_TRUE(prefs.set(QStringLiteral("count"), 3));
    // An entry that cannot be read can still be removed, and it drops out of the file.
    EXPECT_TRUE(prefs.remove(QStringLiteral("gone")));

    // The file rewritten by the two writes above keeps format 2, the unknown top-level member, and
    // the unreadable entries exactly as they were.
    const QJsonObject root = readFile();
    EXPECT_EQ(root.value("format"), QJsonValue(2));
    EXPECT_EQ(root.value("migratedAt"), QJsonValue("2031-01-01"));
    const QJsonObject values = root.value("values").toObject();
    EXPECT_EQ(values.value("tint"), colour);
    EXPECT_EQ(values.value("odd"), boolAsNumber);
    EXPECT_FALSE(values.contains("gone"));
    EXPECT_EQ(Preferences(file()).intValue(QStringLiteral("count")), 3);

    // A value the host sets replaces what was there; clearing drops everything.
    EXPECT_TRUE(prefs.set(QStringLiteral("tint"), QStringLiteral("red")));
    EXPECT_EQ(Preferences(file()).string(QStringLiteral("tint")), QStringLiteral("red"));
    // clear empties "values" but keeps the file's format number.
    EXPECT_TRUE(prefs.clear());
    EXPECT_EQ(readFile().value("values"), QJsonObject());
    EXPECT_EQ(readFile().value("format"), QJsonValue(2));
}

TEST_F(PreferencesTest, EachMalformedFileIsKeptAsideAndReadsEmpty) {
    writeFile("{not json");
    {
        Preferences prefs(file());
        // The unreadable file leaves the store empty and lastError set. A set afterwards still
        // writes a new, readable file.
        EXPECT_TRUE(prefs.keys().isEmpty());
        EXPECT_FALSE(prefs.lastError().isEmpty());
        EXPECT_TRUE(prefs.set(QStringLiteral("k"), 1));
        EXPECT_EQ(Preferences(file()).intValue(QStringLiteral("k")), 1);
    }
    // A second malformed file does not take the first one's place.
    writeFile("[]");
    EXPECT_TRUE(Preferences(file()).keys().isEmpty());
    QFile first(file() + QStringLiteral(".corrupt"));
    QFile second(file() + QStringLiteral(".corrupt.2"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("{not json"));
    EXPECT_EQ(second.readAll(), QByteArray("[]"));
}

TEST_F(PreferencesTest, UnwritableLocationKeepsTheValueInMemoryAndSaysSo) {
    // A file where the folder should be makes the directory impossible to create.
    QFile blocker(dir.filePath(QStringLiteral("sub")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences prefs(file());
    // set returns false and lastError is set, but the value can still be read from this instance's
    // memory.
    EXPECT_FALSE(prefs.set(QStringLiteral("k"), true));
    EXPECT_FALSE(prefs.lastError().isEmpty());
    EXPECT_EQ(prefs.boolValue(QStringLiteral("k")), true);
}

TEST(PreferencesStandard, LivesUnderTheApplicationDataLocationAndReloads) {
    // resetStandard drops the shared instance, so the next standard() call reopens it from the
    // file; the second reset shows the value was persisted.
    Preferences::resetStandard();
    auto& prefs = Preferences::standard();
    EXPECT_EQ(prefs.filePath(), Preferences::standardFilePath());
    EXPECT_TRUE(prefs.filePath().contains(QStringLiteral(".qttest")));  // test mode, never the user's
    ASSERT_TRUE(prefs.set(QStringLiteral("Animator.areAnimationsEnabledEncodedKey"), true));
    Preferences::resetStandard();
    EXPECT_EQ(Preferences::standard().boolValue(QStringLiteral("Animator.areAnimationsEnabledEncodedKey")),
              true);
    // Clearing at the end keeps the key from carrying over into later runs.
    Preferences::standard().clear();
}

}  // namespace
