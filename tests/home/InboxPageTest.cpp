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
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

class InboxPageTest : public HomeFixture {
  protected:
    VirtualTime vt;
};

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
}

QStringList tileTitles(InboxPage& page) {
    QStringList out;
    for (TileButton* t : page.column()->findChildren<TileButton*>()) out << t->title();
    return out;
}

}  // namespace

TEST_F(InboxPageTest, FreshTabListsTilesLettersAndThePlaceholder) {
    HomeModel model;
    InboxPage empty(model, HomeActions{});
    empty.refresh();
    EXPECT_EQ(tileTitles(empty), QStringList({"Paylaşılanlar"}));
    EXPECT_EQ(empty.column()->findChildren<EmptyNote*>().size(), 1);

    const Reminder sealed = letter("Mühürlü", 1);
    const Reminder pinned = letter("Panoda", 2);
    ReminderStore::shared().add(sealed);
    SealedTray::shared().add(sealed);
    ReminderStore::shared().add(pinned);
    PinBoard::shared().pin(pinned);
    ReminderStore::shared().add(letter("", 3));  // a drawing
    model.reload();
    InboxPage page(model, HomeActions{});
    page.refresh();
    EXPECT_EQ(tileTitles(page),
              QStringList({"1 mühürlü zarf", "Bekleyen notlarım", "Paylaşılanlar"}));
    QStringList lines;
    for (LetterRow* row : page.column()->findChildren<LetterRow*>()) lines << row->line();
    EXPECT_EQ(lines, QStringList({"Panoda", "✍️ Sana bir çizim yaptı"}))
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

    HomeModel::deleteLetter(sealed.id);
    EXPECT_EQ(SealedTray::shared().count(), 0);
    EXPECT_FALSE(ReminderStore::shared().reminder(sealed.id));

    // The pinned one through its row: the trash asks once more.
    HomeModel model;
    InboxPage page(model, HomeActions{});
    page.refresh();
    LetterRow* row = page.column()->findChild<LetterRow*>();
    ASSERT_TRUE(row);
    auto buttons = row->trash()->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 3);  // trash, "Sil", "Vazgeç"
    buttons[0]->click();
    EXPECT_TRUE(row->confirming());
    buttons[2]->click();  // Vazgeç
    EXPECT_FALSE(row->confirming());
    EXPECT_EQ(PinBoard::shared().count(), 1);
    buttons[0]->click();
    buttons[1]->click();  // Sil
    EXPECT_EQ(PinBoard::shared().count(), 0);
    EXPECT_FALSE(ReminderStore::shared().reminder(pinned.id));
    settle();
    EXPECT_TRUE(model.incoming().isEmpty());
}

TEST_F(InboxPageTest, LetterMenuRereadsReportsAndDeletesAtOnce) {
    const Reminder r = letter("", 1);
    ReminderStore::shared().add(r);
    QStringList opened;
    QList<std::pair<QString, std::optional<QString>>> reports;
    HomeOwners& owners = HomeOwners::shared();
    const auto realReport = owners.report;
    owners.report = [&](const QString& kind, const std::optional<QString>& excerpt) {
        reports.append({kind, excerpt});
    };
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
    EXPECT_EQ(reports[0].second, QString()) << "a drawing reports an empty excerpt";
    items[2]->trigger();
    EXPECT_FALSE(ReminderStore::shared().reminder(r.id)) << "no confirmation from the menu";
    owners.report = realReport;
}

TEST_F(InboxPageTest, LetterRowsAreMadeABatchAtATimeAsTheReaderScrolls) {
    const int total = 2 * InboxPage::kBatch + 5;
    for (int i = 0; i < total; ++i)
        ReminderStore::shared().add(letter(QString("m%1").arg(i), i + 1));
    HomeModel model;
    InboxPage page(model, HomeActions{});
    page.resize(544, 544);
    page.show();
    page.refresh();
    settle();
    const auto made = [&] { return int(page.column()->findChildren<LetterRow*>().size()); };
    EXPECT_EQ(page.madeLetters(), InboxPage::kBatch);
    EXPECT_EQ(made(), InboxPage::kBatch);

    // A change beyond the rows made leaves the page as it is.
    QWidget* column = page.column();
    ReminderStore::shared().remove(model.incoming().last().id);
    model.reload();
    settle();
    EXPECT_EQ(page.column(), column);

    QScrollBar* bar = page.findChild<QScrollArea*>()->verticalScrollBar();
    for (int round = 0; round < 3; ++round) {
        bar->setValue(bar->maximum());
        settle();
    }
    EXPECT_EQ(made(), total - 1);
    QStringList lines;
    for (LetterRow* row : page.column()->findChildren<LetterRow*>()) lines << row->line();
    EXPECT_EQ(lines.first(), "m0");
    EXPECT_EQ(lines.last(), QString("m%1").arg(total - 2));
}
