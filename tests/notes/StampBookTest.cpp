/*
 * Checks the stamp catalogue and the book that records which stamps were earned: awarding by id,
 * counting towards thresholds, and reading the stored entry back. The fixture's book reports each
 * earning moment through onEarned into shown, so a test calls saved() and then advances the
 * virtual clock before it looks there. Whether a stamp is held is known as soon as award() or
 * count() returns; only the moment waits. The settings entry outlives a book, so it is removed
 * before and after each fixture test.
 */
#include "notes/ReminderStore.h"
#include "notes/StampBook.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A fresh book on an empty entry, its earning moments recorded.
class StampBookFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        Settings::remove(Storage::key("stampBook"));
        book = std::make_unique<StampBook>();
        book->onEarned = [this](const Stamp& s) { shown << s.id; };
    }
    void TearDown() override { Settings::remove(Storage::key("stampBook")); }

    // A stamp is shown once the book is on the disk.
    static void saved() {
        DataFile::flush();
        QCoreApplication::processEvents();
    }

    // Declared ahead of book, so virtual time is in place before the book is made and until after
    // it is destroyed.
    VirtualTime vt;
    std::unique_ptr<StampBook> book;
    QStringList shown;
};

}  // namespace

TEST(Stamp, CatalogueOfTenInOrder) {
    QStringList ids;
    for (const Stamp& s : Stamp::all()) ids << s.id;
    EXPECT_EQ(ids,
              (QStringList{"first_letter", "first_reply", "handwriting", "hearts_10", "hearts_100",
                           "night_owl", "sharer", "list_master", "on_my_way", "anniversary"}));
    EXPECT_EQ(Stamp::find("on_my_way")->hint, "İlk kez \"Çıktım\" de");
    EXPECT_EQ(Stamp::find("handwriting")->emoji, QString::fromUtf8("\U0001F58B\uFE0F"));
    EXPECT_EQ(Stamp::find("nope"), std::nullopt);
}

TEST_F(StampBookFixture, AStampIsEarnedOnceAndStampsItsLetter) {
    ReminderStore::shared().useTestStore();
    Reminder letter;
    letter.kind = Reminder::Kind::partner;
    letter.text = "merhaba";
    letter.due = RunLoop::now().addDays(1);
    ReminderStore::shared().add(letter);
    // The copy carries the letter's id too, so it needs a new one to stand as a second letter.
    Reminder other = letter;
    other.id = Json::newUuid();
    ReminderStore::shared().add(other);

    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged);
    EXPECT_TRUE(book->award("first_letter", letter.id));
    EXPECT_TRUE(book->has("first_letter"));
    EXPECT_EQ(book->earned().value("first_letter"), RunLoop::now());
    EXPECT_EQ(ReminderStore::shared().reminder(letter.id)->stamp, "first_letter");
    EXPECT_GE(changed.count(), 1);
    saved();
    // A hundredth of a second short of the delay nothing may be shown yet; the next 0.01 completes
    // it.
    RunLoop::advance(StampBook::kMomentDelay - 0.01);
    EXPECT_TRUE(shown.isEmpty());
    RunLoop::advance(0.01);
    EXPECT_EQ(shown, QStringList{"first_letter"});

    // A second award of a held stamp returns false and must leave the other letter unstamped.
    EXPECT_FALSE(book->award("first_letter", other.id));
    EXPECT_EQ(ReminderStore::shared().reminder(other.id)->stamp, std::nullopt);
    EXPECT_FALSE(book->award("birthday"));
    EXPECT_FALSE(book->has("birthday"));
    // A letter the store does not hold: the stamp is still earned.
    EXPECT_TRUE(book->award("night_owl", Json::newUuid()));
    saved();
    RunLoop::advance(1);
    EXPECT_EQ(shown, (QStringList{"first_letter", "night_owl"}));

    // The book comes back as it was saved.
    StampBook again;
    EXPECT_EQ(again.earned(), book->earned());
}

TEST_F(StampBookFixture, CountersEarnAtTheirThresholdsOnce) {
    // Rows build on each other in one book: hearts goes 9, 10, 99, 100, and a stamp is added only
    // at 10 and 100. Kisses are counted to 50 without earning one. The earned lists are in key
    // order, so list_master stands before sharer although it came later.
    struct Row {
        const char* counter;
        int counts;
        QStringList earned;
    } rows[] = {
        {"hearts", 9, {}},
        {"hearts", 1, {"hearts_10"}},
        {"hearts", 89, {"hearts_10"}},
        {"hearts", 1, {"hearts_10", "hearts_100"}},
        {"shares", 10, {"hearts_10", "hearts_100", "sharer"}},
        {"listDone", 10, {"hearts_10", "hearts_100", "list_master", "sharer"}},
        {"kisses", 50, {"hearts_10", "hearts_100", "list_master", "sharer"}},
    };
    for (const Row& row : rows) {
        for (int i = 0; i < row.counts; ++i) book->count(row.counter);
        EXPECT_EQ(book->earned().keys(), row.earned) << row.counter;
    }
    EXPECT_EQ(book->counter("hearts"), 100);
    EXPECT_EQ(book->counter("kisses"), 50);
    saved();
    RunLoop::advance(1);
    // Unlike keys(), shown keeps the order of earning.
    EXPECT_EQ(shown, (QStringList{"hearts_10", "hearts_100", "sharer", "list_master"}));
}

TEST_F(StampBookFixture, StoredBooksAreReadOrDroppedWhole) {
    const QString key = Storage::key("stampBook");
    const qint64 max = std::numeric_limits<qint64>::max();
    // A refused entry leaves an empty book, so hearts is 1 after the count instead of 4 + 1 = 5,
    // and a sharer stamp in the same text is lost with it. In the last row one more count would
    // overflow, so the counter stays at its maximum.
    struct Row {
        const char* name;
        QByteArray stored;
        qint64 hearts;  // after one more count
        bool earnedKept;
    } rows[] = {
        {"a good book", R"({"earned":{"sharer":800000000.5},"counters":{"hearts":4}})", 5, true},
        {"without counters", R"({"earned":{"sharer":800000000.5}})", 1, false},
        {"a counter with a fraction", R"({"earned":{"sharer":1},"counters":{"hearts":4.5}})", 1,
         false},
        {"a counter as text", R"({"earned":{},"counters":{"hearts":"4"}})", 1, false},
        {"a date far beyond any clock", R"({"earned":{"sharer":1e300},"counters":{}})", 1, false},
        {"a counter at the limit stays there",
         R"({"earned":{"sharer":1},"counters":{"hearts":9223372036854775807}})", max, true},
    };
    for (const Row& row : rows) {
        Settings::set(key, row.stored);
        StampBook b;
        b.count("hearts");
        EXPECT_EQ(b.counter("hearts"), row.hearts) << row.name;
        EXPECT_EQ(b.has("sharer"), row.earnedKept) << row.name;
    }
}
