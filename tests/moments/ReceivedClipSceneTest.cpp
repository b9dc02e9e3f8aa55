/*
 * Plays the scene for a text shared by the partner: first a flight in a window that takes no
 * clicks, then a card whose buttons depend on the text. SceneRun drives it on virtual time and
 * collects windows, sounds and completions, so tests run to a chosen moment and look. A scene ends
 * by a button or by the card's timer, and must complete just once. The link opener is shared, so
 * the test that replaces it restores it.
 */
#include "moments/ReceivedClipScene.h"
#include "stage/SceneRun.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// The date comes from the run loop's clock, so callers set up VirtualTime first.
std::shared_ptr<ReceivedClipScene> scene(std::optional<QString> text) {
    return std::make_shared<ReceivedClipScene>(
        SharedItem{.sent = false, .text = text, .date = RunLoop::now()});
}

QStringList titles(const ReceivedClipScene& s) {
    QStringList list;
    for (const auto& b : s.buttons()) list << b.title;
    return list;
}

// Every string drawn by text layers under `layer`.
void strings(const Layer& layer, QStringList& out) {
    // Adds a layer's own text before going down into its children, so the list runs parent first.
    if (layer.kind() == LayerKind::Text) out << layer.string();
    for (const LayerPtr& child : layer.sublayers()) strings(*child, out);
}

}  // namespace

TEST(ReceivedClipScene, ThePlaneFliesThenTheCardShowsButtonsAndContentByWhatCame) {
    struct Row {
        const char* name;
        std::optional<QString> text;
        QStringList buttons;
        double cardHeight;  // 0: not checked
    };
    // Copy and close are offered for every content, even when there is no text. The open button
    // joins them only for a web address, where blanks around it do no harm.
    const QStringList two{QString::fromUtf8("📋 Kopyala"), "Kapat"};
    const QStringList three{QString::fromUtf8("📋 Kopyala"), QString::fromUtf8("↗︎ Aç"),
                            "Kapat"};
    const QList<Row> rows{
        {"a web address", QString(" https://example.org/x \n"), three, 0},
        {"an address of another scheme", QString("javascript:alert(1)"), two, 0},
        {"no text: an empty area 4 pt high", std::nullopt, two, 100},
        {"many lines: at most 84 pt", QString("line\n").repeated(30), two, 180},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VirtualTime vt;
        FakeDesktop desk({laptop()});
        SceneRun run(scene(row.text));
        auto& s = run.scene<ReceivedClipScene>();
        ASSERT_EQ(run.windows.size(), 1) << "the flight";
        EXPECT_FALSE(run.windows[0].clickable);
        EXPECT_EQ(s.card(), nullptr);
        // The card is already up at 0.85 s, while the flight window lasts until about 1.1 s, so
        // the two overlap for a moment.
        run.runUntil(0.85);
        ASSERT_NE(s.card(), nullptr);
        EXPECT_EQ(titles(s), row.buttons);
        if (row.cardHeight) {
            // The card is 96 pt taller than its content: 4 + 96 = 100 for the empty area, 84 + 96
            // = 180 at the limit.
            EXPECT_DOUBLE_EQ(s.cardHeight(), row.cardHeight);
        }
        run.runUntil(1.2);
        EXPECT_GE(run.windows[0].goneAt, 1.09) << "the flight window lives 1.1 s";
        EXPECT_EQ(run.soundNames(), QStringList({"Blow", "Pop"}));
        EXPECT_EQ(run.completions, 0);
        // The card was up by 0.85 s, so its timer is due by 0.85 + 14 = 14.85 s, just before this
        // point.
        run.runUntil(14.9);
        EXPECT_EQ(run.completions, 1) << "closed by its 14 s timer";
        EXPECT_EQ(s.card(), nullptr);
    }
}

TEST(ReceivedClipScene, PartnerTextIsDrawnLiterallyAndAButtonEndsTheSceneOnce) {
    VirtualTime vt;
    FakeDesktop desk({laptop()});
    // Mixes markup with %@ and %1, which rich text or placeholder filling would change on the way
    // to the screen.
    const QString hostile = "<img src=x onerror=1> %@ %1 <b>bold</b>";
    SceneRun run(scene(hostile));
    auto& s = run.scene<ReceivedClipScene>();
    run.runUntil(1.0);
    ASSERT_NE(s.card(), nullptr);
    QStringList drawn;
    strings(*s.card()->root(), drawn);
    EXPECT_TRUE(drawn.contains(hostile)) << "shown exactly as sent";

    const auto copy = s.buttons().first();
    click(s.card()->stageView(), copy.hit.center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), hostile);
    EXPECT_EQ(run.completions, 1);
    EXPECT_TRUE(s.finished());
    // Goes past the moment the timer would have fired, to show that it does not complete the scene
    // again.
    run.runUntil(16);
    EXPECT_EQ(run.completions, 1) << "the 14 s timer finds the scene closed";
}

TEST(ReceivedClipScene, OpenHandsOnlyTheCheckedLinkToTheOpener) {
    VirtualTime vt;
    FakeDesktop desk({laptop()});
    QList<QUrl> opened;
    // Kept so that the last line can restore it; the replacement refers to the local list and must
    // not stay installed after the test.
    auto saved = ReceivedClipScene::linkOpener();
    ReceivedClipScene::linkOpener() = [&](const QUrl& url) { opened << url; };
    SceneRun run(scene(QString("HTTPS://example.org/a b")));
    auto& s = run.scene<ReceivedClipScene>();
    run.runUntil(1.0);
    ASSERT_EQ(s.buttons().size(), 2) << "a space makes it no link";
    run.release();

    SceneRun second(scene(QString("https://example.org/path")));
    auto& t = second.scene<ReceivedClipScene>();
    second.runUntil(1.0);
    ASSERT_EQ(t.buttons().size(), 3);
    // Index 1 is the open button, between copy and close. The size check above makes sure it is
    // there.
    click(t.card()->stageView(), t.buttons()[1].hit.center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), "https://example.org/path");
    EXPECT_EQ(second.completions, 1);
    ReceivedClipScene::linkOpener() = saved;
}
