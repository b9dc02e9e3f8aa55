/*
 * Changes the shared stores behind the keepsake box (list, drawer, letters and stamps) and checks
 * what BoxModel reports and what the tabs show. Some tests build a tab on a model of their own,
 * while others open the real window through BoxPanel. The stores outlive a test, so the fixture
 * empties them first and runs on virtual time. Widgets that a change removes are deleted later, so
 * tests call settle() before they count or compare what is left.
 */
#include "keepsakes/BoxEmpty.h"
#include "keepsakes/BoxModel.h"
#include "keepsakes/BoxPanel.h"
#include "keepsakes/BoxSelection.h"
#include "keepsakes/BoxView.h"
#include "keepsakes/DrawerTab.h"
#include "keepsakes/KeepsakeLook.h"
#include "keepsakes/KeepsakeReplay.h"
#include "keepsakes/LetterCards.h"
#include "keepsakes/LettersTab.h"
#include "keepsakes/ListTab.h"
#include "keepsakes/StampsTab.h"
#include "keepsakes/TrashConfirm.h"
#include "notes/CardOpening.h"
#include "notes/NoteCardView.h"
#include "notes/ReminderStore.h"
#include "notes/SharedDrawer.h"
#include "notes/SharedList.h"
#include "notes/Stamp.h"
#include "notes/StampBook.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "stage/LazyColumn.h"
#include "stage/StageWindow.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Empty stores for the box to show, on virtual time.
class Box : public ::testing::Test {
  protected:
    void SetUp() override {
        // The drawer is cleared in two places, its settings key here and its JSON file below, so
        // that neither can bring back items from an earlier test.
        for (const char* key : {"sharedDrawer", "stampBook"}) {
            Settings::remove(Storage::key(key));
        }
        DataFile::remove(SharedList::fileFor(Storage::key("sharedList")));
        DataFile::remove(Storage::folder() + "/" + Storage::key("sharedDrawer") + ".json");
        ReminderStore::shared().useTestStore();
    }
    // Closes the window even when a test stops early at a failed ASSERT, so the next one starts
    // without an open box.
    void TearDown() override { BoxPanel::close(); }

    // Due a minute ago and already delivered, so it counts as a letter at once. The returned value
    // is a copy: later updates in the store do not reach it.
    static Reminder letter(Reminder::Kind kind, const QString& text) {
        Reminder r{
            .kind = kind, .text = text, .due = RunLoop::now().addSecs(-60), .delivered = true};
        ReminderStore::shared().add(r);
        return r;
    }
    // The texts of the list rows, top to bottom.
    static QStringList rows(QWidget* tab) {
        // Row cards carry their entry's text as object name, and cards without a name are skipped.
        // The order is that of findChildren(), so it matches the screen as long as the children
        // are kept in layout order.
        QStringList out;
        for (auto* card : tab->findChildren<KeepsakeLook::Card*>()) {
            if (!card->objectName().isEmpty()) out << card->objectName();
        }
        return out;
    }
    // Leaves out widgets whose "deleted" property is set: they are still children, and
    // findChildren() would count them, until their deferred delete is delivered.
    template <class T>
    static QList<T*> live(QWidget* root) {
        QList<T*> out;
        for (T* w : root->findChildren<T*>()) {
            if (!w->property("deleted").toBool() && w->parent()) out << w;
        }
        return out;
    }
    // The event type is named because processEvents() leaves deferred deletes waiting when no
    // event loop is running.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // As a member it is in force before SetUp() runs and until TearDown() is over.
    VirtualTime vt;
};

}  // namespace

TEST(BoxTabs, RawValuesAreTheTurkishTitles) {
    EXPECT_EQ(BoxTabs::fromRaw("Pullar"), BoxTab::stamps);
    EXPECT_EQ(BoxTabs::fromRaw("Liste"), BoxTab::list);
    // The match is exact: an English title, another case, an empty string and a trailing space
    // each give nullopt.
    for (const char* other : {"Stamps", "pullar", "", "Çekmece "}) {
        EXPECT_EQ(BoxTabs::fromRaw(other), std::nullopt) << other;
    }
    QStringList titles;
    for (BoxTab tab : BoxTabs::all()) titles << BoxTabs::rawValue(tab);
    EXPECT_EQ(titles, (QStringList{"Liste", "Çekmece", "Mektuplar", "Pullar"}));
}

TEST_F(Box, EveryModelFollowsChangesMadeElsewhere) {
    // Two models, because a change has to reach each of them and not just the first to listen.
    BoxModel first, second;
    const ListItem milk = *SharedList::shared().insertRemote(QUuid::createUuid(), "süt");
    SharedDrawer::shared().add(SharedItem{.sent = true, .text = "link", .date = RunLoop::now()});
    const Reminder note = letter(Reminder::Kind::partner, "merhaba");
    StampBook::shared().award("first_letter");
    for (BoxModel* model : {&first, &second}) {
        EXPECT_EQ(model->list(), QList<ListItem>{milk});
        EXPECT_EQ(model->drawer().size(), 1);
        ASSERT_EQ(model->letters().size(), 1);
        EXPECT_EQ(model->letters().first().id, note.id);
        EXPECT_TRUE(model->earned().contains("first_letter"));
    }
    // Each part tells only when it changed.
    QStringList told;
    for (auto [signal, name] : {std::pair{&BoxModel::listChanged, "list"},
                                {&BoxModel::drawerChanged, "drawer"},
                                {&BoxModel::lettersChanged, "letters"},
                                {&BoxModel::earnedChanged, "earned"}}) {
        QObject::connect(&second, signal, [&told, name] { told << name; });
    }
    // Ticking an entry must add "list" alone, and removing the letter below adds "letters" alone.
    // A signal sent for an unchanged part would show up as an extra name in told.
    SharedList::shared().setDone(milk.id, true);
    EXPECT_EQ(told, QStringList{"list"});
    ReminderStore::shared().remove(note.id);
    EXPECT_EQ(told, (QStringList{"list", "letters"}));
    EXPECT_TRUE(second.list().first().done);
    EXPECT_TRUE(second.letters().isEmpty());
}

TEST_F(Box, LetterCardsAreDrawnAtTheirShownSizeInABoundedCache) {
    const Reminder a = letter(Reminder::Kind::partner, "merhaba");
    const Reminder b = letter(Reminder::Kind::mine, "süt al");
    const int width = 220;
    // A throwaway cache with a budget of 1 << 20 bytes, used to learn how many bytes one card
    // takes. The budget of the cache under test is worked out from that.
    const QImage one = LetterCards(1 << 20).card(a, width, 1);
    ASSERT_FALSE(one.isNull());
    EXPECT_NEAR(one.width(), width, 1);
    EXPECT_NEAR(one.deviceIndependentSize().width(), width, 1);
    const qsizetype cardBytes = one.sizeInBytes();

    // Room for two cards: a third drops the one used longest ago.
    LetterCards cards(2 * cardBytes + 16);
    // Asked for again at the same size, the card must be the very same image: an equal cacheKey()
    // and a render count still at 1.
    const QImage first = cards.card(a, width, 1);
    EXPECT_EQ(cards.card(a, width, 1).cacheKey(), first.cacheKey());
    EXPECT_EQ(cards.renders(), 1);
    cards.card(a, 2 * width, 2);  // another size is another card, over the budget
    EXPECT_EQ(cards.renders(), 2);
    EXPECT_LE(cards.bytes(), cards.budget());
    // Just the limits are checked after these two calls, not the render count, since that depends
    // on which cards the large one has pushed out.
    cards.card(b, width, 1);
    cards.card(a, width, 1);
    EXPECT_LE(cards.bytes(), cards.budget());
    EXPECT_LE(cards.count(), 2);

    // New text is a new card.
    Reminder edited = a;
    // The copy keeps the id of the first letter, so a cache that went by id alone would hand back
    // the old picture.
    edited.text = "merhaba!";
    const int before = cards.renders();
    cards.card(edited, width, 1);
    EXPECT_EQ(cards.renders(), before + 1);
}

TEST_F(Box, TheLettersTabHoldsOnlyTheCellsNearTheViewAndDrawsOnlyThoseInView) {
    // Letters stand two to a row, so 60 of them make 30 rows, the last with index 29.
    const int total = 60;
    for (int i = 0; i < total; ++i) letter(Reminder::Kind::partner, QString("mektup %1").arg(i));
    BoxPanel::show(BoxTab::letters);
    auto* tab = qobject_cast<LettersTab*>(BoxPanel::view()->content());
    ASSERT_TRUE(tab);
    auto* area = tab->findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    // The cards whose cell shows in the scroll area now.
    const auto inView = [&] {
        // Counts the cards whose rectangle, mapped into the viewport's coordinates, overlaps it.
        // The tooltip tells the cards from other buttons, and one cut off at the edge counts too.
        int n = 0;
        for (auto* card : area->widget()->findChildren<QAbstractButton*>()) {
            if (card->toolTip() != "Yeniden oku" || !card->isVisible()) continue;
            const QRect at(card->mapTo(area->viewport(), QPoint()), card->size());
            n += at.intersects(area->viewport()->rect());
        }
        return n;
    };
    // The order matters: events lay out the tab and make its cells, settle() frees the cells given
    // up, and grab() then paints the window, which is what gets the cards drawn.
    const auto paint = [&] {
        QCoreApplication::processEvents();
        settle();
        BoxPanel::window()->grab();
    };
    paint();
    LazyColumn* rows = tab->rows();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->count(), total / 2);
    // The distance from one row's top to the next includes the gap between them. One pitch serves
    // for the whole list because these short texts give rows of like height.
    const int pitch = rows->top(1) - rows->top(0);
    // mostMade() counts rows, hence the factor of two for cells.
    const int most = 2 * LazyColumn::mostMade(area->viewport()->height(), pitch);
    EXPECT_LE(tab->madeCells(), most);
    EXPECT_LT(tab->madeCells(), total);
    const int drawn = LetterCards::shared().renders();
    EXPECT_GT(drawn, 0);
    // Cells made outside the view must not have drawn their cards yet, so the renders equal the
    // cards in view and not the cells made.
    EXPECT_EQ(drawn, inView());

    // A jump straight to the end must make the last row and give up row 0, instead of keeping all
    // that was passed. The renders may grow by no more than the cards now in view.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    paint();
    EXPECT_LE(tab->madeCells(), most);
    EXPECT_TRUE(rows->made(total / 2 - 1));
    EXPECT_FALSE(rows->made(0));
    EXPECT_LE(LetterCards::shared().renders(), drawn + inView());

    // Opening the box again draws nothing anew: the cards outlive the window.
    BoxPanel::close();
    settle();
    const int rendered = LetterCards::shared().renders();
    BoxPanel::show(BoxTab::letters);
    paint();
    EXPECT_EQ(LetterCards::shared().renders(), rendered);
}

// A row is as tall as its taller cell lays itself out, whatever the replies
// and at odd and even widths alike: no cell is cut and no gap opens.
TEST_F(Box, LetterRowsAreAsTallAsTheirCells) {
    const struct {
        const char* name;
        std::optional<QString> reply;
    } cases[] = {
        {"no reply", std::nullopt},
        {"a short reply", "tamam"},
        {"a reply of many lines",
         QString("Ben de seni çok özledim, yarın görüşürüz. ").repeated(6)},
        {"an empty reply", ""},
    };
    // Every pairing of two cases shares a row once.
    for (const auto& left : cases) {
        // Four cases on each side give 16 pairs, so 32 letters. The two letters of a pair are
        // added one after the other, which is what puts them in the same row.
        for (const auto& right : cases) {
            for (const auto* c : {&left, &right}) {
                Reminder r = letter(Reminder::Kind::partner, c->name);
                // An unset reply skips the update, while an empty string is stored, so "no reply"
                // and "an empty reply" remain two different cases.
                if (c->reply)
                    ReminderStore::shared().update(r.id, [&](Reminder& x) { x.reply = c->reply; });
            }
        }
    }
    BoxModel model;
    LettersTab tab(model);
    for (int width : {441, 440, 300}) {
        // The great height brings many rows into view at once, so that they are made and can be
        // measured.
        tab.resize(width, 3000);
        tab.show();
        QCoreApplication::processEvents();
        settle();
        LazyColumn* rows = tab.rows();
        ASSERT_TRUE(rows);
        int checked = 0;
        for (int row = 0; row < rows->count(); ++row) {
            QWidget* pair = rows->made(row);
            // Rows that are not made have no widget to measure. The count of checked rows keeps
            // the test from passing when none were.
            if (!pair) continue;
            int tallest = 0;
            for (QWidget* cell :
                 pair->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                // The height a cell asks for at the width it really got. Each cell must have just
                // that height, and the row must have the larger of the two.
                const int natural = cell->heightForWidth(cell->width());
                EXPECT_EQ(cell->height(), natural) << width << " row " << row;
                tallest = std::max(tallest, natural);
            }
            EXPECT_EQ(pair->height(), tallest) << width << " row " << row;
            ++checked;
        }
        EXPECT_GE(checked, 4) << width;
    }
}

// The model takes each change the store tells of into its letters, listed
// as the store lists them, and says from which index they changed.
TEST_F(Box, TheModelFollowsEachLetterChangeFromWhereItChanged) {
    const QDateTime now = RunLoop::now();
    // Hours count back from one fixed moment, so a negative number lies ahead: -1 gives -3600 *
    // -1, due an hour from now.
    const auto add = [&](Reminder::Kind kind, int hoursAgo, bool delivered) {
        Reminder r{.kind = kind,
                   .text = QString("%1 saat").arg(hoursAgo),
                   .due = now.addSecs(-3600 * hoursAgo),
                   .delivered = delivered};
        ReminderStore::shared().add(r);
        return r.id;
    };
    const QUuid a = add(Reminder::Kind::partner, 5, true);
    const QUuid b = add(Reminder::Kind::mine, 1, true);
    const QUuid c = add(Reminder::Kind::partner, 9, true);
    BoxModel model;
    ASSERT_EQ(model.letters(), ReminderStore::shared().letters());
    // Filled by the step that adds the undelivered note and read by the last step, so those two
    // cannot change places.
    QUuid pending;

    // The steps share one store and build on each other: each starts from the letters the one
    // before has left, so moving or dropping a step changes what the later ones test.
    const struct {
        const char* name;
        std::function<void()> change;
        bool letters;  // whether the letters change at all
    } steps[] = {
        {"an older letter arrives", [&] { add(Reminder::Kind::partner, 20, true); }, true},
        {"a newer letter arrives", [&] { add(Reminder::Kind::partner, 0, true); }, true},
        {"one between arrives", [&] { add(Reminder::Kind::mine, 7, true); }, true},
        {"another due at the same moment", [&] { add(Reminder::Kind::partner, 7, true); }, true},
        {"a letter is answered",
         [&] { ReminderStore::shared().update(a, [](Reminder& r) { r.reply = "evet"; }); }, true},
        {"a letter is put away", [&] { ReminderStore::shared().markDone(c); }, true},
        {"a letter moves to another day",
         [&] {
             ReminderStore::shared().update(b,
                                            [&](Reminder& r) { r.due = now.addSecs(-3600 * 30); });
         },
         true},
        {"a note not yet due", [&] { pending = add(Reminder::Kind::partner, -1, false); }, false},
        {"a calendar item is delivered", [&] { add(Reminder::Kind::calendar, 3, true); }, false},
        {"the note comes due",
         [&] {
             // Two hours take the clock past the note's due time, one hour ahead, and check() then
             // delivers it. That turns it into a letter.
             RunLoop::advance(2 * 3600);
             ReminderStore::shared().check();
         },
         true},
        {"a letter is deleted", [&] { ReminderStore::shared().remove(a); }, true},
        {"the newest is deleted", [&] { ReminderStore::shared().remove(pending); }, true},
    };
    for (const auto& step : steps) {
        const QList<Reminder> before = model.letters();
        int told = 0;
        qsizetype from = -1;
        // The index is read while the signal is being sent, as a listener would read it.
        const auto connection = QObject::connect(&model, &BoxModel::lettersChanged, [&] {
            ++told;
            from = model.lettersChangedFrom();
        });
        step.change();
        // The slot refers to told and from, which end with this round, so it must be gone before
        // the next step.
        QObject::disconnect(connection);
        const QList<Reminder> expected = ReminderStore::shared().letters();
        ASSERT_EQ(model.letters(), expected) << step.name;
        EXPECT_EQ(told, step.letters ? 1 : 0) << step.name;
        if (!step.letters) continue;
        // Counts how many letters at the front are the same before and after, which is the index
        // the model has to report. If x, y, z becomes x, w, y, z, the first difference is at 1.
        // The shorter length bounds the loop, so a letter removed from the end gives the new size.
        qsizetype same = 0;
        while (same < std::min(before.size(), expected.size()) && before[same] == expected[same])
            ++same;
        EXPECT_EQ(from, same) << step.name;
    }
}

TEST_F(Box, ATickEditsItsRowAndMovesItWithoutRemakingTheOthers) {
    for (const char* text : {"süt", "ekmek", "çay"}) SharedList::shared().add(text, false);
    BoxModel model;
    ListTab tab(model);
    const auto cards = [&] {
        // Maps each text to its card's address, so comparing two of these maps shows whether a
        // card was made anew or lost.
        QHash<QString, KeepsakeLook::Card*> out;
        for (auto* card : tab.findChildren<KeepsakeLook::Card*>()) {
            if (!card->objectName().isEmpty()) out.insert(card->objectName(), card);
        }
        return out;
    };
    const auto before = cards();
    int notices = 0;
    QObject::connect(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged, &tab,
                     [&] { ++notices; });
    // New entries go on top, so the items are çay, ekmek, süt and index 1 is ekmek. Once ticked it
    // drops below the open ones, giving çay, süt, ekmek.
    SharedList::shared().setDone(SharedList::shared().items()[1].id, true);
    settle();
    EXPECT_EQ(notices, 1);  // the tick and its counter are one notice
    EXPECT_EQ(cards(), before);
    EXPECT_EQ(rows(&tab), (QStringList{"çay", "süt", "ekmek"}));
    const auto* text = before["ekmek"]->findChild<KeepsakeLook::Text*>();
    EXPECT_TRUE(text->font().strikeOut());
}

TEST_F(Box, TheListTabAddsTrimmedEntriesAndFollowsThePartners) {
    BoxModel model;
    ListTab tab(model);
    EXPECT_EQ(live<BoxEmpty>(&tab).size(), 1);
    EXPECT_EQ(live<BoxEmpty>(&tab).first()->icon(), "tool_list");

    struct Row {
        const char* typed;
        bool enabled;
        std::optional<QString> added;
    } typing[] = {
        {"   ", false, std::nullopt}, {"\t ", false, std::nullopt}, {"", false, std::nullopt},
        {"  ekmek  ", true, "ekmek"}, {"\tsüt", true, "süt"},
    };
    for (const Row& row : typing) {
        const qsizetype before = SharedList::shared().items().size();
        tab.field()->setText(row.typed);
        EXPECT_EQ(tab.addButton()->isEnabled(), row.enabled) << row.typed;
        // Return is pressed even when the button is disabled, as the keyboard must not get a blank
        // entry past it. Blank text then stays in the field and the list keeps its size.
        QTest::keyClick(tab.field(), Qt::Key_Return);
        DataFile::flush();  // the field empties once the entry is on the disk
        QCoreApplication::processEvents();
        if (row.added) {
            EXPECT_EQ(SharedList::shared().items().first().text, *row.added);
            EXPECT_TRUE(tab.field()->text().isEmpty());
        } else {
            EXPECT_EQ(SharedList::shared().items().size(), before) << row.typed;
            EXPECT_EQ(tab.field()->text(), row.typed);
        }
    }
    settle();
    EXPECT_EQ(rows(&tab), (QStringList{"süt", "ekmek"}));

    // The partner's entry arrives: on top, with the badge "o".
    SharedList::shared().insertRemote(QUuid::createUuid(), "çay");
    settle();
    EXPECT_EQ(rows(&tab), (QStringList{"çay", "süt", "ekmek"}));
    QStringList badges;
    // Other capsules, such as the button that clears ticked entries, are passed over, leaving one
    // badge for each row.
    for (auto* capsule : live<KeepsakeLook::Capsule>(&tab)) {
        if (capsule->text() == "o" || capsule->text() == "sen") badges << capsule->text();
    }
    EXPECT_EQ(badges, (QStringList{"o", "sen", "sen"}));

    // Ticked entries move under the heading, which clears them without asking.
    SharedList::shared().setDone(SharedList::shared().items()[1].id, true);
    settle();
    EXPECT_EQ(rows(&tab), (QStringList{"çay", "ekmek", "süt"}));
    KeepsakeLook::Capsule* clearDone = nullptr;
    for (auto* c : live<KeepsakeLook::Capsule>(&tab)) {
        if (c->text() == "Temizle") clearDone = c;
    }
    ASSERT_TRUE(clearDone);
    for (auto* t : live<KeepsakeLook::Text>(&tab)) {
        if (t->text().startsWith("Bitenler")) {
            EXPECT_EQ(t->text(), "Bitenler (1)");
        }
    }
    clearDone->click();
    settle();
    EXPECT_EQ(rows(&tab), (QStringList{"çay", "ekmek"}));
}

TEST_F(Box, DeletingAsksOnceAndKeepsItsQuestionWhileOtherRowsChange) {
    BoxModel model;
    ListTab tab(model);
    const ListItem keep = SharedList::shared().add("ekmek", false);
    settle();
    TrashConfirm* trash = live<TrashConfirm>(&tab).first();
    // The first click on the trash only asks: the entry is still there, and cancel takes the
    // question back.
    trash->trash()->click();
    EXPECT_TRUE(trash->asking());
    EXPECT_EQ(SharedList::shared().items().size(), 1);
    trash->cancel()->click();
    EXPECT_FALSE(trash->asking());
    trash->trash()->click();

    SharedList::shared().insertRemote(QUuid::createUuid(), "çay");  // rows are rebuilt
    settle();
    // The widgets are fetched again because the rebuild may have replaced the earlier one. The new
    // entry went on top, so index 0 is its row and index 1 the row whose question was open and has
    // to stay so.
    QList<TrashConfirm*> trashes = live<TrashConfirm>(&tab);
    ASSERT_EQ(trashes.size(), 2);
    EXPECT_FALSE(trashes[0]->asking());
    EXPECT_TRUE(trashes[1]->asking());
    trashes[1]->confirm()->click();
    settle();
    EXPECT_EQ(rows(&tab), QStringList{"çay"});
    EXPECT_FALSE(SharedList::shared().items().contains(keep));
}

TEST_F(Box, TheDrawerMarksTheRowCopiedLast) {
    BoxModel model;
    {
        DrawerTab empty(model);
        ASSERT_EQ(live<BoxEmpty>(&empty).size(), 1);
        EXPECT_EQ(live<BoxEmpty>(&empty).first()->text(),
                  "Birbirinize gönderdiğiniz son 20 şey burada durur.\nPanondakini göndermek için "
                  "Control + Alt + C.");
    }
    // A real PNG is needed, since copying the item must put an image on the clipboard.
    // QImage::save() opens the buffer itself.
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    photo.save(&buffer, "PNG");
    const SharedItem text{.sent = true, .text = "https://ornek.com", .date = RunLoop::now()};
    const SharedItem image{.sent = false, .image = png, .date = RunLoop::now()};
    const SharedItem file{
        .sent = false, .text = "/tmp/a.pdf", .fileName = "a.pdf", .date = RunLoop::now()};
    for (const SharedItem& item : {text, image, file}) SharedDrawer::shared().add(item);
    // A file is shown by its name, although its text holds the whole path.
    EXPECT_EQ(DrawerTab::preview(file), "📄 a.pdf");
    EXPECT_EQ(DrawerTab::preview(image), "🖼️ Fotoğraf");
    EXPECT_EQ(DrawerTab::preview(text), "https://ornek.com");

    DrawerTab tab(model);
    tab.copyButton(text.id)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://ornek.com");
    // Copying a second row moves the mark: this button now says so, and the first goes back to its
    // usual label.
    tab.copyButton(image.id)->click();
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
    EXPECT_EQ(tab.copyButton(image.id)->text(), "Kopyalandı ✓");
    EXPECT_EQ(tab.copyButton(text.id)->text(), "Kopyala");
    // Takes the part before the dot of each row's small print. The last item added is on top, so
    // the file and the photo, both received, come before the link that was sent.
    QStringList subs;
    for (auto* t : live<KeepsakeLook::Text>(&tab)) {
        if (t->text().contains(" · ")) subs << t->text().section(" · ", 0, 0);
    }
    EXPECT_EQ(subs, (QStringList{"Ondan", "Ondan", "Gönderdin"}));
}

TEST_F(Box, LettersListTheirFootersAndMenusAndLeaveWhenRemoved) {
    BoxModel model;
    {
        LettersTab empty(model);
        EXPECT_EQ(live<BoxEmpty>(&empty).first()->icon(), "nav_memories");
    }
    const Reminder theirs = letter(Reminder::Kind::partner, "seni seviyorum");
    Reminder mine = letter(Reminder::Kind::mine, "süt al");
    ReminderStore::shared().update(mine.id, [](Reminder& r) { r.reply = "aldım"; });
    LettersTab tab(model);
    tab.resize(440, 500);
    tab.show();
    EXPECT_EQ(LettersTab::footer(theirs).section(" · ", 0, 0), "Ondan");
    EXPECT_EQ(LettersTab::footer(mine).section(" · ", 0, 0), "Kendime");
    // The letter was due a minute before the virtual clock's present time, so 12:59 means that the
    // clock stands at 13:00.
    EXPECT_TRUE(LettersTab::footer(mine).endsWith("Bugün 12:59"));

    // Deletes the menu once its titles are read, so each call needs a menu of its own.
    const auto titles = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions()) out << a->text();
        delete menu;
        return out;
    };
    // A partner's letter can be reported; one's own has no such entry, so there "Sil" comes second
    // instead of third.
    EXPECT_EQ(titles(LettersTab::menuFor(theirs, nullptr)),
              (QStringList{"Yeniden oku", "Şikâyet et", "Sil"}));
    EXPECT_EQ(titles(LettersTab::menuFor(mine, nullptr)), (QStringList{"Yeniden oku", "Sil"}));

    QStringList reported;
    // The hook outlives this test while the lambda refers to a local list, so it is cleared as
    // soon as the menu has been used.
    LettersTab::reportHook() = [&](const QString& kind, const QString& excerpt) {
        reported << kind + ": " + excerpt;
    };
    QMenu* menu = LettersTab::menuFor(theirs, nullptr);
    menu->actions()[1]->trigger();
    menu->actions()[2]->trigger();  // deletes at once
    delete menu;
    LettersTab::reportHook() = nullptr;
    EXPECT_EQ(reported, QStringList{"note: seni seviyorum"});
    settle();
    EXPECT_EQ(model.letters().size(), 1);
    EXPECT_EQ(live<TrashConfirm>(&tab).size(), 1);
    bool replyShown = false;
    for (auto* t : live<KeepsakeLook::Text>(&tab)) replyShown |= t->text() == "↳ aldım";
    EXPECT_TRUE(replyShown);
}

TEST_F(Box, OneBoxSwitchesTabsWhereItStands) {
    BoxPanel::show(BoxTab::list);
    QWidget* window = BoxPanel::window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(qobject_cast<ListTab*>(BoxPanel::view()->content()));
    // Moved to a place of its own, so that a window made or placed anew by the next show() would
    // be noticed.
    window->move(40, 50);
    const QPoint at = window->pos();

    BoxPanel::show(BoxTab::letters);
    EXPECT_EQ(BoxPanel::window(), window);
    EXPECT_EQ(window->pos(), at);
    EXPECT_TRUE(qobject_cast<LettersTab*>(BoxPanel::view()->content()));

    BoxPanel::view()->tabButton(BoxTab::drawer)->click();
    EXPECT_EQ(BoxPanel::selection()->tab(), BoxTab::drawer);
    EXPECT_TRUE(qobject_cast<DrawerTab*>(BoxPanel::view()->content()));
    EXPECT_TRUE(BoxPanel::view()->tabButton(BoxTab::drawer)->style().whiteText);
    EXPECT_FALSE(BoxPanel::view()->tabButton(BoxTab::list)->style().whiteText);

    BoxPanel::close();
    EXPECT_FALSE(BoxPanel::window());
    // The list changes while no window exists, and the box must still open afterwards on the tab
    // asked for.
    SharedList::shared().add("yeni", false);
    BoxPanel::show(BoxTab::stamps);
    EXPECT_NE(BoxPanel::window(), nullptr);
    EXPECT_TRUE(qobject_cast<StampsTab*>(BoxPanel::view()->content()));
}

TEST_F(Box, AKeptLetterOpensAgainAsACardThatScrollsAndStaysUntilClosed) {
    // 170 repeats make the text taller than the card, without which there would be nothing to
    // scroll.
    Reminder kept = letter(Reminder::Kind::partner, QString("Seni çok özledim. ").repeated(170));
    // Answered since the inbox took its copy.
    ReminderStore::shared().update(kept.id, [](Reminder& r) {
        r.done = true;
        r.reply = "ben de";
    });

    KeepsakeReplay::show(kept);
    auto card = CardOpening::live().value(kept.id);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->window().isVisible());
    EXPECT_TRUE(card->window().stageView().hitArea()(card->cardCenter())) << "it takes clicks";
    ASSERT_EQ(card->slip()->sublayers().size(), 1u);
    // The copy passed to show() has no reply, so this one can only have been read from the store.
    EXPECT_EQ(card->slip()->sublayers().front()->string(), "↳ ben de");

    // Its text scrolls to the last line, and it stays for as long as it is read.
    ASSERT_GT(card->card().scrollRange(), 0);
    // Far more than the text's height: the offset has to stop at the end of the range.
    card->scroll(1e6);
    EXPECT_EQ(card->card().scrollOffset(), card->card().scrollRange());
    RunLoop::advance(3600);
    EXPECT_TRUE(CardOpening::live().contains(kept.id));
    EXPECT_TRUE(card->window().isVisible());

    // Opened again, the newer card replaces it.
    KeepsakeReplay::show(kept);
    EXPECT_NE(CardOpening::live().value(kept.id), card);
    // The live cards are shared between tests, so they are dropped here, and the extra second runs
    // what falls due on the virtual clock.
    CardOpening::live().clear();
    RunLoop::advance(1);
}

TEST_F(Box, TheStampBookCountsEarnedStampsAndShowsHintsForTheOthers) {
    BoxModel model;
    StampsTab tab(model);
    // Reads the tab anew on each call, after settle(), so the texts of replaced widgets are not
    // counted.
    const auto shown = [&] {
        settle();
        QStringList out;
        for (auto* t : live<KeepsakeLook::Text>(&tab)) out << t->text();
        return out;
    };
    const Stamp first = *Stamp::find("first_letter");
    EXPECT_TRUE(shown().contains("0 / 10 pul"));
    EXPECT_TRUE(shown().contains(first.hint));
    StampBook::shared().award("first_letter");
    // An award raises the count and takes away that stamp's own hint, while a stamp not yet earned
    // keeps its hint.
    EXPECT_TRUE(shown().contains("1 / 10 pul"));
    EXPECT_FALSE(shown().contains(first.hint));
    EXPECT_TRUE(shown().contains(Stamp::find("night_owl")->hint));
}

// The day a stamp was earned is written in the program's language, whatever
// the system's is.
TEST_F(Box, AStampsDayIsWrittenInTheProgramsLanguage) {
    StampBook::shared().award("first_letter");
    const int month = RunLoop::now().toLocalTime().date().month();
    for (const char* code : {"de", "fr", "ja", "tr"}) {
        // Set before the model and the tab are built, and both are new in each round, so nothing
        // written in the previous language is left.
        Settings::set("appLanguage", code);
        BoxModel model;
        StampsTab tab(model);
        settle();
        const QString name = QLocale(code).monthName(month, QLocale::ShortFormat);
        QStringList shown;
        for (auto* t : live<KeepsakeLook::Text>(&tab)) shown << t->text();
        // The month's short name, taken from Qt's locale data, must occur in exactly one text:
        // that of the single stamp earned.
        EXPECT_EQ(shown.filter(name).size(), 1) << code << ": " << shown.join(" | ").toStdString();
    }
    Settings::remove("appLanguage");
}

TEST_F(Box, TickingARowTicksTheEntry) {
    BoxModel model;
    ListTab tab(model);
    const ListItem milk = SharedList::shared().add("süt", false);
    settle();
    const auto tick = [&] {
        for (auto* b : live<KeepsakeLook::SymbolButton>(&tab)) {
            // The trash is a symbol button too, so those sitting in a TrashConfirm are passed over
            // to find the tick.
            if (!qobject_cast<TrashConfirm*>(b->parentWidget())) return b;
        }
        return static_cast<KeepsakeLook::SymbolButton*>(nullptr);
    };
    tick()->click();
    EXPECT_TRUE(SharedList::shared().items().first().done);
    settle();
    // Looked up again, as the row may have changed after the first click. The second click unticks
    // the same entry, which keeps its id.
    tick()->click();
    EXPECT_FALSE(SharedList::shared().items().first().done);
    EXPECT_EQ(SharedList::shared().items().first().id, milk.id);
}

TEST_F(Box, ALongListMakesItsRowsAsTheReaderScrolls) {
    QList<ListItem> items;
    // Entries 0 to 89 are open and 90 to 99 are done.
    for (int i = 0; i < 100; ++i)
        items << ListItem{.text = QString("şey %1").arg(i), .done = i >= 90};
    SharedList::shared().applyRemote(ListState{.items = items, .removed = {}});
    BoxPanel::show(BoxTab::list);
    auto* tab = qobject_cast<ListTab*>(BoxPanel::view()->content());
    ASSERT_TRUE(tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->madeRows(), ListTab::kBatch);
    EXPECT_EQ(rows(tab).size(), ListTab::kBatch);

    // A tick on a made row takes it out of the made ones (its place is far below).
    SharedList::shared().setDone(items[0].id, true);
    settle();
    EXPECT_EQ(rows(tab).first(), "şey 1");
    // The next open entry fills the place of the ticked one, so a full batch stays made.
    EXPECT_EQ(rows(tab).size(), ListTab::kBatch);

    auto* area = tab->findChild<QScrollArea*>();
    // Reaching the end makes more rows, which moves the end further down, so it takes several
    // rounds to get to the last one.
    for (int round = 0; round < 5; ++round) {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(tab->madeRows(), 101);  // every entry and the heading
    const QStringList all = rows(tab);
    EXPECT_EQ(all.size(), 100);
    // With şey 0 ticked, the 89 open entries şey 1 to şey 89 take indexes 0 to 88, and the done
    // ones begin at 89.
    EXPECT_EQ(all.indexOf("şey 0"), 89);  // the first done, in list order
}
