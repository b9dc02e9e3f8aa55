/*
 * Tests the three steps behind the smart input: guess chooses an intent from the text, preview
 * tells what sending would do, and perform does it. The intent given to preview and perform
 * decides, whatever guess would have said. Perform writes to shared stores, namely the drawer, the
 * outbox, the reminders and the list, and partner notes also enter the cloud queue. The fixture
 * supplies a fake screen and a virtual clock, and tests advance that clock or flush the files
 * before checking toasts and pins that come later.
 */
#include "notes/SmartInput.h"

#include "cloud/CoupleCloud.h"
#include "notes/Outbox.h"
#include "notes/PinBoard.h"
#include "notes/ReminderStore.h"
#include "notes/SharedDrawer.h"
#include "notes/SharedList.h"
#include "platform/DataFile.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "stage/Toast.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"
#include "support/ToastText.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Virtual time starts on Monday 2 March 2026 at 13:00 in the test zone (UTC+3).
QDateTime local(int day, int hour, int minute) {
    // The day is a day of March 2026, so 2 is today and 3 is tomorrow.
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime);
}

}  // namespace

// The rows show the rules in order of precedence: list markers, questions without a digit, times,
// shopping words, and the partner for the rest. "+ yarın 9'da doktor" is thus a list entry in
// spite of its time. "süt bitti" is short enough for the list, but "süt, ekmek, yumurta, peynir,
// zeytin" has five words and goes to the partner.
TEST(SmartInput, GuessReadsMarkersQuestionsTimesAndShoppingWords) {
    VirtualTime clock;
    const struct {
        const char* text;
        Intent intent;
    } rows[] = {
        // Blank.
        {"", Intent::partner},
        {" \n\t", Intent::partner},
        // List markers win over everything, after Turkish lower-casing.
        {"Liste: pil", Intent::list},
        {"LİSTE: süt", Intent::list},
        {"+ ampul", Intent::list},
        {"+ yarın 9'da doktor", Intent::list},
        {"+", Intent::list},
        // Questions without a digit go to the partner, whatever else they hold.
        {"Ekmek alır mısın?", Intent::partner},
        {"yarın süt?", Intent::partner},
        {"bugün ne yiyelim", Intent::partner},
        {"nasıl geçti", Intent::partner},
        {"süt kaç para", Intent::partner},
        // ...while a digit sends them on to the time rule.
        {"yarın 9'da gelir misin?", Intent::remind},
        {"5'te mi?", Intent::remind},
        // A time with a digit, a repeat interval or a time word.
        {"yarın 9'da doktor", Intent::remind},
        {"10 dk sonra çayı kapat", Intent::remind},
        {"her dakika esne", Intent::remind},
        {"her sabah vitamin", Intent::remind},
        {"yarın", Intent::remind},
        {"cuma görüşürüz", Intent::remind},
        {"akşam 8 ilaç", Intent::remind},
        // A time of day alone is not enough for a reminder.
        {"akşam yemeği", Intent::partner},
        {"sabah kahve", Intent::list},
        // Shopping words and list verbs in four words or fewer.
        {"süt bitti", Intent::list},
        {"SÜT", Intent::list},
        {"deterjan kalmadı", Intent::list},
        {"bunu almak lazım", Intent::list},
        {"tuvalet kağıdı", Intent::list},
        {"süt'ü unutma", Intent::list},
        {"alınacak: ampul", Intent::list},
        {"eve gelirken süt ve ekmek al", Intent::partner},
        {"süt, ekmek, yumurta, peynir, zeytin", Intent::partner},
        {"dişçiye gitmeyi unutma", Intent::partner},
        {"Seni özledim", Intent::partner},
    };
    for (const auto& row : rows) {
        // The raw text is added to the message because the loop has no other sign of which row
        // failed.
        EXPECT_EQ(SmartInput::guess(QString::fromUtf8(row.text)), row.intent) << row.text;
    }
}

// Times follow from the clock's start at 13:00: ten minutes on is 13:10, and a two-hour repeat
// first falls at 15:00. If nothing is left beside the time, the preview ends after the time.
TEST(SmartInput, PreviewTellsWhatSendingWillDo) {
    VirtualTime clock;
    const struct {
        const char* text;
        Intent intent;
        QString preview;
    } rows[] = {
        {"  ", Intent::remind,
         "Ne yazarsan yaz; ne olduğunu ben anlarım. Enter: gönder · Tab: değiştir"},
        {"süt", Intent::partner, "💌 Ona not olarak gider"},
        {"süt", Intent::list, "🛒 Ortak listeye eklenir (ona da görünür)"},
        {"süt", Intent::mine, "📌 Panona iğnelenir"},
        {"su iç", Intent::remind, "⏰ Zaman yazmadın: 1 saat sonra hatırlatırım"},
        {"yarın 9'da doktor", Intent::remind, "⏰ Yarın 09:00 · “Doktor”"},
        {"10 dk sonra", Intent::remind, "⏰ 10 dk sonra (13:10)"},
        {"her 2 saatte bir su iç", Intent::remind, "🔁 Her 2 saatte (ilk: 15:00) · “Su iç”"},
        {"her gün 8'de", Intent::remind, "🔁 Her gün 08:00"},
        // Typed text is never read as placeholders.
        {"yarın 9'da ara %@ %1 %d", Intent::remind, "⏰ Yarın 09:00 · “Ara %@ %1 %d”"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SmartInput::preview(QString::fromUtf8(row.text), row.intent), row.preview)
            << row.text;
    }
}

namespace {

class SmartInputPerform : public ::testing::Test {
  protected:
    // One fake laptop screen, so that toasts and pins don't depend on the real displays.
    void SetUp() override { Screens::setFake(QList<Screen>{laptop()}); }
    void TearDown() override {
        // Time runs out before the fake screen is taken away, since windows may still be closing
        // on it.
        RunLoop::advance(5);  // let toasts and pins finish
        Settings::remove(Storage::key("pairedKnown"));
        Screens::setFake(std::nullopt);
    }

    // What is said of a change waits for its write.
    static void written() {
        // Both calls are needed, in this order: the flush finishes the write, and handling the
        // events then lets the waiting message appear.
        DataFile::flush();
        QCoreApplication::processEvents();
    }

    VirtualTime clock;
    // What the shared cloud client was given to send.
    static const QList<CoupleCloud::Pending>& sent() { return CoupleCloud::shared().queue(); }
    const QPointF from{700, 400};
};

}  // namespace

TEST_F(SmartInputPerform, PartnerNoteGoesToTheDrawerTheHistoryAndThePartner) {
    // Makes the pair count as known, without which the note would be refused as in the next test.
    Settings::set(Storage::key("pairedKnown"), true);
    SmartInput::perform("  Seni seviyorum \n", Intent::partner, from);
    // The drawer and the outbox keep the newest first, unlike the reminder store, where the tests
    // look at the last item.
    const SharedItem& shared = SharedDrawer::shared().items().first();
    EXPECT_TRUE(shared.sent);
    EXPECT_EQ(shared.text, "Seni seviyorum");
    EXPECT_FALSE(shared.image);
    EXPECT_EQ(Outbox::shared().items().first().kind, EventKind::note);
    EXPECT_EQ(Outbox::shared().items().first().text, "Seni seviyorum");
    ASSERT_EQ(sent().size(), 1);
    written();
    RunLoop::advance(1);
    // A pair known from before, but no answer from the backend yet: it waits.
    EXPECT_EQ(toastText(), "Bağlantı yok; gönderdiklerin bağlanınca ona gider ⏳");
}

TEST_F(SmartInputPerform, WithoutAnyPairAPartnerNoteIsRefusedAndNothingIsKeptAsSent) {
    Settings::set(Storage::key("pairedKnown"), false);
    const qsizetype history = Outbox::shared().items().size();
    const qsizetype drawer = SharedDrawer::shared().items().size();
    // The false result marks the refusal. Neither the drawer nor the outbox may then show the note
    // as sent.
    EXPECT_FALSE(SmartInput::perform("Seni seviyorum", Intent::partner, from));
    RunLoop::advance(1);
    EXPECT_EQ(toastText(), "Önce sevgilinle eşleş");
    EXPECT_EQ(Outbox::shared().items().size(), history);
    EXPECT_EQ(SharedDrawer::shared().items().size(), drawer);
    EXPECT_TRUE(sent().isEmpty());
}

// At 13:00 "su iç" names no time and falls due an hour later, at 14:00, with its text as typed.
// "her 2 saatte bir" is all time words, so the whole text is kept, with 7200 seconds between
// repeats. For "her gün 8'de ilaç" today's 08:00 has passed, so the first one is tomorrow's, and
// the daily flag is set instead of an interval.
TEST_F(SmartInputPerform, ReminderTakesTheParsedTimeOrAnHourFromNow) {
    const struct {
        const char* text;
        QString stored;
        QDateTime due;
        std::optional<double> every;
        std::optional<bool> daily;
        QString toast;
    } rows[] = {
        {"yarın 9'da doktor", "Doktor", local(3, 9, 0), {}, {}, "⏰ Yarın 09:00 için kuruldu"},
        {"su iç", "su iç", local(2, 14, 0), {}, {}, "⏰ Bugün 14:00 için kuruldu"},
        {"her 2 saatte bir",
         "her 2 saatte bir",
         local(2, 15, 0),
         7200,
         {},
         "⏰ Her 2 saatte (ilk: 15:00) için kuruldu"},
        {"her gün 8'de ilaç", "İlaç", local(3, 8, 0), {}, true, "⏰ Her gün 08:00 için kuruldu"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        SmartInput::perform(QString::fromUtf8(row.text), Intent::remind, from);
        const Reminder r = ReminderStore::shared().items().last();
        EXPECT_EQ(r.kind, Reminder::Kind::mine);
        EXPECT_EQ(r.text, row.stored);
        EXPECT_EQ(r.due, row.due);
        EXPECT_EQ(r.repeatEvery, row.every);
        EXPECT_EQ(r.repeatDaily, row.daily);
        EXPECT_FALSE(r.delivered);
        // A reminder made from typed text leaves these optional fields unset.
        EXPECT_FALSE(r.strokes || r.expires || r.seriesID || r.listItemID);
        EXPECT_EQ(toastText(), row.toast);
    }
    // Reminders for oneself put nothing in the cloud queue.
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(SmartInputPerform, ListEntryLosesItsMarkersAndAMarkerAloneAddsNothing) {
    const struct {
        const char* text;
        QString entry;
    } rows[] = {
        {"liste: + süt", "süt"},
        {"Liste:\tekmek ", "ekmek"},
        {"+peynir", "peynir"},
        {"LİSTE: süt", "LİSTE: süt"},  // markers are removed as written
        {"deterjan kalmadı", "deterjan kalmadı"},
    };
    for (const auto& row : rows) {
        // The toast of the previous row may still be up, so the check below asks that it is
        // unchanged, not that there is none.
        const StageWindow* shown = Toast::current();
        SmartInput::perform(QString::fromUtf8(row.text), Intent::list, from);
        const ListItem& item = SharedList::shared().items().first();
        EXPECT_EQ(item.text, row.entry) << row.text;
        EXPECT_FALSE(item.byPartner);
        EXPECT_EQ(Toast::current(), shown) << "said before the list is on the disk";
        written();
        // Without a pair the entry stays in the list here only.
        EXPECT_EQ(toastText(),
                  "Henüz eşleşmedin. Gönderdiklerin şimdilik sadece bu bilgisayarda kalıyor.");
    }

    // The loop above leaves a toast showing, which would break the check that a bare marker brings
    // up none.
    RunLoop::advance(3);  // the last toast is gone
    const auto before = SharedList::shared().items().size();
    // Each text is empty once its markers and spaces are gone, so nothing is added and nothing is
    // said.
    for (const char* text : {"+", "liste:", " liste: + ", "   "}) {
        SmartInput::perform(text, Intent::list, from);
    }
    EXPECT_EQ(SharedList::shared().items().size(), before);
    EXPECT_FALSE(Toast::current());
}

TEST_F(SmartInputPerform, OwnNoteIsOpenAtOnceAndPinnedHalfASecondLater) {
    // Lets an earlier toast run out, as the test ends by expecting none.
    RunLoop::advance(3);
    const int pinned = PinBoard::shared().count();
    SmartInput::perform(" kendime not ", Intent::mine, from);
    const Reminder r = ReminderStore::shared().items().last();
    EXPECT_EQ(r.text, "kendime not");
    // The note is stored as a reminder due now and already delivered. It counts as open, since it
    // isn't done.
    EXPECT_EQ(r.due, RunLoop::now());
    EXPECT_TRUE(r.delivered);
    EXPECT_FALSE(r.done);
    EXPECT_FALSE(r.repeatDaily || r.repeatEvery);

    // At exactly 0.5 seconds the pin is not there yet; 0.03 seconds later it is.
    RunLoop::advance(0.5);
    EXPECT_EQ(PinBoard::shared().count(), pinned);
    RunLoop::advance(0.03);
    EXPECT_EQ(PinBoard::shared().count(), pinned + 1);
    EXPECT_FALSE(Toast::current());
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(SmartInputPerform, BlankTextDoesNothing) {
    const auto reminders = ReminderStore::shared().items().size();
    const auto history = Outbox::shared().items().size();
    // Goes through all the intents, since each leads to a different store and blank text must be
    // stopped for every one.
    for (Intent intent : Intent::all()) SmartInput::perform(" \n ", intent, from);
    RunLoop::advance(1);
    EXPECT_EQ(ReminderStore::shared().items().size(), reminders);
    EXPECT_EQ(Outbox::shared().items().size(), history);
    EXPECT_TRUE(sent().isEmpty());
}
