/*
 * Follows a gift from its arrival to the shelf, the file and its opening. Trays save parked gifts
 * to one file, which the tests read back on their own to see what a restart would find. Opening
 * turns a text gift into a delivered note, and a photo gift into a card plus a drawer item. The
 * shared tray and that file outlive a test, so the tests clear the file and, where needed, count
 * from a starting value.
 */
#include "moments/GiftTray.h"
#include "moments/PhotoCard.h"
#include "moments/SurpriseReveal.h"
#include "moments/SurpriseScene.h"
#include "notes/ReminderStore.h"
#include "notes/SharedDrawer.h"
#include "platform/DataFile.h"
#include "platform/Storage.h"
#include "stage/SceneRun.h"
#include "stage/Shelf.h"
#include "support/DamagedFiles.h"
#include "support/FakeDesktop.h"
#include "support/ImageFixtures.h"
#include "support/LocalBackend.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// A missing file, broken JSON and an unreadable list all give an empty list, so a check for an
// empty result cannot tell them apart.
QList<QUuid> idsInFile() {
    QList<QUuid> ids;
    const auto text = DataFile::read(GiftTray::filePath());
    if (!text) return ids;
    const auto json = Json::parse(*text);
    if (auto gifts = json ? Surprise::listFromJson(*json) : std::nullopt)
        for (const Surprise& g : *gifts) ids << g.id;
    return ids;
}

QByteArray jpeg() {
    return ImageFixtures::solid({40, 30}, Qt::darkGreen, "JPEG");
}

// The bytes are taken by value, so the coroutine frame owns its copy and does not depend on the
// caller's variable.
Task<std::optional<QByteArray>> answer(std::optional<QByteArray> bytes) {
    co_return bytes;
}

Surprise gift(const QString& text) {
    return Surprise{.text = text, .date = RunLoop::now()};
}

}  // namespace

// A damaged gift file restores nothing, hangs nothing and is kept aside for
// recovery; a readable one left open to others is closed to its owner.
TEST(GiftTray, ADamagedGiftFileIsKeptAsideAndNothingHangs) {
    using namespace DamagedFiles;
    const QString path = GiftTray::filePath();
    clear(path);
    for (const Case& c : kCases) {
        plant(path, c.damage, "[]");
        GiftTray::shared().restore();  // a FIFO would block here
        EXPECT_TRUE(GiftTray::shared().items().isEmpty()) << c.name;
        // A case that keeps its data is still readable and stays in place; any other must leave
        // exactly one file set aside.
        EXPECT_EQ(keptAside(path).size(), c.keepsData ? 0 : 1) << c.name;
        if (c.keepsData) {
            EXPECT_EQ(mode(path), 0600) << c.name;
        }
        // The link's target must be unchanged: neither restoring nor setting aside may write
        // through the link.
        if (c.damage == Damage::symlink) {
            QFile outside(outsideFile());
            ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
            EXPECT_EQ(outside.readAll(), kOutsideText);
        }
        clear(path);
    }
}

TEST(GiftTray, AFileWithOneUnreadableGiftParksNoneAndIsNeverSavedOver) {
    VirtualTime vt;
    FakeDesktop desk({laptop()});
    const QString path = GiftTray::filePath();
    // The first gift has an id, a date and a photo, the second only an id. That one entry makes
    // the whole list unreadable, so not even the first is parked.
    const QByteArray damaged =
        R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":1,"photo":"AAAA"},
            {"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF"}])";
    ASSERT_TRUE(DataFile::write(path, damaged));
    GiftTray& tray = GiftTray::shared();
    tray.restore();
    EXPECT_EQ(tray.count(), 0);
    // Adding saves the tray. The damaged file must be out of the way by then, or this write would
    // replace the only copy.
    tray.add(gift("new"), true);
    const auto aside = DamagedFiles::keptAside(path);
    ASSERT_EQ(aside.size(), 1) << "the only copy of those gifts stays readable";
    QFile kept(QFileInfo(path).dir().filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    EXPECT_EQ(idsInFile().size(), 1);
    DamagedFiles::clear(path);
}

TEST(GiftTray, ParkedGiftsSurviveARestartAndOpenOutOfTheRow) {
    VirtualTime vt;
    FakeDesktop desk({laptop()});
    const Surprise a = gift("a"), b = gift("b");
    {
        // The first tray lives only in this block, so the next one can learn of the gifts from the
        // file alone.
        GiftTray tray;
        tray.add(a, true);
        tray.add(b, true);
        tray.add(a, true);
        EXPECT_EQ(tray.count(), 2) << "an id is parked once";
        // Slots are 70 points apart, and b stands in the second one because the repeated a took
        // none.
        EXPECT_DOUBLE_EQ(tray.window(b.id)->frame().x(), Shelf::giftsX() + 70);
    }
    EXPECT_EQ(idsInFile(), QList<QUuid>({a.id, b.id}));
    const QByteArray before = *DataFile::read(GiftTray::filePath());

    GiftTray restarted;
    restarted.restore();
    EXPECT_EQ(restarted.count(), 2);
    EXPECT_EQ(restarted.firstID(), a.id);
    EXPECT_EQ(*DataFile::read(GiftTray::filePath()), before) << "restoring writes nothing";

    // Counts rather than finds, so a gift delivered twice would show up as 2.
    auto notesSaying = [](const QString& text) {
        int n = 0;
        for (const Reminder& r : ReminderStore::shared().items())
            n += r.text == text && r.kind == Reminder::Kind::partner && r.delivered;
        return n;
    };
    restarted.open(a.id);
    // The gift leaves the file before its opening has played, so a restart in between does not
    // bring it back.
    EXPECT_EQ(idsInFile(), QList<QUuid>({b.id})) << "out of the file at once";
    // b keeps its slot while the opened box is still there; it moves up only by 0.9 s, after the
    // note has appeared at 0.4 s.
    EXPECT_DOUBLE_EQ(restarted.window(b.id)->frame().x(), Shelf::giftsX() + 70);
    RunLoop::advance(0.4);
    EXPECT_EQ(notesSaying("a"), 1) << "a text gift is a delivered partner note";
    RunLoop::advance(0.5);
    EXPECT_DOUBLE_EQ(restarted.window(b.id)->frame().x(), Shelf::giftsX())
        << "moves one slot left when the opened box is gone";
    restarted.open(a.id);
    EXPECT_EQ(restarted.count(), 1) << "an id no longer parked does nothing";
    DamagedFiles::clear(GiftTray::filePath());
}

TEST(GiftTray, APhotoThatFailedToArriveIsFetchedWhenTheGiftIsOpened) {
    VirtualTime vt;
    FakeDesktop desk({laptop()});
    QStringList asked;
    std::optional<QByteArray> next;
    // Replaces the download. It reads next at each call, so the test can let the first opening
    // fail and the second succeed.
    SurpriseReveal::fetchPhoto() = [&](QString path) {
        asked << path;
        return answer(next);
    };
    Surprise g = gift("Geçen yaz 🌊");
    g.photoPath = "couple/p.jpg";
    GiftTray& tray = GiftTray::shared();
    tray.add(g, true);

    tray.open(g.id);  // the backend still fails
    RunLoop::advance(1);
    EXPECT_EQ(asked, QStringList({"couple/p.jpg"}));
    EXPECT_EQ(PhotoCard::visible(), nullptr);
    // Opening took the gift off the shelf, so a failed fetch has to park it again, in the tray and
    // in the file, or the photo would be lost.
    ASSERT_EQ(tray.count(), 1) << "back on the shelf with its path";
    EXPECT_EQ(tray.items().first().photoPath, "couple/p.jpg");
    EXPECT_EQ(idsInFile(), QList<QUuid>({g.id}));

    next = jpeg();
    tray.open(g.id);
    RunLoop::advance(1);
    // Virtual time alone is not relied on here: the card is waited for until it is visible.
    ASSERT_TRUE(waitUntil([] { return PhotoCard::visible() != nullptr; }));
    EXPECT_EQ(PhotoCard::visible()->caption(), g.text);
    EXPECT_EQ(tray.count(), 0);
    const SharedItem& kept = SharedDrawer::shared().items().first();
    // The photo is stored as something received, with its bytes unchanged.
    EXPECT_FALSE(kept.sent);
    EXPECT_EQ(kept.image, next);
    PhotoCard::visible()->close();
    DamagedFiles::clear(GiftTray::filePath());
}

TEST(SurpriseScene, LeftAloneTheGiftIsParkedAt20sAndAClickBeforeOpensIt) {
    struct Row {
        const char* name;
        std::optional<double> clickAt;
        double end;
        int wiggles;
    };
    // A gift left alone ends 0.9 s after the 20 s limit; a click ends it 2.1 s later, so 19.9
    // gives 22.0 and 5 gives 7.1. The click at 19.9 must win over the parking that was 0.1 s away.
    const Row rows[] = {{"left alone", std::nullopt, 20.9, 8},
                        {"clicked at 19.9", 19.9, 22.0, 8},
                        {"clicked at 5", 5.0, 7.1, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VirtualTime vt;
        FakeDesktop desk({laptop()});
        const Surprise g{.text = row.name, .date = RunLoop::now()};
        // The shared tray may still hold gifts from earlier rows or tests, so only the difference
        // counts.
        const int parked = GiftTray::shared().count();
        SceneRun run(std::make_shared<SurpriseScene>(g));
        auto& scene = run.scene<SurpriseScene>();
        ASSERT_EQ(run.windows.size(), 1);
        EXPECT_TRUE(run.windows[0].clickable);
        int wiggles = 0;
        bool clicked = false;
        // Runs half a second past the expected end, so a second completion would be noticed.
        while (run.elapsed() < row.end + 0.5) {
            // The small tolerance absorbs rounding from adding up steps of 0.01 s, which could
            // otherwise delay the click by a step.
            if (row.clickAt && !clicked && run.elapsed() >= *row.clickAt - 1e-6) {
                clicked = true;
                const QRectF box = scene.box()->frame();
                click(scene.window()->stageView(), box.center());
                EXPECT_TRUE(scene.opened());
            }
            // Counts only the step in which the animation appears, so a wiggle lasting many steps
            // counts once. With the click at 5 s those are the ones at 1.4 and 3.6 s.
            const bool was = scene.box()->animation("transform");
            run.runUntil(run.elapsed() + 0.01);
            if (!was && scene.box()->animation("transform")) ++wiggles;
        }
        EXPECT_NEAR(run.completedAt, row.end, 0.02);
        EXPECT_EQ(run.completions, 1);
        EXPECT_EQ(wiggles, row.wiggles) << "every 2.2 s from 1.4 s, none once opened";
        if (row.clickAt) {
            EXPECT_EQ(GiftTray::shared().count(), parked);
            int notes = 0;
            for (const Reminder& r : ReminderStore::shared().items()) notes += r.text == row.name;
            EXPECT_EQ(notes, 1) << "opened as a note";
        } else {
            ASSERT_EQ(GiftTray::shared().count(), parked + 1);
            EXPECT_TRUE(idsInFile().contains(g.id));
        }
        DamagedFiles::clear(GiftTray::filePath());
    }
}
