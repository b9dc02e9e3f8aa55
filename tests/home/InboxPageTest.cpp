/*
 * Fills the shared letter store, builds the inbox page on a model and checks which tiles and
 * letter rows appear, and what deleting, reporting and opening a letter do. Letters live in
 * ReminderStore, while SealedTray and PinBoard mark some of them as sealed or pinned, so a
 * deletion has to reach all three. Rows are made lazily by a LazyColumn, so the page is sized and
 * shown before its rows are examined. Events, deferred deletions included, are processed after
 * each change so that replaced rows are really gone.
 */
#include "home/EmptyNote.h"
#include "home/HomeFixture.h"
#include "home/HomeModel.h"
#include "home/HomeOwners.h"
#include "home/InboxPage.h"
#include "home/LetterRow.h"
#include "home/TileButton.h"
#include "notes/PinBoard.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/RunLoop.h"
#include "stage/LazyColumn.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

class InboxPageTest : public HomeFixture {
  protected:
    VirtualTime vt;
};

// Makes a letter from the partner that has already arrived. The list shows the newest first, so a
// larger minutesAgo puts it lower, and an empty text makes the row show it as a drawing.
Reminder letter(const QString& text, int minutesAgo) {
    Reminder r;
    r.kind = Reminder::Kind::partner;
    r.text = text;
    r.due = RunLoop::now().addSecs(-60 * minutesAgo);
    r.delivered = true;
    return r;
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Processing events outside an event loop leaves deleteLater() requests waiting. Without this
    // line replaced rows would still exist and a QPointer to them would not turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The lines of the letter rows made now, top to bottom.
QStringList madeLines(InboxPage& page) {
    QStringList lines;
    LazyColumn* rows = page.letterRows();
    // The page may have no letter column, and then the result is empty. Within the column, a row
    // away from the view has no widget and made() gives null for it.
    for (int i = 0; rows && i < rows->count(); ++i) {
        if (auto* row = static_cast<LetterRow*>(rows->made(i))) lines << row->line();
    }
    return lines;
}

QStringList tileTitles(InboxPage& page) {
    QStringList out;
    for (TileButton* t : page.column()->findChildren<TileButton*>()) out << t->title();
    return out;
}

}  // namespace

TEST_F(InboxPageTest, FreshTabListsTilesLettersAndThePlaceholder) {
    HomeModel model;
    // With nothing stored, only the tile for shared things and one placeholder are expected; the
    // other two tiles depend on the letters added below.
    InboxPage empty(model, HomeActions{});
    empty.refresh();
    EXPECT_EQ(tileTitles(empty), QStringList({"Paylaşılanlar"}));
    EXPECT_EQ(empty.column()->findChildren<EmptyNote*>().size(), 1);

    const Reminder sealed = letter("Mühürlü", 1);
    const Reminder pinned = letter("Panoda", 2);
    // A sealed or pinned letter is kept in the store as well; the tray and the board are filled
    // separately, as two steps for each letter.
    ReminderStore::shared().add(sealed);
    SealedTray::shared().add(sealed);
    ReminderStore::shared().add(pinned);
    PinBoard::shared().pin(pinned);
    ReminderStore::shared().add(letter("", 3));  // a drawing
    model.reload();
    InboxPage page(model, HomeActions{});
    page.resize(544, 544);
    page.show();
    page.refresh();
    settle();
    EXPECT_EQ(tileTitles(page),
              QStringList({"1 mühürlü zarf", "Bekleyen notlarım", "Paylaşılanlar"}));
    EXPECT_EQ(madeLines(page), QStringList({"Panoda", "✍️ Sana bir çizim yaptı"}))
        << "the sealed letter waits in its envelope";
    EXPECT_TRUE(page.column()->findChildren<EmptyNote*>().isEmpty());
}

TEST_F(InboxPageTest, DeletingALetterTakesItsEnvelopeAndPinAlong) {
    const Reminder sealed = letter("Mühürlü", 1);
    const Reminder pinned = letter("Panoda", 2);
    ReminderStore::shared().add(sealed);
    SealedTray::shared().add(sealed);
    ReminderStore::shared().add(pinned);
    PinBoard::shared().pin(pinned);
    ASSERT_EQ(SealedTray::shared().count(), 1);
    ASSERT_EQ(PinBoard::shared().count(), 1);

    // Needs no model instance. One call has to clear the letter from the store and its envelope
    // from the tray.
    HomeModel::deleteLetter(sealed.id);
    EXPECT_EQ(SealedTray::shared().count(), 0);
    EXPECT_FALSE(ReminderStore::shared().reminder(sealed.id));

    // The pinned one through its row: the trash asks once more.
    HomeModel model;
    InboxPage page(model, HomeActions{});
    page.resize(544, 544);
    page.show();
    page.refresh();
    settle();
    // The sealed letter is gone, so the only row left is the pinned one. A QPointer is used
    // because the row may be destroyed by its own delete button.
    QPointer<LetterRow> row = page.column()->findChild<LetterRow*>();
    ASSERT_TRUE(row);
    auto buttons = row->trash()->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 3);  // trash, "Sil", "Vazgeç"
    buttons[0]->click();
    EXPECT_TRUE(row->confirming());
    buttons[2]->click();  // Vazgeç
    EXPECT_FALSE(row->confirming());
    // One click on the trash followed by cancelling must leave the letter and its pin untouched.
    EXPECT_EQ(PinBoard::shared().count(), 1);
    buttons[0]->click();
    buttons[1]->click();  // Sil
    EXPECT_EQ(PinBoard::shared().count(), 0);
    EXPECT_FALSE(ReminderStore::shared().reminder(pinned.id));
    settle();
    // Nothing calls reload() here, so the model has to notice the deletion by itself.
    EXPECT_TRUE(model.incoming().isEmpty());
}

TEST_F(InboxPageTest, LetterMenuRereadsReportsAndDeletesAtOnce) {
    const Reminder r = letter("", 1);
    ReminderStore::shared().add(r);
    QStringList opened;
    QList<std::pair<QString, std::optional<QString>>> reports;
    HomeOwners& owners = HomeOwners::shared();
    // The owners are shared by the process, so the real callback is kept and put back at the end;
    // the replacement refers to local variables of this test.
    const auto realReport = owners.report;
    owners.report = [&](const QString& kind, const std::optional<QString>& excerpt) {
        reports.append({kind, excerpt});
    };
    // The row stands alone, without a page, so opening is seen through the callback given here.
    LetterRow row(r, QImage(), [&] { opened << "open"; });
    const QList<QAction*> items = row.menuActions(&row);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Yeniden oku");
    EXPECT_EQ(items[1]->text(), "Şikâyet et");
    EXPECT_EQ(items[2]->text(), "Sil");
    items[0]->trigger();
    EXPECT_EQ(opened, QStringList({"open"}));
    items[1]->trigger();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].first, "note");
    // The optional equals a string only when it holds one. A report without any excerpt would
    // therefore fail here, while an empty excerpt passes.
    EXPECT_EQ(reports[0].second, QString()) << "a drawing reports an empty excerpt";
    items[2]->trigger();
    EXPECT_FALSE(ReminderStore::shared().reminder(r.id)) << "no confirmation from the menu";
    owners.report = realReport;
}

TEST_F(InboxPageTest, OnlyTheRowsNearTheViewAreMadeAndChangesRemakeOnlyTheirs) {
    // Letters m0 to m59 are 1 to 60 minutes old, so m0 is at the top and m59 at the bottom.
    const int total = 60;
    for (int i = 0; i < total; ++i)
        ReminderStore::shared().add(letter(QString("m%1").arg(i), i + 1));
    HomeModel model;
    QList<QUuid> opened;
    HomeActions actions;
    actions.openLetter = [&](const Reminder& r) { opened << r.id; };
    InboxPage page(model, actions);
    page.resize(544, 544);
    page.show();
    page.refresh();
    settle();
    LazyColumn* rows = page.letterRows();
    ASSERT_TRUE(rows);
    auto* area = page.findChild<QScrollArea*>();
    // The limit depends on the height of the view and of a row, not on the number of letters, so
    // it holds at the bottom of the list too.
    const int most = LazyColumn::mostMade(area->viewport()->height(), LetterRow::kOuterHeight + 7);
    EXPECT_LE(rows->madeCount(), most);
    EXPECT_EQ(madeLines(page).first(), "m0");
    // Rows that were dropped must not linger as hidden children of the column.
    EXPECT_EQ(page.column()->findChildren<LetterRow*>().size(), rows->madeCount());

    // A change beyond the rows made leaves the page and its rows as they are.
    QWidget* column = page.column();
    QPointer<QWidget> first = rows->made(0);
    // m59 is far below the view, so only the count may change, from 60 to 59.
    ReminderStore::shared().remove(model.incoming().last().id);
    model.reload();
    settle();
    EXPECT_EQ(page.column(), column);
    EXPECT_EQ(rows->made(0), first.data());
    EXPECT_EQ(rows->count(), total - 1);

    // An edited letter's row is made again; the others stay.
    QPointer<QWidget> second = rows->made(1);
    // Edits m0 in place under the same id, so the row has to be compared by content and not by id
    // alone.
    ReminderStore::shared().update(model.incoming()[0].id, [](Reminder& r) { r.reply = "ok"; });
    model.reload();
    settle();
    // The QPointer is null once the old row is destroyed, which proves it was replaced rather than
    // updated.
    EXPECT_FALSE(first);
    EXPECT_EQ(rows->made(1), second.data());
    EXPECT_TRUE(static_cast<LetterRow*>(rows->made(0))->letter().reply);

    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    EXPECT_LE(rows->madeCount(), most);
    // Scrolling to the end releases the top row, which keeps the number of widgets within the
    // limit.
    EXPECT_FALSE(rows->made(0));
    // With m59 removed, the 59 letters left have indexes 0 to 58 and the last one is m58.
    EXPECT_EQ(madeLines(page).last(), QString("m%1").arg(total - 2));

    // A row made on the way down opens its own letter.
    auto* last = static_cast<LetterRow*>(rows->made(total - 2));
    ASSERT_TRUE(last);
    last->click();
    EXPECT_EQ(opened, QList<QUuid>{model.incoming().last().id});
}
