// What the letter paper's controller keeps, sends and says, without a window.
#include "cloud/CoupleCloud.h"
#include "notes/NotePaperSend.h"
#include "notes/Outbox.h"
#include "notes/SharedDrawer.h"
#include "platform/DataFile.h"
#include "platform/Lang.h"
#include "platform/OnDisk.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/SendClients.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

namespace {

// The same size as the sheet's writing area, though no sheet is opened here.
const QSizeF kCanvas(392, 282);
const QList<Stroke> kInk{Stroke{.points = {{10, 10}, {20, 20}}, .times = {0, 0.05}}};

// The letter goes to the client under test.
class NotePaperSendTest : public ::testing::Test {
  protected:
    // The history is process-wide. Clearing it on both sides lets a test count its own letters
    // from zero.
    void SetUp() override { Outbox::shared().clear(); }
    void TearDown() override { Outbox::shared().clear(); }

    // What the user is told, once it is told.
    NotePaperSend::Result sent(const QString& text, const QList<Stroke>& strokes) {
        // Filled by the callback, which may come later than send() returns because the records are
        // written first. An empty value means nothing has been told yet.
        std::optional<NotePaperSend::Result> told;
        // The sender is a temporary that ends with this statement, so the callback has to arrive
        // without it.
        NotePaperSend(*cloud).send(text, strokes, kCanvas,
                                   [&](const NotePaperSend::Result& r) { told = r; });
        EXPECT_TRUE(waitUntil([&] { return told.has_value(); }));
        // If the wait ran out, the failure is already noted above, and the default result avoids
        // reading an empty optional.
        return told.value_or(NotePaperSend::Result{});
    }

    VirtualTime time;
    SendClients clients;
    // Each test points this at a client before it calls sent(), which dereferences it.
    CoupleCloud* cloud = nullptr;
};

}  // namespace

// Runs three kinds of letter through two pairing states, six sends in all. Unpaired, a letter must
// leave no trace in the history, the drawer or the queue; offline with a pair known, it must
// appear once in each.
TEST_F(NotePaperSendTest, TheLetterGoesOnlyWhereItCanReachThePartnerAndTheToastSaysSo) {
    const struct {
        const char* name;
        bool pairedKnown;
        bool sent;  // recorded in the drawer and the history, and queued
        QString toast;
    } states[] = {
        {"unpaired", false, false, T("Önce sevgilinle eşleş")},
        {"offline", true, true, SendOutcome::waitingText()},
    };
    const struct {
        const char* name;
        QString text;
        QList<Stroke> strokes;
    } letters[] = {
        {"typed", "Seni özledim", {}},
        {"handwritten", "", kInk},
        {"both", "Akşam erken gel", kInk},
    };
    for (const auto& state : states) {
        for (const auto& letter : letters) {
            SCOPED_TRACE(std::string(state.name) + ", " + letter.name);
            Outbox::shared().clear();
            // The drawer is not cleared between rows, so its growth is measured instead of its
            // size.
            const qsizetype drawer = SharedDrawer::shared().items().size();
            cloud = &clients.offline(state.pairedKnown);

            const NotePaperSend::Result result = sent(letter.text, letter.strokes);
            EXPECT_EQ(result.sent, state.sent);
            EXPECT_EQ(result.toast, state.toast);
            // These are assertions and not expectations because the code below reads the first
            // element of the history and the queue.
            ASSERT_EQ(Outbox::shared().items().size(), state.sent ? 1 : 0);
            ASSERT_EQ(SharedDrawer::shared().items().size(), drawer + (state.sent ? 1 : 0));
            ASSERT_EQ(cloud->pendingCount(), state.sent ? 1 : 0);
            if (!state.sent) continue;

            // A missing part is expected as an unset optional, not as an empty string or list, so
            // a handwritten letter has no text at all.
            const std::optional<QString> text =
                letter.text.isEmpty() ? std::nullopt : std::optional<QString>(letter.text);
            const std::optional<QList<Stroke>> strokes =
                letter.strokes.isEmpty() ? std::nullopt
                                         : std::optional<QList<Stroke>>(letter.strokes);
            const OutItem& kept = Outbox::shared().items()[0];
            EXPECT_EQ(kept.kind, EventKind::note);
            EXPECT_EQ(kept.text, text);
            EXPECT_EQ(kept.strokes, strokes);
            EXPECT_EQ(kept.canvas, kCanvas);
            EXPECT_EQ(SharedDrawer::shared().items().first().text,
                      letter.text.isEmpty() ? T("🖋️ El yazısı not") : letter.text);
            const CoupleCloud::Pending& entry = cloud->queue()[0];
            EXPECT_EQ(entry.kind, "note");
            // Comparing the whole payload also proves that no other field, such as the minutes,
            // was filled in.
            EXPECT_EQ(entry.payload,
                      (CloudPayload{.text = text, .strokes = strokes, .canvas = kCanvas}));
        }
    }
}

TEST_F(NotePaperSendTest, APairedClientDeliversTheLetterAndSaysItWent) {
    if (!LocalBackend::built()) GTEST_SKIP() << "built without the backend";
    LocalBackend server;
    ASSERT_TRUE(server.start());
    cloud = clients.paired(server);
    // A client that could not be paired comes back as null, and sent() would dereference it.
    ASSERT_NE(cloud, nullptr);
    const NotePaperSend::Result result = sent("Seni özledim", {});
    EXPECT_TRUE(result.sent);
    EXPECT_EQ(result.toast, T("Notun ona gitti 💌"));
    EXPECT_EQ(Outbox::shared().items().size(), 1);
    // The toast answers for the sender's side. The partner's client gets the event on its own
    // schedule, so its arrival is waited for separately.
    EXPECT_TRUE(waitUntil([&] { return clients.partnerEvents() == QStringList{"note"}; }));
}

TEST_F(NotePaperSendTest, TheLetterIsSaidToGoOnlyOnceItsRecordsAreOnTheDisk) {
    // Remembered because each row moves the settings into the temporary folder, and later tests
    // need the old place back.
    const QString settings = Settings::filePath();
    QTemporaryDir home;
    const struct {
        const char* name;
        bool refused;  // the settings' folder is a file: nothing can be written
    } rows[] = {{"a disk that takes it", false}, {"a disk that refuses it", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = home.filePath(row.name);
        if (row.refused) {
            // Creates a plain file under the folder's name. No zinvo.ini can be made beneath it,
            // so saving the history fails.
            QFile file(folder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        Settings::useFile(folder + "/zinvo.ini");
        cloud = &clients.offline(true);
        SharedDrawer::shared();  // read before the writer is held: a read waits for it
        // The writer held on another file: the letter's records wait behind it.
        std::mutex gate;
        // Locked on the test's thread, so the job below blocks the writer until the unlock. That
        // makes the moment before the records are written last long enough to look at.
        gate.lock();
        DataFile::writeSoonBy(home.filePath("earlier.json"), [&] {
            std::lock_guard hold(gate);
            return true;
        });
        std::optional<NotePaperSend::Result> told;
        NotePaperSend(*cloud).send("Seni özledim", {}, kCanvas,
                                   [&](const NotePaperSend::Result& r) { told = r; });
        // Gives a callback that was posted too early its chance to run; without this the next
        // check could pass for the wrong reason.
        QCoreApplication::processEvents();
        EXPECT_FALSE(told) << "told before the history reached the disk";
        gate.unlock();
        ASSERT_TRUE(waitUntil([&] { return told.has_value(); }));
        // A failed save changes the toast but not the sending, since the letter is already in the
        // client's queue.
        EXPECT_TRUE(told->sent) << "queued either way";
        EXPECT_EQ(told->toast,
                  row.refused ? SendOutcome::unsavedText() : SendOutcome::waitingText());
        if (!row.refused) {
            // Opens the file afresh by its path, so the check sees what was written and not what
            // Settings holds in memory.
            const QSettings stored(folder + "/zinvo.ini", QSettings::IniFormat);
            EXPECT_TRUE(stored.value(Storage::key("outbox")).toByteArray().contains("Seni"))
                << "the history is in the file";
        }
        // With the blocking file gone the folder can be created, so the retry succeeds and the
        // flush reports true. A write left failing would carry over into the next row.
        if (row.refused) QFile::remove(folder);
        DataFile::retryFailed();
        ASSERT_TRUE(DataFile::flush());
        QCoreApplication::processEvents();
        Outbox::shared().clear();
    }
    Settings::useFile(settings);
    // The last writes into the temporary folder land before it goes: one
    // still waiting would fail in a later test.
    EXPECT_TRUE(DataFile::flush());
}
