#include "notes/ListState.h"
#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

namespace {

const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// The same entry under the same id on both sides; later letters are newer.
ListItem entry(char name, bool done = false) {
    static std::map<char, QUuid> ids;
    if (!ids.contains(name)) ids[name] = QUuid::createUuid();
    return {.id = ids[name],
            .text = QString(QChar(name)),
            .done = done,
            .added = kStart.addSecs(name - 'a')};
}

struct Side {
    QString entries;  // live entries by name; an upper-case letter is ticked off
    QString removed;  // names removed here
};

ListState state(const Side& side) {
    ListState s;
    for (QChar c : side.entries) s.items.append(entry(c.toLower().toLatin1(), c.isUpper()));
    for (QChar c : side.removed) s.removed.insert(entry(c.toLatin1()).id, kStart.addSecs(600));
    return s;
}

// The live entries, newest first, an upper-case letter for a ticked one.
QString names(const ListState& s) {
    QString out;
    for (const ListItem& item : s.items) out += item.done ? item.text.toUpper() : item.text;
    return out;
}

}  // namespace

TEST(ListState, AnEntryLeavesOnlyByARemovalWhicheverSideMerges) {
    struct Row {
        const char* name;
        Side mine, theirs;
        QString expected;  // newest first
        bool preferMine = false;
    } rows[] = {
        {"adds on both sides at once", {"ca", ""}, {"ba", ""}, "cba"},
        {"a side that lost its last half second", {"a", ""}, {"ba", ""}, "ba"},
        {"the row of a side that lost it, pulled", {"ba", ""}, {"a", ""}, "ba"},
        {"removed here, still there", {"a", "b"}, {"ba", ""}, "a"},
        {"removed there, still here", {"ba", ""}, {"a", "b"}, "a"},
        {"removed there, ticked here meanwhile", {"Ba", ""}, {"a", "b"}, "a", true},
        {"removed on both sides", {"", "a"}, {"", "a"}, ""},
        {"a tick not uploaded yet stands", {"bA", ""}, {"ba", ""}, "bA", true},
        {"the row's tick wins otherwise", {"bA", ""}, {"ba", ""}, "ba"},
        {"an entry re-sent after its removal", {"a", "b"}, {"b", ""}, "a"},
        {"nothing on either side", {"", ""}, {"", ""}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ListState mine = state(row.mine), theirs = state(row.theirs);
        const ListState merged = ListState::merge(mine, theirs, row.preferMine);
        EXPECT_EQ(names(merged), row.expected);
        // Every removal either side knew of is kept, so the next merge keeps it out.
        EXPECT_EQ(merged.removed.size(),
                  (state({"", row.mine.removed + row.theirs.removed})).removed.size());
        // Both computers end with the same list, whichever merges first.
        EXPECT_TRUE(
            ListState::sameContent(merged, ListState::merge(theirs, mine, !row.preferMine)));
    }
}

TEST(ListState, RemovalsTravelBesideTheEntriesAndOlderArraysStillRead) {
    const ListState both = state({"bA", "c"});
    const auto back = ListState::fromJson(both.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, both);
    EXPECT_TRUE(ListState::sameContent(*back, both));

    // A plain array of entries, as the settings and older rows hold.
    const auto plain = ListState::fromJson(ListItem::toJson({entry('a')}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(names(*plain), "a");
    EXPECT_TRUE(plain->removed.isEmpty());

    // An entry listed and removed at once is removed.
    QJsonArray listedAndRemoved = both.toJson();
    listedAndRemoved.append(entry('c').toJson());
    EXPECT_EQ(names(*ListState::fromJson(listedAndRemoved)), "bA");

    struct Bad {
        const char* name;
        QJsonValue value;
    } bad[] = {
        {"not an array", QJsonObject{}},
        {"a removal without an id", QJsonArray{QJsonObject{{"removed", 1.0}}}},
        {"a removal without a date",
         QJsonArray{QJsonObject{{"id", Json::uuidText(entry('a').id)}, {"removed", "x"}}}},
        {"an entry missing a key", QJsonArray{QJsonObject{{"id", Json::uuidText(entry('a').id)}}}},
    };
    for (const Bad& row : bad) EXPECT_FALSE(ListState::fromJson(row.value)) << row.name;

    // Read element by element, the same texts give the same lists and are
    // refused alike.
    const auto byElements = [](const QByteArray& text) {
        const auto elements = Json::splitArray(text);
        return elements ? ListState::fromElements(*elements) : std::nullopt;
    };
    const auto whole = [](const QByteArray& text) {
        const auto json = Json::parse(text);
        return json ? ListState::fromJson(*json) : std::nullopt;
    };
    QList<QByteArray> texts{Json::serialize(both.toJson()),
                            Json::serialize(listedAndRemoved),
                            Json::serialize(ListItem::toJson({entry('a')})),
                            "[]",
                            " [ ] ",
                            "[1 2]",
                            "[{},]",
                            "[[]]",
                            "{}",
                            "[" + Json::serialize(both.toJson())};
    for (const Bad& row : bad) texts << Json::serialize(row.value);
    // Texts read in one pass and texts left to the general parser.
    const QByteArray id = "\"id\":\"" + Json::uuidText(entry('a').id).toUtf8() + "\"";
    for (const char* fields : {R"("text":"a\"\n🌙","byPartner":false,"done":true,"added":5.5)",
                               R"("text":"\u00e7","byPartner":false,"done":true,"added":5)",
                               R"("text":"a","byPartner":false,"done":true,"added":5,"added":6)",
                               R"("text":"a","byPartner":0,"done":true,"added":5)",
                               R"("removed":null)", R"("removed":7)", R"("removed":[7])"})
        texts << "[ {" + id + "," + fields + "} ]";
    for (const QByteArray& text : texts) {
        EXPECT_EQ(byElements(text), whole(text)) << text.constData();
        EXPECT_EQ(byElements(text).has_value(), whole(text).has_value()) << text.constData();
    }
    EXPECT_TRUE(byElements(Json::serialize(both.toJson())));
}

TEST(ListState, OldRemovalsAreForgotten) {
    ListState s = state({"a", "bc"});
    s.removed[entry('b').id] = kStart.addDays(-400);
    s.forgetRemovalsBefore(kStart.addDays(-365));
    EXPECT_EQ(s.removed.keys(), QList<QUuid>{entry('c').id});
}
