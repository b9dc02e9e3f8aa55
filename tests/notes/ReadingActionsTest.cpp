/*
 * Checks what a reader's actions on a note leave behind, mostly without a card: the stored note,
 * the history, the stamps, the cloud client's queue and the words returned for a toast. The
 * fixture gives the actions a client of their own and records the voice and list links in plain
 * lists. Most tests are tables whose rows carry an action or a note with the expected traces.
 * History, stamps and the pair flag live in shared settings, so they are cleared between tests
 * and, where rows would disturb each other, between rows.
 */
#include "cloud/CoupleCloud.h"
#include "notes/NoteCardView.h"
#include "notes/Outbox.h"
#include "notes/ReadingActions.h"
#include "notes/ReminderStore.h"
#include "notes/StampBook.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "stage/Sfx.h"
#include "support/SendStates.h"
#include "support/TestEnv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A note in the store, a cloud client of its own that the actions send
// on, an empty history and stamp book, and what the links were asked.
class ReadingActionsTest : public ::testing::Test {
  protected:
    VirtualTime vt;
    QTemporaryDir dir;
    CloudProfile profile;
    // Numbers the profiles, so each client gets a key prefix of its own: "reading-test-1.", then
    // "reading-test-2." and so on.
    int clouds = 0;
    std::unique_ptr<CoupleCloud> cloud;
    QList<QString> played, toggled;
    QList<QUuid> ticked;
    // A copy of the rule taken before a test replaces it; TearDown() puts it back.
    std::function<bool()> quiet = Sfx::quietRule();

    void SetUp() override {
        // The history and the stamp book are kept in the settings, which
        // outlive a test.
        Outbox::shared().clear();
        Settings::remove(Storage::key("stampBook"));
        ReadingActions::links() = {.playVoice = [this](const QString& p) { played << p; },
                                   .toggleVoice = [this](const QString& p) { toggled << p; },
                                   .tickListItem = [this](const QUuid& id) { ticked << id; }};
        // This also builds the first client; without it `cloud` would be null when a test
        // dereferences it.
        setPairedKnown(false);
    }
    void TearDown() override {
        Settings::remove(profile.key(CoupleCloud::kPairedKnownKey));
        // The links capture this fixture, so they must not outlive it.
        ReadingActions::links() = {};
        Sfx::quietRule() = quiet;
    }

    // Without a backend, a pair known from before makes sends wait; without
    // one they are refused.
    // A new client each time, so that no queue is left from the one before.
    void setPairedKnown(bool known) {
        cloud.reset();
        // Must run while `profile` is still the old one, as the key is made from it. After the
        // next line the old flag could no longer be reached and would stay in the settings.
        Settings::remove(profile.key(CoupleCloud::kPairedKnownKey));
        profile = {QString("reading-test-%1.").arg(++clouds), dir.path()};
        // Written before the client is built, so the client finds the flag whenever it first
        // looks.
        Settings::set(profile.key(CoupleCloud::kPairedKnownKey), known);
        cloud = std::make_unique<CoupleCloud>(
            CloudBackend{"http://127.0.0.1:9", CloudConfig::kDefaultKey}, profile);
    }

    // Reads the note back from the store, because the caller's Reminder is a separate copy that
    // the actions don't update. The note must have been added before, since the result is
    // dereferenced unchecked.
    Reminder stored(const Reminder& r) const { return *ReminderStore::shared().reminder(r.id); }
};

// Puts the note in the store as already delivered and returns a copy with the same id. Fields that
// a test sets on the copy afterwards don't reach the store.
Reminder note(Reminder::Kind kind, QString text = "Bu akşam?") {
    Reminder r{.kind = kind, .text = text, .due = RunLoop::now(), .delivered = true};
    ReminderStore::shared().add(r);
    return r;
}

}  // namespace

TEST_F(ReadingActionsTest, EachActionLeavesTheStoreHistoryStampsAndWordsItShould) {
    using Kind = EventKind;
    // One action and the traces expected when a pair is known. The loop below works out the
    // refused case from the same row, so a row is written once for both.
    struct Row {
        const char* name;
        Reminder::Kind kind;
        // The action; what the card would show for it.
        std::function<std::optional<QString>(ReadingActions&)> act;
        std::optional<QString> said;  // a sent item's outcome when "sent"
        bool done;
        std::optional<QString> reply;
        QList<std::pair<Kind, QString>> history;
        qint64 hearts;
        bool firstReply, ticked;
    };
    // A marker, not a text to be shown: a row with this value expects the toast of the send state
    // being tried, whether that is a success or a refusal.
    const std::optional<QString> sent = "sent";
    const Row rows[] = {
        {"like",
         Reminder::Kind::partner,
         [](ReadingActions& a) { return a.like(); },
         sent,
         false,
         std::nullopt,
         {{Kind::liked, "Bu akşam?"}},
         1,
         false,
         false},
        {"like three times",
         Reminder::Kind::partner,
         [](ReadingActions& a) {
             const auto first = a.like();
             // Once it went, later likes say nothing; a refused one is
             // refused again.
             const auto again = a.liked() ? std::nullopt : first;
             // With a pair, the first like returns its toast and these two return nothing. Without
             // one, all three return the same refusal. The row still expects a single heart and a
             // single history entry.
             EXPECT_EQ(a.like(), again);
             EXPECT_EQ(a.like(), again);
             return first;
         },
         sent,
         false,
         std::nullopt,
         {{Kind::liked, "Bu akşam?"}},
         1,
         false,
         false},
        {"reply",
         Reminder::Kind::partner,
         [](ReadingActions& a) -> std::optional<QString> {
             const auto r = a.reply("  Olur, sekizde!\n ");
             // Nothing comes back only for a blank text. A refused reply still has a value, whose
             // toast carries the refusal.
             if (!r) return std::nullopt;
             EXPECT_EQ(r->text, "Olur, sekizde!");
             return r->toast;
         },
         sent,
         false,
         "Olur, sekizde!",
         {{Kind::reply, "Olur, sekizde!"}},
         0,
         true,
         false},
        {"blank reply",
         Reminder::Kind::partner,
         [](ReadingActions& a) -> std::optional<QString> {
             EXPECT_FALSE(a.reply("  \n ").has_value());
             return std::nullopt;
         },
         std::nullopt,
         false,
         std::nullopt,
         {},
         0,
         false,
         false},
        {"put away",
         Reminder::Kind::morning,
         [](ReadingActions& a) -> std::optional<QString> {
             a.putAway();
             return std::nullopt;
         },
         std::nullopt,
         true,
         std::nullopt,
         {},
         0,
         false,
         false},
        {"thrown away",
         Reminder::Kind::mine,
         [](ReadingActions& a) -> std::optional<QString> { return a.throwAway(); },
         T("Bitti ✓"),
         true,
         std::nullopt,
         {},
         0,
         false,
         false},
        {"checked",
         Reminder::Kind::list,
         [](ReadingActions& a) -> std::optional<QString> {
             // Checking ticks the entry through the link but doesn't mark the note done, hence
             // `done` is false in this row. Putting the note away is a separate action.
             a.check();
             return std::nullopt;
         },
         std::nullopt,
         false,
         std::nullopt,
         {},
         0,
         false,
         true},
    };
    const auto states = sendStates();
    for (const auto& state : states) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(state.name) + ": " + row.name);
            // Replaces the client for each row, so the queue compared below holds this row's sends
            // alone.
            setPairedKnown(state.pairedKnown);
            Outbox::shared().clear();
            // The saved stamps go before the new book is made, so it has none of the last row's to
            // find. Replacing the book then drops those held in memory.
            Settings::remove(Storage::key("stampBook"));
            StampBook::shared() = StampBook();
            ticked.clear();
            Reminder r = note(row.kind);
            // Set on the copy after the note was stored, so the id seen in `ticked` has to come
            // from the Reminder given to the actions.
            r.listItemID = QUuid::createUuid();
            ReadingActions actions(r, *cloud);

            // Runs the action; all the checks below look at what it left.
            EXPECT_EQ(row.act(actions), row.said == sent ? state.toast : row.said);
            // Without a pair, what would have gone to the partner leaves
            // nothing behind: no reply on the note, no history, no stamps.
            const bool refused = row.said == sent && !state.pairedKnown;
            // A row with hearts is a row that likes, so the heart count doubles as the expected
            // liked state.
            EXPECT_EQ(actions.liked(), row.hearts > 0 && !refused);
            EXPECT_EQ(stored(r).done, row.done);
            EXPECT_EQ(stored(r).reply, refused ? std::nullopt : row.reply);
            QList<std::pair<Kind, QString>> history;
            for (const OutItem& item : Outbox::shared().items())
                history.append({item.kind, item.text.value_or(QString())});
            const QList<std::pair<Kind, QString>> none;
            EXPECT_EQ(history, refused ? none : row.history);
            // What reaches the partner: once, and only while there is a pair.
            QStringList queued;
            // The queue is compared by kind in order. For "like" with a pair it holds one entry,
            // the wire name of Kind::liked; for a refused like it is empty.
            for (const auto& pending : cloud->queue()) queued << pending.kind;
            QStringList expected;
            if (state.pairedKnown)
                for (const auto& item : row.history) expected << EventKinds::wire(item.first);
            EXPECT_EQ(queued, expected);
            EXPECT_EQ(StampBook::shared().counter("hearts"), refused ? 0 : row.hearts);
            EXPECT_EQ(StampBook::shared().has("first_reply"), row.firstReply && !refused);
            EXPECT_EQ(ticked, row.ticked ? QList<QUuid>{*r.listItemID} : QList<QUuid>{});
        }
    }
}

TEST_F(ReadingActionsTest, ReadingALetterEarnsItsStamps) {
    Reminder inked = note(Reminder::Kind::partner, "");
    // One stroke without any points given is enough for the letter to count as handwritten, even
    // with its text empty.
    inked.strokes = QList<Stroke>{Stroke{}};
    struct Row {
        const char* name;
        Reminder note;
        int hour;
        QStringList stamps;
    };
    // The clock is set to half past each hour: 4:30 still earns the night stamp and 5:30 no longer
    // does. The list row shows that the hour alone is not enough, as 2:30 earns nothing there.
    const Row rows[] = {
        {"a handwritten letter by day", inked, 10, {"first_letter", "handwriting"}},
        {"my own note at night", note(Reminder::Kind::mine), 4, {"night_owl"}},
        {"my own note at five", note(Reminder::Kind::mine), 5, {}},
        {"a list item at night", note(Reminder::Kind::list), 2, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Settings::remove(Storage::key("stampBook"));
        StampBook::shared() = StampBook();
        RunLoop::useVirtualTime(QDateTime(QDate(2026, 3, 2), QTime(row.hour, 30), Qt::LocalTime));
        ReadingActions(row.note, *cloud).opened();
        QStringList earned = StampBook::shared().earned().keys();
        // The lists are compared in order, so a row with several stamps must name them in the
        // order that keys() returns them.
        EXPECT_EQ(earned, row.stamps);
    }
}

TEST_F(ReadingActionsTest, AVoiceNotePlaysFromItsFolderOnlyAndNotByItselfInTheQuiet) {
    struct Row {
        const char* name;
        std::optional<QString> file;
        bool night;
        int played, toggled;
    };
    // `played` counts the playing by itself, `toggled` the press on the pill. The quiet stops the
    // first only, while a name that is not a plain file name stops both.
    const Row rows[] = {
        {"by day", "B.m4a", false, 1, 1},
        {"in the quiet the pill still plays", "B.m4a", true, 0, 1},
        {"a path out of the folder", "../../secret", false, 0, 0},
        {"a folder name", "..", false, 0, 0},
        {"an empty name", "", false, 0, 0},
        {"no voice", std::nullopt, false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        played.clear();
        toggled.clear();
        Sfx::quietRule() = [night = row.night] { return night; };
        Reminder r = note(Reminder::Kind::partner);
        r.audioFile = row.file;
        ReadingActions actions(r, *cloud);
        EXPECT_EQ(actions.playByItself(), row.played == 1);
        actions.listen();
        EXPECT_EQ(played.size(), row.played);
        EXPECT_EQ(toggled.size(), row.toggled);
        // The path depends on the file name alone, so it is there in the quiet too, when
        // playByItself() has returned false.
        EXPECT_EQ(actions.voicePath().has_value(), row.toggled == 1);
        for (const QString& path : played + toggled) EXPECT_TRUE(path.endsWith("/B.m4a"));
    }
}

TEST_F(ReadingActionsTest, ACardLeftAloneStaysForEveryLineOfItsLetter) {
    // The sentence has 35 characters, and 86 of them make 3,010.
    const QString longLetter = QString("Seni çok özledim, akşam erken gel; ").repeated(86);
    ASSERT_GE(longLetter.size(), 3000);
    // The 40 s include the writing, while the table counts from the end of it. If writing takes
    // 1.5 s, 38.5 s remain, so the row accepts 38 to 40.
    Reminder voice{.kind = Reminder::Kind::partner, .text = "🎙️", .audioFile = "A.m4a"};
    struct Row {
        const char* name;
        Reminder note;
        double atLeast, atMost;  // beyond the handwriting's own time
    };
    // Past the first 12 s, a letter gets 3 s for each line below the view: 34 such lines give 12 +
    // 102 = 114 s. This extra part ends at 300 s, reached at 100 lines, so the longest wait is 312
    // s after the writing.
    const Row rows[] = {
        {"a short letter: 12 s after its writing",
         {.kind = Reminder::Kind::partner, .text = "Selam"},
         12,
         12},
        {"a list entry: 6 s", {.kind = Reminder::Kind::list, .text = "Süt"}, 6, 6},
        {"a voice note: at least 40 s", voice, 38, 40},
        // 40 to 60 lines as the hand lays them out, 6 in view: every line
        // below holds it 3 s more.
        {"3,000 characters: every line counted",
         {.kind = Reminder::Kind::partner, .text = longLetter},
         12 + 30 * 3,
         12 + 60 * 3},
        {"a letter of 100,000 characters: five minutes at most",
         {.kind = Reminder::Kind::partner, .text = QString("ab ").repeated(33000)},
         312,
         312},
    };
    for (const Row& row : rows) {
        NoteCardView card(row.note, 1);
        const double writing = card.writeOn();
        const double after =
            ReadingActions(row.note, *cloud).leavesAfter(writing, card.linesBelow());
        // The slack of 1e-9 absorbs rounding in the subtraction; rows with equal bounds could fail
        // without it.
        EXPECT_GE(after - writing, row.atLeast - 1e-9) << row.name;
        EXPECT_LE(after - writing, row.atMost + 1e-9) << row.name;
    }
}

TEST_F(ReadingActionsTest, ALetterLeftUnreadStaysUnreadUntilItsCardIsClosedByHand) {
    struct Row {
        const char* name;
        Reminder::Kind kind;
        std::function<void(ReadingActions&)> act;
        bool done;
        std::optional<bool> unread;
    };
    // The argument of leftAlone() says whether the last line was seen. `unread` is either true or
    // not set at all; a letter that has been read goes back to no value, not to false.
    const Row rows[] = {
        {"left alone, never seen whole", Reminder::Kind::partner,
         [](ReadingActions& a) { a.leftAlone(false); }, true, true},
        {"left alone after reading to the last line", Reminder::Kind::partner,
         [](ReadingActions& a) { a.leftAlone(true); }, true, std::nullopt},
        {"a list notice left alone is no unread letter", Reminder::Kind::list,
         [](ReadingActions& a) { a.leftAlone(false); }, true, std::nullopt},
        {"left unread, then opened again and put away", Reminder::Kind::partner,
         [](ReadingActions& a) {
             // The same actions object goes on after leftAlone(), standing for the card being
             // opened again from the store.
             a.leftAlone(false);
             a.putAway();
         },
         true, std::nullopt},
        {"left unread, then opened again and pinned", Reminder::Kind::partner,
         [](ReadingActions& a) {
             a.leftAlone(false);
             a.pinnedByHand();
         },
         true, std::nullopt},
        {"left unread, then opened again and answered", Reminder::Kind::partner,
         [](ReadingActions& a) {
             a.leftAlone(false);
             // No pair is known here, so the reply is refused; the letter must count as read all
             // the same once it is put away.
             a.reply("Geliyorum");
             a.putAway();
         },
         true, std::nullopt},
    };
    for (const Row& row : rows) {
        const Reminder r = note(row.kind);
        ReadingActions actions(r, *cloud);
        row.act(actions);
        EXPECT_EQ(stored(r).done, row.done) << row.name;
        EXPECT_EQ(stored(r).unread, row.unread) << row.name;
    }
}
