// The home window's connection section read against a real client and the
// local backend: what it says in each pairing state, and that only a second
// click on its leave button asks the shell to end the pair.
#include "CloudHarness.h"

#include "home/ConnectionSection.h"
#include "home/PairConnection.h"
#include "home/TextButton.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"

#include <QVBoxLayout>
#include <QWidget>

using namespace cloudtest;
using Status = CoupleCloud::Status;

namespace {

class ConnectionSectionTest : public CloudPairFixture {};

// What the section says of a client.
QStringList said(const CoupleCloud& cloud, bool confirmLeave) {
    return ConnectionSection::texts(PairConnection::of(cloud), confirmLeave);
}

// The section built into a widget, as the settings page builds it, with the
// shell's leave action on this client.
struct Built {
    QWidget host;
    Built(CoupleCloud& cloud, bool& confirmLeave) {
        auto* column = new QVBoxLayout(&host);
        HomeActions actions;
        actions.leave = [&cloud] { cloud.leave(); };
        ConnectionSection::build(column, PairConnection::of(cloud), actions, confirmLeave, false,
                                 nullptr);
    }
    TextButton* leave() { return host.findChild<TextButton*>("leaveButton"); }
};

}  // namespace

TEST_F(ConnectionSectionTest, SaysWhatTheClientKnowsInEachState) {
    a->launch();
    ASSERT_TRUE(until([&] { return a->cloud->status() == Status::unpaired(); }));
    EXPECT_EQ(said(*a->cloud, false),
              QStringList({"Henüz eşleşmedin. Gönderdiklerin şimdilik sadece bu bilgisayarda "
                           "kalıyor.",
                           "Sevgilinle eşleş"}));

    const auto code = await(a->cloud->createInvite("Ada"));
    ASSERT_TRUE(code.ok());
    EXPECT_EQ(said(*a->cloud, false),
              QStringList({"Davet gönderildi, sevgilin bekleniyor · Kod: " + *code,
                           "Davet penceresini aç"}));
    EXPECT_EQ(said(*a->cloud, true), said(*a->cloud, false))
        << "an armed leave button is not shown while waiting";

    b->launch();
    ASSERT_TRUE(until([&] { return b->cloud->status() == Status::unpaired(); }));
    ASSERT_TRUE(await(b->cloud->join(*code, "Bora")).ok());
    RunLoop::advance(4);
    ASSERT_TRUE(until([&] { return a->cloud->isPaired() && a->cloud->live(); }));
    EXPECT_EQ(said(*a->cloud, false), QStringList({"Bora ile bağlısın", "Anlık", "Çiftten ayrıl"}));
    EXPECT_EQ(said(*a->cloud, true),
              QStringList({"Bora ile bağlısın", "Anlık", "Emin misin? Çiftten ayrıl",
                           "Ayrılırsan eşleşme ikiniz için de biter."}));

    // The network goes while paired: the caption says the server is out of
    // reach once the channel's first retry has failed, not that it connects.
    a->proxy->down();
    ASSERT_TRUE(until([&] { return !a->cloud->live(); }));
    RunLoop::advance(2);
    ASSERT_TRUE(until([&] { return !a->cloud->reachable(); }));
    EXPECT_EQ(said(*a->cloud, false),
              QStringList({"Bora ile bağlısın", "Sunucuya ulaşılamadı", "Çiftten ayrıl"}));
    ASSERT_TRUE(a->proxy->up());

    // The next launch cannot reach the server.
    a->quit();
    a->proxy->down();
    a->launch();
    ASSERT_TRUE(until([&] { return a->cloud->status() == Status::offline(); }));
    EXPECT_EQ(said(*a->cloud, false),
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
    EXPECT_EQ(said(*a->cloud, false).last(), "Sevgilinle eşleş");
}

// Once paired, each thing that keeps the client from its server is named
// for what it is, in the section and in what a send says, and the names go
// once the server answers again.
TEST_F(ConnectionSectionTest, NamesWhatKeepsAPairedClientFromItsServer) {
    pair();
    using Answer = std::function<std::optional<Canned>(const Seen&)>;
    const Answer keyRefused = [](const Seen&) -> std::optional<Canned> {
        return Canned{401, R"({"message":"Invalid API key","code":"invalid_api_key"})"};
    };
    // The access token is refused, and so is the renewal: the server no
    // longer knows the session.
    const Answer sessionForgotten = [](const Seen& s) -> std::optional<Canned> {
        if (s.path() == "/auth/v1/token")
            return Canned{
                400,
                R"({"error_code":"refresh_token_not_found","message":"Invalid refresh token: not_found"})"};
        return Canned{401, R"({"message":"The account of this token no longer exists"})"};
    };
    const struct {
        const char* name;
        Answer answer;  // none: the server is away
        CloudTrouble trouble;
        QString caption;
        QString toast;
    } rows[] = {
        {"server away", nullptr, CloudTrouble::unreachable, "Sunucuya ulaşılamadı",
         SendOutcome::waitingText()},
        {"key refused", keyRefused, CloudTrouble::key, "Anahtar reddedildi",
         "Sunucu bu programın anahtarını kabul etmedi; gönderdiklerin bekliyor ⏳"},
        {"session forgotten", sessionForgotten, CloudTrouble::session, "Oturum tanınmadı",
         "Sunucu bu bilgisayarın oturumunu tanımadı; gönderdiklerin bekliyor ⏳"},
    };
    const QString userId = a->cloud->myID().value();
    const CloudRequest members{.path = "/rest/v1/members?select=user_id"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.answer)
            a->proxy->answer = row.answer;
        else
            a->proxy->down();
        await(a->cloud->request(members));
        ASSERT_EQ(a->cloud->trouble(), row.trouble);
        const QStringList texts = said(*a->cloud, false);
        ASSERT_GE(texts.size(), 3);
        EXPECT_EQ(texts[1], row.caption);
        if (row.trouble == CloudTrouble::unreachable) {
            EXPECT_EQ(texts.size(), 3) << "it passes on its own: no more is said";
        } else {
            EXPECT_EQ(texts[2], CloudTroubles::detail(row.trouble));
        }
        EXPECT_EQ(a->cloud->send(EventKind::heart, CloudPayload{.text = row.name}).toast("sent"),
                  row.toast);
        settle();  // the send's own attempt is answered
        EXPECT_TRUE(a->cloud->isPaired());

        a->proxy->answer = nullptr;
        if (!row.answer) {
            ASSERT_TRUE(a->proxy->up());
        }
        ASSERT_TRUE(await(a->cloud->request(members)).ok());
        EXPECT_EQ(a->cloud->trouble(), CloudTrouble::none);
        EXPECT_EQ(said(*a->cloud, false).size(), 3);
        ASSERT_TRUE(advanceUntil([&] { return b->texts("heart").contains(row.name); }, 10, 0.25));
    }
    EXPECT_EQ(a->cloud->myID(), userId) << "no new account was made";
    EXPECT_FALSE(Settings::boolean(a->profile.key("accountReset")));
}
