/*
 * Checks how a reminder passes between its value, its JSON object and its stored text, and which
 * records are refused. A minimal record with the six required keys is the base: cases replace, add
 * or remove members and see whether decoding still gives a value. The stored-text cases hold
 * fromText against the general route through Json::parse and fromJson, so that the quicker reader
 * can't answer differently. The remaining tests cover repeats, the kinds that are letters, dates
 * finer than a millisecond and the label of a voice note.
 */
#include "notes/Reminder.h"
#include "platform/Json.h"
#include "platform/JsonFields.h"
#include "platform/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Text that is not valid JSON gives an empty object, so a slip in a fixture shows up as missing
// keys and not as a parse error.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// Must stay readable as it stands: the tests change one thing in it and put a refusal down to that
// change.
const char* kMinimal =
    R"({"id":"6F1C2A0E-3B7D-4C55-9E21-0A1B2C3D4E5F","kind":"partner","text":"Selam",)"
    R"("due":794000000.25,"delivered":false,"done":false})";

}  // namespace

TEST(Reminder, EveryFieldSurvivesARoundTripWithUpperCaseIdsAndSubSecondDates) {
    Reminder r{
        .kind = Reminder::Kind::partner,
        .text = "Akşam görüşürüz",
        .strokes = QList<Stroke>{{{{1.5, 2}, {3, 4.25}}, {0, 0.016}}},
        .canvas = QSizeF(320, 240),
        .due = Json::toDate(794000000.123),
        .delivered = true,
        .expires = Json::toDate(794003600.5),
        .repeatEvery = 3600,
        .repeatDaily = false,
        .seriesID = Json::newUuid(),
        .sealed = true,
        .stamp = "first_letter",
        .reply = "Tamam",
        .listItemID = Json::newUuid(),
        .audioFile = "A.m4a",
        .unread = true,
    };
    // repeatDaily is set to false above, not left out, so the trip also covers a flag that is
    // present but false.
    const QJsonObject json = r.toJson();
    // Comparing the id with its own upper-case form finds a lower-case letter without spelling the
    // id out.
    EXPECT_EQ(json["id"].toString(), json["id"].toString().toUpper());
    EXPECT_EQ(json["seriesID"].toString(), Json::uuidText(*r.seriesID));
    // The canvas is written as an array of width and height, so index 1 holds the 240.
    EXPECT_EQ(json["canvas"].toArray().at(1).toDouble(), 240);

    auto back = Reminder::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
}

TEST(Reminder, OnlyTheSixRequiredKeysAreNeededAndAbsentOptionalsAreNotWritten) {
    auto r = Reminder::fromJson(parse(kMinimal));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, Reminder::Kind::partner);
    // Each optional counts as true when it holds a value, whatever that value is. A flag that came
    // back as false instead of absent would fail here too.
    EXPECT_FALSE(r->strokes || r->canvas || r->expires || r->repeatEvery || r->repeatDaily ||
                 r->seriesID || r->sealed || r->stamp || r->reply || r->listItemID ||
                 r->audioFile || r->unread);
    EXPECT_FALSE(r->repeats());
    // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the full list
    // also catches an absent optional written as null.
    EXPECT_EQ(r->toJson().keys(), (QStringList{"delivered", "done", "due", "id", "kind", "text"}));
}

TEST(Reminder, DecodingRejectsBadRecordsAndToleratesNulls) {
    struct Row {
        const char* name;
        const char* change;  // members replacing those of the minimal record
        bool readable;
    };
    const Row rows[] = {
        {"null optionals read as absent", R"({"expires":null,"sealed":null,"strokes":null})", true},
        {"unknown keys are ignored", R"({"colour":"red"})", true},
        {"kind outside the table", R"({"kind":"reminder"})", false},
        {"due as ISO text", R"({"due":"2026-03-02T10:00:00Z"})", false},
        {"optional of the wrong type", R"({"sealed":"yes"})", false},
        {"canvas with one number", R"({"canvas":[320]})", false},
        {"stroke without times", R"({"strokes":[{"points":[[1,2]]}]})", false},
        {"id that is no UUID", R"({"id":"ABC"})", false},
    };
    for (const Row& row : rows) {
        QJsonObject o = parse(kMinimal);
        const QJsonObject change = parse(row.change);
        // Assigning by key replaces a member that exists and inserts one that doesn't, so the same
        // loop serves the rows that alter a required key and those that add an optional or unknown
        // one.
        for (auto it = change.begin(); it != change.end(); ++it) o[it.key()] = it.value();
        EXPECT_EQ(Reminder::fromJson(o).has_value(), row.readable) << row.name;
    }
    // One key at a time is taken from a fresh record, so the other five are present and the
    // refusal can only come from the missing one.
    for (const char* required : {"id", "kind", "text", "due", "delivered", "done"}) {
        QJsonObject o = parse(kMinimal);
        o.remove(required);
        EXPECT_FALSE(Reminder::fromJson(o)) << "without " << required;
    }
}

// A stored record's text is read in one pass where it can be; whether it
// is or not, the answer is the one the general parser gives.
TEST(Reminder, AStoredTextReadsAsTheGeneralParserReadsIt) {
    struct Row {
        const char* name;
        QByteArray text;
        bool flat;  // read in one pass, not handed to the general parser
    };
    const QByteArray id = R"("id":"6F1C2A0E-3B7D-4C55-9E21-0A1B2C3D4E5F")";
    const QByteArray rest = R"("kind":"partner","delivered":true,"done":false)";
    // Joins raw bytes instead of building a QJsonObject, which could not hold a key twice, odd
    // spacing, broken UTF-8 or a misspelt literal. The id and rest parts supply four required
    // keys; a row adds text and due.
    auto with = [&](const QByteArray& fields) {
        return "{" + id + "," + rest + "," + fields + "}";
    };
    Reminder full{.kind = Reminder::Kind::mine,
                  .text = "Akşam \"görüşürüz\" 🌙\n\tyarın \\ / \b\f\r",
                  .due = Json::toDate(794000000.123456),
                  .delivered = true,
                  .expires = Json::toDate(794003600.5),
                  .repeatEvery = 3600,
                  .repeatDaily = false,
                  .seriesID = Json::newUuid(),
                  .sealed = true,
                  .stamp = "first_letter",
                  .reply = "Tamam",
                  .listItemID = Json::newUuid(),
                  .audioFile = "A.m4a",
                  .audioSeconds = 12.5,
                  .unread = true};
    const Row rows[] = {
        {"as written", Json::serialize(full.toJson()), true},
        {"as written, indented", Json::serialize(full.toJson(), false), true},
        {"the minimal record", kMinimal, true},
        {"space around every token",
         " {\n " + id + " ,\t" + rest +
             R"( , "text" : "a" , "due" : 1 )"
             "}\r\n",
         true},
        {"null optionals and an unknown key",
         with(R"("text":"a","due":1,"expires":null,"x":false)"), true},
        {"whole, negative and exponent numbers",
         with(R"("text":"a","due":-0,"repeatEvery":7.94e2,"audioSeconds":12345678901234567890)"),
         true},
        {"a braced lower-case id",
         R"({"id":"{6f1c2a0e-3b7d-4c55-9e21-0a1b2c3d4e5f}",)" + rest + R"(,"text":"a","due":1})",
         true},
        {"a wrong type", with(R"("text":"a","due":1,"sealed":"yes")"), true},
        {"a kind outside the table",
         "{" + id + R"(,"kind":"reminder","text":"a","due":1,"delivered":true,"done":false})",
         true},
        {"an empty object", "{}", true},
        {"a nested unknown value", with(R"("text":"a","due":1,"x":{"y":[1]})"), false},
        {"strokes and canvas",
         Json::serialize(
             Reminder{.strokes = QList<Stroke>{{{{1, 2}}, {0}}}, .canvas = QSizeF(3, 4)}.toJson()),
         false},
        {"a \\u escape", with(R"("text":"\u00e7\u0000","due":1)"), false},
        {"a lone surrogate escape", with(R"("text":"\ud800","due":1)"), false},
        {"an escaped key", with(R"("text":"a","d\u0075e":1)"), false},
        {"a key given twice", with(R"("text":"a","due":1,"due":2)"), false},
        {"malformed UTF-8", with("\"text\":\"\xC3\x28\",\"due\":1"), false},
        {"overlong UTF-8", with("\"text\":\"\xC0\xAF\",\"due\":1"), false},
        {"an encoded surrogate", with("\"text\":\"\xED\xA0\x80\",\"due\":1"), false},
        {"a noncharacter", with("\"text\":\"\xEF\xBF\xBF\",\"due\":1"), false},
        {"a raw control character", with("\"text\":\"a\x01\",\"due\":1"), false},
        {"a leading zero", with(R"("text":"a","due":01)"), false},
        {"a bare point", with(R"("text":"a","due":1.)"), false},
        {"a number beyond a double", with(R"("text":"a","due":1e400)"), false},
        {"a misspelt literal", with(R"("text":"a","due":1,"sealed":tru)"), false},
        {"a trailing comma", with(R"("text":"a","due":1,)"), false},
        {"text after the object", with(R"("text":"a","due":1)") + " x", false},
        {"a byte order mark", "\xEF\xBB\xBF" + with(R"("text":"a","due":1)"), false},
        {"not an object", R"(["a"])", false},
        {"cut short", with(R"("text":"a","due":1)").chopped(1), false},
    };
    for (const Row& row : rows) {
        // Pins the path taken. Without it, a reader that handed every text to the general parser
        // would still pass the comparisons below.
        EXPECT_EQ(Json::FlatObject::read(row.text).has_value(), row.flat) << row.name;
        const auto json = Json::parse(row.text);
        const auto expected = json ? Reminder::fromJson(*json) : std::nullopt;
        const auto read = Reminder::fromText(row.text);
        // Both routes refusing a text counts as agreement, so the loop goes on to the next row.
        // This has to be an ASSERT because the lines below dereference both results.
        ASSERT_EQ(read.has_value(), expected.has_value()) << row.name;
        if (!read) continue;
        EXPECT_EQ(*read, *expected) << row.name;
        EXPECT_EQ(read->text, expected->text) << row.name;
        // Equality leaves out the seconds a date was read from, so they are compared on their own;
        // the serialized forms then show whether both would be written back alike.
        EXPECT_EQ(read->readSeconds.due, expected->readSeconds.due) << row.name;
        EXPECT_EQ(read->readSeconds.expires, expected->readSeconds.expires) << row.name;
        EXPECT_EQ(Json::serialize(read->toJson()), Json::serialize(expected->toJson())) << row.name;
    }
    // The loop only shows that two readers agree. This compares with the reminder the text was
    // made from, in case both are wrong in the same way.
    EXPECT_EQ(Reminder::fromText(Json::serialize(full.toJson())), full);
}

TEST(Reminder, OneBadRecordMakesTheWholeListUnreadable) {
    QJsonObject bad = parse(kMinimal);
    bad["kind"] = "reminder";
    // The same record stands in the list twice, so this also shows that a repeated id is no reason
    // to refuse it.
    EXPECT_TRUE(Reminder::listFromJson(QJsonArray{parse(kMinimal), parse(kMinimal)}));
    // The good record comes first, so a reader that returned what it had decoded up to the bad one
    // would fail.
    EXPECT_FALSE(Reminder::listFromJson(QJsonArray{parse(kMinimal), bad}));
}

TEST(Reminder, RepeatsAndLetterFlags) {
    struct Row {
        std::optional<double> every;
        std::optional<bool> daily;
        bool repeats;
    };
    // An interval of zero or less is no interval; a daily flag still counts.
    for (const Row& row :
         {Row{{}, {}, false}, Row{{}, false, false}, Row{{}, true, true}, Row{60, false, true},
          Row{0, {}, false}, Row{-60, false, false}, Row{-60, true, true}}) {
        // With an interval of -60 and the daily flag set, the interval is ignored and the flag
        // alone makes it repeat; with the flag false, nothing is left to repeat by.
        Reminder r{.repeatEvery = row.every, .repeatDaily = row.daily};
        EXPECT_EQ(r.repeats(), row.repeats)
            << row.every.value_or(-1) << " " << row.daily.value_or(false);
    }
    using K = Reminder::Kind;
    for (K kind : {K::mine, K::partner, K::calendar, K::list, K::morning}) {
        EXPECT_EQ(Reminder{.kind = kind}.isLetter(), kind == K::mine || kind == K::partner);
        // Were two kinds to share a raw value, one of them would come back as the other and fail
        // here.
        EXPECT_EQ(Reminder::fromRaw(Reminder::rawValue(kind)), kind);
    }
}

TEST(Reminder, DatesAreWrittenBackAsReadUntilTheyChange) {
    // QDateTime keeps milliseconds, so the date alone would give back .123 for .123456. The exact
    // figure can only come from the seconds kept beside it in readSeconds.
    auto r = Reminder::fromJson(parse(
        R"({"id":"6F1C2A0E-3B7D-4C55-9E21-0A1B2C3D4E5F","kind":"mine","text":"Ara",)"
        R"("due":786000000.123456,"expires":786003600.000001,"delivered":false,"done":false})"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->toJson()["due"].toDouble(), 786000000.123456);
    EXPECT_EQ(r->toJson()["expires"].toDouble(), 786003600.000001);
    // Equal to a reminder with the millisecond dates: the seconds read are no part of the value.
    Reminder rounded = *r;
    rounded.readSeconds = {};
    EXPECT_EQ(rounded, *r);

    // Only due is changed and readSeconds is left alone, so toJson has to notice that the kept
    // figure no longer fits the date. The result comes from the milliseconds: 786000000.123 plus
    // 60 is 786000060.123. The expiry was not touched and keeps all its digits.
    r->due = r->due.addSecs(60);
    EXPECT_EQ(r->toJson()["due"].toDouble(), 786000060.123);
    EXPECT_EQ(r->toJson()["expires"].toDouble(), 786003600.000001);
}

// A voice note's label is written in the language shown, from the length it
// keeps; one stored before lengths were kept gives its length from the label
// it was stored with, in whatever language that was.
TEST(Reminder, AVoiceNotesLabelIsWrittenInTheLanguageShown) {
    struct Row {
        const char* name;
        Reminder letter;
        const char* language;
        QString shown;
    } rows[] = {
        {"kept length",
         {.text = "🎙️ Sesli not · 0:02", .audioFile = "A.m4a", .audioSeconds = 2.4},
         "de",
         "🎙️ Sprachnachricht · 0:02"},
        {"stored in Turkish, shown in Japanese",
         {.text = "🎙️ Sesli not · 0:02", .audioFile = "A.m4a"},
         "ja",
         "🎙️ ボイスメモ · 0:02"},
        {"stored in German, shown in Turkish",
         {.text = "🎙️ Sprachnachricht · 1:05", .audioFile = "A.m4a"},
         "tr",
         "🎙️ Sesli not · 1:05"},
        {"an unknown label is left as stored",
         {.text = "🎙️ merhaba", .audioFile = "A.m4a"},
         "de",
         "🎙️ merhaba"},
        {"a written letter is its text",
         {.text = "🎙️ Sesli not · 0:02"},
         "de",
         "🎙️ Sesli not · 0:02"},
    };
    // The language is a global setting that shownText picks up. A failed EXPECT doesn't leave the
    // loop, so the removal after it is still reached and later tests don't inherit the last row's
    // language.
    for (const Row& row : rows) {
        Settings::set("appLanguage", row.language);
        EXPECT_EQ(row.letter.shownText(), row.shown) << row.name;
    }
    Settings::remove("appLanguage");

    // The text holds no length to fall back on, so 7.4 can only survive through its own key,
    // fraction included.
    const Reminder voice{.text = "x", .audioFile = "A.m4a", .audioSeconds = 7.4};
    const std::optional<Reminder> again = Reminder::fromJson(voice.toJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->audioSeconds, voice.audioSeconds);
    EXPECT_EQ(again->audioFile, voice.audioFile);
}
