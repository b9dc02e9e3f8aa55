/*
 * Drives SharedList through its JSON file, its callbacks and the state it exchanges with the
 * partner. The fixture wipes the test key, opens a list with counting callbacks and records the
 * names of sounds; the tests then change the list and compare its items, its file and the
 * counters. Reading back goes through a second SharedList on the same key, which loads what the
 * first one stored. Later tests cover damaged files, size bounds and the rule that a small change
 * must leave the same file as writing the whole list.
 */
#include "cloud/TextLimits.h"
#include "notes/SharedList.h"
#include "notes/StampBook.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/SoundPlayer.h"
#include "platform/Storage.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString kKey = "test.sharedList";

// A list on its own key whose pushes, sent entries and sounds are counted.
class SharedListFixture : public ::testing::Test {
  protected:
    // Clears both places a list can be loaded from, the setting and the file, so that each test
    // starts empty. The sound factory notes the name and returns null instead of a player.
    void SetUp() override {
        Settings::remove(kKey);
        DataFile::remove(path());
        SoundPlayer::setFactoryForTesting(
            [this](const QString& name) -> std::shared_ptr<SoundPlay> {
                sounds << name;
                return nullptr;
            });
    }
    void TearDown() override {
        Settings::remove(kKey);
        DataFile::remove(path());
        SoundPlayer::setFactoryForTesting(std::nullopt);
    }

    std::unique_ptr<SharedList> open() {
        auto list = std::make_unique<SharedList>(kKey);
        // The callbacks capture the fixture, so a list from open() must not outlive it. A list
        // built directly as SharedList(kKey) has no callbacks and leaves the counters alone.
        list->onLocalChange = [this] { ++pushes; };
        list->onOwnEntry = [this](const ListItem& item) { sent << item; };
        return list;
    }
    static QString path() { return Storage::folder() + "/" + kKey + ".json"; }
    // The entries on the disk, without the removals kept beside them.
    // The row the partner is sent when this side did not create the pair.
    static ListState swapped(ListState state) {
        // Works on its own copy of the state, so the caller's stays as it was; the removals pass
        // through unswapped.
        for (ListItem& item : state.items) item = item.swapped();
        return state;
    }
    QJsonArray stored() const {
        QJsonArray entries;
        // The file is one array holding entries and removals together; an element with the key
        // "removed" is a removal. Some tests call this right after a change without a flush, so
        // DataFile::read has to show writes that are still pending.
        for (const QJsonValue& v : Json::parse(DataFile::read(path()).value_or(""))->toArray()) {
            if (!v.toObject().contains("removed")) entries.append(v);
        }
        return entries;
    }

    // Holds the clock still until a test calls RunLoop::advance, which is why an entry's added
    // time can be compared with RunLoop::now() exactly.
    VirtualTime vt;
    int pushes = 0;
    QList<ListItem> sent;
    QStringList sounds;
};

}  // namespace

TEST_F(SharedListFixture, AddingPutsTheEntryOnTopAndOnlyOwnEntriesAreSent) {
    auto list = open();
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged);
    const ListItem milk = list->add("süt", false);
    const ListItem bread = list->add(" ekmek ", true);  // the partner simulator's

    // Newest first: bread was added after milk and stands above it.
    EXPECT_EQ(list->items(), (QList<ListItem>{bread, milk}));
    EXPECT_EQ(bread.text, " ekmek ");  // not trimmed here
    EXPECT_TRUE(bread.byPartner);
    EXPECT_FALSE(milk.done);
    EXPECT_EQ(milk.added, RunLoop::now());
    EXPECT_EQ(changed.count(), 2);
    // The partner's entry is pushed like the user's own, but it does not reach onOwnEntry, so two
    // pushes go with one sent entry.
    EXPECT_EQ(pushes, 2);
    EXPECT_EQ(sent, QList<ListItem>{milk});
    EXPECT_EQ(stored().first().toObject()["id"].toString(), Json::uuidText(bread.id));
    EXPECT_EQ(SharedList(kKey).items(), list->items());
}

TEST_F(SharedListFixture, OperationsStoreNotifyAndPushAsTheyShould) {
    struct Row {
        const char* name;
        // The arguments are the ids of the open entry "süt" and the done entry "ekmek" that the
        // loop sets up afresh for each row.
        std::function<void(SharedList&, const QUuid& open, const QUuid& done)> change;
        QStringList texts;  // what the list then holds
        // Ticking a done entry or an unknown id stores nothing, while removing an unknown id and
        // clearing a second time still store and push.
        int saves;          // stores and notifications
        // Changes that come from outside, through insertRemote or applyRemote, are stored and
        // announced but not pushed.
        int pushes;
        qint64 counted;  // "listDone" counts
    } rows[] = {
        {"tick an open entry",
         [](SharedList& l, auto& o, auto&) { l.setDone(o, true); },
         {"süt", "ekmek"},
         1,
         1,
         1},
        {"tick a done entry again",
         [](SharedList& l, auto&, auto& d) { l.setDone(d, true); },
         {"süt", "ekmek"},
         0,
         0,
         0},
        {"reopen and tick again",
         [](SharedList& l, auto&, auto& d) {
             // Reopening adds nothing to the counter and takes nothing back; the tick after it
             // counts again. That makes two stores but a count of one.
             l.setDone(d, false);
             l.setDone(d, true);
         },
         {"süt", "ekmek"},
         2,
         2,
         1},
        {"tick an unknown id",
         [](SharedList& l, auto&, auto&) { l.setDone(QUuid(), true); },
         {"süt", "ekmek"},
         0,
         0,
         0},
        {"remove", [](SharedList& l, auto& o, auto&) { l.remove(o); }, {"ekmek"}, 1, 1, 0},
        {"remove an unknown id",
         [](SharedList& l, auto&, auto&) { l.remove(QUuid()); },
         {"süt", "ekmek"},
         1,
         1,
         0},
        {"clear the done", [](SharedList& l, auto&, auto&) { l.clearDone(); }, {"süt"}, 1, 1, 0},
        {"clear twice",
         [](SharedList& l, auto&, auto&) { l.clearDone(), l.clearDone(); },
         {"süt"},
         2,
         2,
         0},
        {"a remote entry already there",
         [](SharedList& l, auto& o, auto&) { EXPECT_EQ(l.insertRemote(o, "x")->text, "süt"); },
         {"süt", "ekmek"},
         0,
         0,
         0},
        {"a remote entry, new",
         [](SharedList& l, auto&, auto&) {
             EXPECT_TRUE(l.insertRemote(QUuid::createUuid(), "çay")->byPartner);
         },
         {"çay", "süt", "ekmek"},
         1,
         0,
         0},
        {"the pair changed", [](SharedList& l, auto&, auto&) { l.applyRemote({}); }, {}, 1, 0, 0},
    };
    for (const Row& row : rows) {
        // All rows share one path, so the previous row's entries would otherwise be loaded by the
        // new list.
        DataFile::remove(path());
        auto list = open();
        const ListItem bread = list->add("ekmek", false);
        const ListItem milk = list->add("süt", false);
        list->setDone(bread.id, true);
        // The set-up above has already ticked "ekmek", pushed three times and played a sound. The
        // baselines, the cleared sounds and the spy come after it, so that the checks see the
        // row's own change alone. The stamp book is shared, so its counter never starts from a
        // known value.
        const qint64 countedBefore = StampBook::shared().counter("listDone");
        const int pushesBefore = pushes;
        sounds.clear();
        QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged);

        row.change(*list, milk.id, bread.id);
        QStringList texts;
        for (const ListItem& item : list->items()) texts << item.text;
        EXPECT_EQ(texts, row.texts) << row.name;
        // A tick's count saves the stamp book too, within the tick's one notice.
        EXPECT_EQ(changed.count(), row.saves) << row.name;
        EXPECT_EQ(pushes - pushesBefore, row.pushes) << row.name;
        EXPECT_EQ(StampBook::shared().counter("listDone") - countedBefore, row.counted) << row.name;
        // Each tick that counts also sounds, through the hook app sets.
        EXPECT_EQ(sounds, QStringList(row.counted, "Pop")) << row.name;
        // Holds for the rows that store nothing as well: the file then still has the two entries
        // of the set-up.
        EXPECT_EQ(stored().size(), texts.size()) << row.name;
    }
}

TEST_F(SharedListFixture, OpenEntriesAndAnUnreadableStoreStartEmpty) {
    auto list = open();
    const ListItem a = list->add("a", false);
    list->add("b", false);
    list->setDone(a.id, true);
    EXPECT_EQ(list->open().size(), 1);

    QJsonArray damaged = stored();
    QJsonObject entry = damaged[0].toObject();
    // One entry without its "added" time makes the whole file unreadable: the other entry, which
    // is intact, is not loaded either.
    entry.remove("added");
    damaged[0] = entry;
    DataFile::remove(path());  // no previous copy to fall back on
    ASSERT_TRUE(DataFile::write(path(), Json::serialize(damaged)));
    EXPECT_TRUE(SharedList(kKey).items().isEmpty());
    const QStringList kept =
        QDir(Storage::folder()).entryList({QString(kKey) + ".damaged-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << "the damaged file is kept aside";
    // The kept file lies outside path(), and another test on this key expects to find exactly one
    // such file, so it is deleted here.
    QFile::remove(Storage::folder() + "/" + kept.first());
}

TEST_F(SharedListFixture, AListTheSettingsHeldMovesIntoItsOwnFile) {
    const ListItem milk{.text = "süt", .added = RunLoop::now()};
    Settings::set(kKey, Json::serialize(ListItem::toJson({milk})));
    // Constructing the list is enough to move it: the setting is read, its entries go to the file
    // and the setting is removed. The second construction below therefore has nothing but the file
    // to read.
    EXPECT_EQ(SharedList(kKey).items(), QList<ListItem>{milk});
    EXPECT_FALSE(Settings::contains(kKey));
    EXPECT_EQ(SharedList(kKey).items(), QList<ListItem>{milk}) << "read from the file now";
}

TEST_F(SharedListFixture, ADamagedFileIsReadFromItsPreviousCopy) {
    auto list = open();
    const ListItem milk = list->add("süt", false);
    // Each add needs a flush of its own. The second write then replaces a file that holds just
    // "süt", and that file becomes the previous copy; with a single flush there would be no such
    // copy.
    DataFile::flush();
    list->add("ekmek", false);
    DataFile::flush();
    {
        // Written with QFile directly, past DataFile, so that the previous copy stays untouched.
        // The block closes the file, and so puts its bytes on the disk, before the next list reads
        // it.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"([{"id":)");
    }
    // The fallback costs the last change: "ekmek" was in the damaged file but not in the copy.
    EXPECT_EQ(SharedList(kKey).items(), QList<ListItem>{milk});
    const QStringList kept =
        QDir(Storage::folder()).entryList({QString(kKey) + ".damaged-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile::remove(Storage::folder() + "/" + kept.first());
}

TEST_F(SharedListFixture, APartnerFillsTheListOnlyUpToItsBounds) {
    auto list = open();
    int full = 0;
    // Counts refusals. It is still zero after applyRemote below, so a merge that is too long is
    // cut without a call to onFull.
    list->onFull = [&] { ++full; };
    const QString huge(100'000, QChar('x'));

    // Texts are cut as they come, by the partner, by this user or through the sync.
    EXPECT_EQ(list->insertRemote(QUuid::createUuid(), huge)->text.size(), TextLimits::listEntry);
    EXPECT_EQ(list->add(huge, false).text.size(), TextLimits::listEntry);
    EXPECT_EQ(sent.last().text.size(), TextLimits::listEntry) << "the partner gets the same";

    // Beyond kMostItems a partner's new entry is refused and told; one already
    // there is still answered.
    QList<ListItem> many;
    // Five entries more than the list may hold, each with an id of its own and a text far over the
    // limit, so that one merge meets both bounds.
    for (int i = 0; i < SharedList::kMostItems + 5; ++i)
        many << ListItem{.text = huge, .byPartner = true, .added = RunLoop::now()};
    list->applyRemote(ListState{.items = many, .removed = {}});
    EXPECT_EQ(list->items().size(), SharedList::kMostItems);
    EXPECT_EQ(list->items().last().text.size(), TextLimits::listEntry);
    const auto savedBefore = stored().size();
    EXPECT_FALSE(list->insertRemote(QUuid::createUuid(), "çay"));
    EXPECT_EQ(full, 1);
    // The first merged entry survived the cut, so its id is found and the stored entry comes back,
    // although the list is full. No refusal is counted.
    EXPECT_EQ(list->insertRemote(many.first().id, "x")->id, many.first().id);
    EXPECT_EQ(full, 1);
    EXPECT_EQ(stored().size(), savedBefore);
}

TEST_F(SharedListFixture, EveryKindOfChangeLeavesTheFileTheWholeListWouldWrite) {
    // Each change encodes only its own entry; the file must still be the
    // whole list's, in the list's order, and read back to the same list.
    auto list = open();
    // Ids in the order of adding, so ids[0] is "a", the oldest and lowest in the list. The list
    // itself starts as e, d, c, b, a, with "b" as the partner's.
    QList<QUuid> ids;
    for (const char* text : {"a", "b", "c", "d", "e"}) ids << list->add(text, text[0] == 'b').id;
    const QUuid remote = QUuid::createUuid();
    // The steps run in order on one list, and later ones build on earlier ones: ids[5] exists only
    // after "add after a removal". Moving a step changes what the following ones test.
    struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"tick the oldest", [&] { list->setDone(ids[0], true); }},
        {"tick the newest", [&] { list->setDone(ids[4], true); }},
        {"reopen", [&] { list->setDone(ids[0], false); }},
        {"remove one in the middle", [&] { list->remove(ids[2]); }},
        {"add after a removal", [&] { ids << list->add("f", false).id; }},
        {"a partner's entry", [&] { list->insertRemote(remote, "g"); }},
        {"tick after a partner's entry", [&] { list->setDone(ids[1], true); }},
        {"clear the done", [&] { list->clearDone(); }},
        {"a merge that ticks, drops and brings",
         [&] {
             // By now the list is g, f, d, a: "c" was removed, and "e" and "b" were cleared as
             // done. The merge ticks "g", drops "a" and puts "h" second, which gives g, h, f, d.
             ListState merged = list->state();
             merged.items[0].done = true;
             merged.items.removeLast();
             merged.items.insert(1, ListItem{.text = "h", .added = RunLoop::now()});
             // A removal of an id this list has never held; it must reach the file too.
             merged.removed.insert(QUuid::createUuid(), RunLoop::now());
             list->applyRemote(merged);
         }},
        {"old removals forgotten",
         [&] {
             // Passing time changes no file by itself, so a tick follows to cause a write. It uses
             // "f", which is still in the list after the merge. The last check of the test finds
             // the removals gone.
             RunLoop::advance(400.0 * 24 * 3600);
             list->setDone(ids[5], true);
         }},
    };
    for (const Step& step : steps) {
        step.change();
        ASSERT_TRUE(DataFile::flush()) << step.name;
        EXPECT_EQ(DataFile::read(path()).value_or(""), Json::serialize(list->state().toJson()))
            << step.name;
        // The file's bytes may be right while the loading is wrong, so the state is also read
        // back, removals included.
        EXPECT_EQ(SharedList(kKey).state(), list->state()) << step.name;
        // The sync's row, from either side of the pair.
        EXPECT_EQ(list->row(false), Json::serialize(list->state().toJson())) << step.name;
        EXPECT_EQ(list->row(true), Json::serialize(swapped(list->state()).toJson())) << step.name;
    }
    EXPECT_TRUE(list->state().removed.isEmpty());
}

TEST_F(SharedListFixture, WhatIsNotChangedIsWrittenBackAsItWasRead) {
    // The two ids come from ListItem's defaults and have to differ, since the tick on b.id must
    // leave a alone.
    const ListItem a{.text = "a", .added = RunLoop::now()}, b{.text = "b", .added = RunLoop::now()};
    const ListState state{.items = {a, b}, .removed = {{QUuid::createUuid(), RunLoop::now()}}};
    // Laid out by another hand: indented, which this class never writes.
    const QByteArray asRead = Json::serialize(state.toJson(), false);
    // Splits the array into the bytes of its elements, here the entries a and b and then the
    // removal, so that layout can be compared as well as content.
    const auto elements = Json::splitArray(asRead);
    ASSERT_TRUE(DataFile::write(path(), asRead));

    auto list = open();
    // Touches the second element alone. That one is written compactly, while its neighbours keep
    // their indentation byte for byte.
    list->setDone(b.id, true);
    ASSERT_TRUE(DataFile::flush());
    const QByteArray written = DataFile::read(path()).value_or("");
    const auto now = Json::splitArray(written);
    ASSERT_TRUE(now && now->size() == 3);
    EXPECT_EQ((*now)[0], (*elements)[0]) << "untouched entry";
    EXPECT_EQ((*now)[1], Json::serialize(list->items()[1].toJson())) << "ticked entry";
    EXPECT_EQ((*now)[2], (*elements)[2]) << "untouched removal";
    EXPECT_EQ(SharedList(kKey).state(), list->state());
    // An entry laid out otherwise is encoded anew for the partner's side.
    EXPECT_EQ(ListState::fromJson(*Json::parse(list->row(true))), swapped(list->state()));

    // A file whose elements do not stand for the list one by one (an entry
    // and its own removal) is written anew whole.
    ListState odd = state;
    odd.removed.insert(a.id, RunLoop::now());
    QJsonArray both = odd.toJson();
    // Puts the entry for a into the same array as the removal of a, so elements and list entries
    // no longer match one to one.
    both.prepend(a.toJson());
    DataFile::remove(path());
    ASSERT_TRUE(DataFile::write(path(), Json::serialize(both, false)));
    auto again = open();
    again->setDone(b.id, true);
    ASSERT_TRUE(DataFile::flush());
    EXPECT_EQ(DataFile::read(path()).value_or(""), Json::serialize(again->state().toJson()));
    // The removal wins over the entry: a is gone and b is left.
    EXPECT_EQ(again->items().size(), 1);
}
