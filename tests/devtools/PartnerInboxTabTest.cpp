/*
 * Drives the tab that lists what was sent to the partner, and the rows in which the partner's
 * answer is played. Items are recorded in the shared outbox, and a row answers through the logged
 * partner actions and the announcer. The tests then read the result back from the outbox, the log,
 * the collected announcements and the reminder store. Because these stores are shared, each test
 * starts with a fixture that empties them.
 */
#include "PartnerSupport.h"
#include "devtools/OutRow.h"
#include "devtools/PartnerInboxTab.h"
#include "games/GameStore.h"
#include "platform/Lang.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using K = EventKind;

struct Inbox {
    VirtualTime vt;
    PartnerLog log;
    QStringList announced;
    // Read before the constructor body installs its own announcer, so the destructor can put the
    // old one back. Without that, the global function would keep a pointer to a destroyed fixture.
    std::function<void(const QString&)> previous = GameStore::announcer();
    Inbox() {
        emptyStores();
        GameStore::announcer() = [this](const QString& text) { announced << text; };
    }
    ~Inbox() { GameStore::announcer() = previous; }
    const OutItem& sent(K kind, std::optional<QString> text = std::nullopt) {
        Outbox::shared().record({.kind = kind, .text = text});
        // The outbox keeps its newest item first, so the first item is the one just recorded.
        return Outbox::shared().items().first();
    }
    // An empty result means either that the item has no reaction or that no item has this id.
    std::optional<QString> reaction(const QUuid& id) const {
        for (const OutItem& item : Outbox::shared().items()) {
            if (item.id == id) return item.reaction;
        }
        return std::nullopt;
    }
};

}  // namespace

TEST(PartnerInboxTab, ListsTheSendsNewestFirstAndFollowsTheHistory) {
    Inbox in;
    PartnerInboxTab tab(in.log.actions(), Outbox::shared());
    EXPECT_TRUE(tab.rows().isEmpty());
    in.sent(K::heart);
    in.sent(K::note, "Bir");
    in.sent(K::onMyWay);
    QList<QUuid> shown;
    for (OutRow* row : tab.rows()) shown << row->item().id;
    QList<QUuid> history;
    for (const OutItem& item : Outbox::shared().items()) history << item.id;
    EXPECT_EQ(shown.size(), 3);
    // Comparing ids in order proves both that no row is missing and that the rows follow the
    // outbox's own order.
    EXPECT_EQ(shown, history);
    EXPECT_EQ(tab.rows().first()->item().kind, K::onMyWay);

    // A card keeps its open reply field when another item arrives.
    tab.rows().first()->startReply();
    in.sent(K::clip, "link");
    // The newer clip takes position 0, so the card with the open reply is now at 1. Rebuilding all
    // rows on each change would lose the field and what was typed in it.
    EXPECT_TRUE(tab.rows().at(1)->replying());

    Outbox::shared().clear();
    EXPECT_TRUE(tab.rows().isEmpty());
}

TEST(PartnerInboxTab, AnswersAreStoredAsReactionsAndPlayThePartnersSide) {
    Inbox in;
    struct Case {
        const char* name;
        K kind;
        // Answers in kind play a partner action and announce nothing; likes do the reverse.
        bool inKind;  // the heart / miss-you / good-night button, else the like button
        QString reaction;
        QString played;     // partner action
        QString announced;  // toast text
    } cases[] = {
        {"heart", K::heart, true, "❤️", "heart", {}},
        {"miss you", K::missYou, true, "🥺", "missYou", {}},
        {"good night", K::goodnight, true, "🌙", "goodnight", {}},
        {"on my way",
         K::onMyWay,
         false,
         "👍",
         {},
         T("👍 %@: Tamam, bekliyorum 🏠", GameStore::partnerName())},
        {"clip",
         K::clip,
         false,
         "❤️",
         {},
         T("❤️ %@ paylaştığını sevdi", GameStore::partnerName())},
        {"note",
         K::note,
         false,
         "❤️",
         {},
         T("❤️ %@ notunu sevdi", GameStore::partnerName())},
    };
    for (const Case& c : cases) {
        in.log.calls.clear();
        in.announced.clear();
        // A copy is taken because answering changes the stored item, while the id is still needed
        // to look up the reaction.
        const OutItem item =
            in.sent(c.kind, c.kind == K::clip || c.kind == K::note ? std::optional<QString>("metin")
                                                                   : std::nullopt);
        // Counted after the new item is recorded and before it is answered, so a like on it must
        // lower the count by exactly one, whatever earlier cases left.
        const int waiting = Outbox::shared().waiting();
        OutRow row(item, in.log.actions());
        c.inKind ? row.answerInKind() : row.like();
        EXPECT_EQ(in.reaction(item.id), c.reaction) << c.name;
        EXPECT_EQ(in.log.calls, c.played.isEmpty() ? QStringList{} : QStringList{c.played})
            << c.name;
        EXPECT_EQ(in.announced, c.announced.isEmpty() ? QStringList{} : QStringList{c.announced})
            << c.name;
        if (!c.inKind) {
            EXPECT_EQ(Outbox::shared().waiting(), waiting - 1) << c.name;
        }
    }
}

TEST(PartnerInboxTab, AWrittenReplyBecomesTheReactionAndANoteFromThePartner) {
    Inbox in;
    const OutItem item = in.sent(K::note, "Ne yapıyorsun?");
    OutRow row(item, in.log.actions());
    row.startReply();
    ASSERT_TRUE(row.replyField());
    // A reply of nothing but white space is refused: the field stays open, and neither a reaction
    // nor a reminder is stored.
    row.replyField()->setText("  \n ");
    row.sendReply();
    EXPECT_TRUE(row.replying());
    EXPECT_FALSE(in.reaction(item.id));
    EXPECT_TRUE(ReminderStore::shared().items().isEmpty());

    row.replyField()->setText("  tamam ");
    row.sendReply();
    EXPECT_FALSE(row.replying());
    // The text is trimmed once for both uses: "  tamam " becomes "tamam" as the reaction and as
    // the partner's note.
    EXPECT_EQ(in.reaction(item.id), "tamam");
    ASSERT_EQ(ReminderStore::shared().items().size(), 1);
    EXPECT_EQ(ReminderStore::shared().items().first().kind, Reminder::Kind::partner);
    EXPECT_EQ(ReminderStore::shared().items().first().text, "tamam");

    // A reply that happens to be a single mark reads as a reaction.
    EXPECT_EQ(OutRow::reactionLine("🥺"), T("%@ Tepki verdin", "🥺"));
    EXPECT_EQ(OutRow::reactionLine("tamam"), T("↳ Cevabın: %@", "tamam"));
}

TEST(PartnerInboxTab, ASentNoteShowsItsWholeHandwriting) {
    Inbox in;
    in.sent(K::note, "Komm heute Abend früh nach Hause, ich koche für dich 💕");
    PartnerInboxTab tab(in.log.actions(), Outbox::shared());
    tab.resize(560, 600);
    tab.show();
    // Lets pending layout work run, so that the heights read below are the final ones.
    QCoreApplication::processEvents();
    QLabel* paper = nullptr;
    // The note's paper is found as the label that wraps its words; if several do, the last one
    // found is used.
    for (QLabel* label : tab.rows().first()->findChildren<QLabel*>())
        if (label->wordWrap()) paper = label;
    ASSERT_TRUE(paper);
    // Wrapped text needs more height as the width shrinks, so the label is measured at the width
    // it really got. Anything lower would cut off the last lines.
    EXPECT_GE(paper->height(), paper->heightForWidth(paper->width()));
    Outbox::shared().clear();
}
