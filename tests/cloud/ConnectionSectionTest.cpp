// The home window's connection section read against a real client and the
// local backend: what it says in each pairing state, and that only a second
// click on its leave button ends the pair.
#include "CloudHarness.h"

#include "home/ConnectionSection.h"
#include "home/TextButton.h"
#include "platform/RunLoop.h"

#include <QVBoxLayout>
#include <QWidget>

using namespace cloudtest;
using Status = CoupleCloud::Status;

namespace {

class ConnectionSectionTest : public CloudPairFixture {};

// The section built into a widget, as the settings page builds it.
struct Built {
    QWidget host;
    Built(CoupleCloud& cloud, bool& confirmLeave) {
        auto* column = new QVBoxLayout(&host);
        ConnectionSection::build(column, cloud, HomeActions{}, confirmLeave, false, nullptr);
    }
    TextButton* leave() { return host.findChild<TextButton*>("leaveButton"); }
};

}  // namespace

TEST_F(ConnectionSectionTest, SaysWhatTheClientKnowsInEachState) {
    a->launch();
    ASSERT_TRUE(until([&] { return a->cloud->status() == Status::unpaired(); }));
    EXPECT_EQ(ConnectionSection::texts(*a->cloud, false),
              QStringList({"Henüz eşleşmedin. Gönderdiklerin şimdilik sadece bu bilgisayarda "
                           "kalıyor.",
                           "Sevgilinle eşleş"}));

    const auto code = await(a->cloud->createInvite("Ada"));
    ASSERT_TRUE(code.ok());
    EXPECT_EQ(ConnectionSection::texts(*a->cloud, false),
              QStringList({"Davet gönderildi, sevgilin bekleniyor · Kod: " + *code,
                           "Davet penceresini aç"}));
    EXPECT_EQ(ConnectionSection::texts(*a->cloud, true), ConnectionSection::texts(*a->cloud, false))
        << "an armed leave button is not shown while waiting";

    b->launch();
    ASSERT_TRUE(until([&] { return b->cloud->status() == Status::unpaired(); }));
    ASSERT_TRUE(await(b->cloud->join(*code, "Bora")).ok());
    RunLoop::advance(4);
    ASSERT_TRUE(until([&] { return a->cloud->isPaired() && a->cloud->live(); }));
    EXPECT_EQ(ConnectionSection::texts(*a->cloud, false),
              QStringList({"Bora ile bağlısın", "Anlık", "Çiftten ayrıl"}));
    EXPECT_EQ(ConnectionSection::texts(*a->cloud, true),
              QStringList({"Bora ile bağlısın", "Anlık", "Emin misin? Çiftten ayrıl",
                           "Ayrılırsan eşleşme ikiniz için de biter."}));

    // The network goes while paired: the caption says the server is out of
    // reach once the channel's first retry has failed, not that it connects.
    a->proxy->down();
    ASSERT_TRUE(until([&] { return !a->cloud->live(); }));
    RunLoop::advance(2);
    ASSERT_TRUE(until([&] { return !a->cloud->reachable(); }));
    EXPECT_EQ(ConnectionSection::texts(*a->cloud, false),
              QStringList({"Bora ile bağlısın", "Sunucuya ulaşılamadı", "Çiftten ayrıl"}));
    ASSERT_TRUE(a->proxy->up());

    // The next launch cannot reach the server.
    a->quit();
    a->proxy->down();
    a->launch();
    ASSERT_TRUE(until([&] { return a->cloud->status() == Status::offline(); }));
    EXPECT_EQ(ConnectionSection::texts(*a->cloud, false),
              QStringList({"Sunucuya ulaşılamadı. İnternet gelince kendiliğinden bağlanır."}));
}

TEST_F(ConnectionSectionTest, OnlyTheSecondClickLeavesThePair) {
    pair();
    bool confirmLeave = false;
    {
        Built section(*a->cloud, confirmLeave);
        ASSERT_TRUE(section.leave());
        EXPECT_EQ(section.leave()->title(), "Çiftten ayrıl");
        section.leave()->click();
    }
    EXPECT_TRUE(confirmLeave);
    settle(300);
    EXPECT_TRUE(a->cloud->isPaired()) << "one click never leaves";

    // Rebuilt after the first click, as the page is: the button is armed.
    Built section(*a->cloud, confirmLeave);
    EXPECT_EQ(section.leave()->title(), "Emin misin? Çiftten ayrıl");
    section.leave()->click();
    EXPECT_FALSE(confirmLeave);
    ASSERT_TRUE(advanceUntil([&] { return a->cloud->status() == Status::unpaired(); }, 5));
    EXPECT_EQ(ConnectionSection::texts(*a->cloud, false).last(), "Sevgilinle eşleş");
}
