/*
 * Signs a client in to a local backend and plays a second person, the partner, through calls of
 * its own. One backend serves a whole suite, while each test gets a new exchange built on the
 * cloud object of CloudFixture. The partner helpers call backendAddress() with the session that
 * pairUp() returns, so pairUp() comes first in a test that needs a partner.
 */
#pragma once

#include "CloudHarness.h"

#include "characters/CharacterExchange.h"
#include "platform/Json.h"
#include "support/ImageFixtures.h"

#include <QJsonArray>
#include <QPainter>

// The character tests' backend: the suite's own local backend behind a
// recording proxy, a signed-in client and its character exchange.
namespace charactertest {

using namespace cloudtest;

// A portrait of 300 × 400 pixels: a skin-coloured ellipse on blue, encoded as JPEG.
inline QByteArray photo() {
    QImage image(300, 400, QImage::Format_RGB32);
    image.fill(QColor(90, 120, 160));
    QPainter p(&image);
    p.setBrush(QColor(225, 190, 160));
    p.drawEllipse(100, 80, 100, 130);
    p.end();
    return ImageFixtures::encoded(image, "JPEG");
}

// A small sheet the slicer cuts: nine grey boxes on green.
inline QByteArray greenSheet() {
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(QColor(0, 200, 0));
    QPainter p(&image);
    // Column is cell % 3 and row is cell / 3. Cell 5 gives column 2, row 1, so its box starts at
    // (235, 125) and is centred on (250, 150).
    for (int cell = 0; cell < 9; ++cell) {
        p.fillRect((cell % 3) * 100 + 35, (cell / 3) * 100 + 25, 30, 50, Qt::gray);
    }
    p.end();
    return ImageFixtures::encoded(image);
}

inline Canned json(const QJsonValue& value, int status = 200) {
    return Canned{status, Json::serialize(value)};
}

class CharacterFixture : public CloudFixture {
  protected:
    static void SetUpTestSuite() { startBackend({"--drawings-per-minute", "100"}); }
    static void TearDownTestSuite() { stopBackend(); }

    void SetUp() override {
        CloudFixture::SetUp();
        exchange = std::make_unique<CharacterExchange>(*cloud);
        // A failed ASSERT leaves SetUp here, so myID() is only dereferenced after a successful
        // sign-in.
        ASSERT_TRUE(await(cloud->ensureSessionPublic()).ok());
        me = *cloud->myID();
    }
    void TearDown() override {
        // The exchange was built on *cloud, so it goes before the base class tears down.
        exchange.reset();
        CloudFixture::TearDown();
    }

    // Pairs with a partner made directly against the backend; the partner.
    DirectSession pairUp() {
        const CloudRequest create{.method = "POST",
                                  .path = "/rest/v1/rpc/create_couple",
                                  .body = QJsonObject{{"p_name", "Ada"}}};
        const auto code = await(cloud->request(create));
        EXPECT_TRUE(code.ok());
        const DirectSession partner = signUpDirectly(backendAddress());
        // The create call answers with a JSON string, so the code is parsed out of its quotes
        // before it is sent on.
        const auto joined = callDirectly(
            backendAddress(), partner, "POST", "/rest/v1/rpc/join_couple",
            {{"p_code", Json::parse(*code).value_or(QJsonValue()).toString()}, {"p_name", "Bora"}});
        EXPECT_EQ(joined.first, 200) << joined.second.constData();
        // The partner joined without this client taking part, so it must refresh before isPaired()
        // can hold.
        await(cloud->refresh());
        EXPECT_TRUE(cloud->isPaired());
        return partner;
    }
    // Returns the new character's id, or an empty string when the answer holds none.
    QString partnerCreates(const DirectSession& partner) {
        const auto made = callDirectly(
            backendAddress(), partner, "POST", "/functions/v1/character",
            {{"action", "create"}, {"photo", QString::fromLatin1(photo().toBase64())}});
        EXPECT_EQ(made.first, 200) << made.second.constData();
        return Json::parse(made.second).value_or(QJsonValue()).toObject().value("id").toString();
    }
    // The pair's events as the partner reads them: kind and payload.
    QList<QJsonObject> eventsSeenBy(const DirectSession& partner) {
        const auto rows = callDirectly(backendAddress(), partner, "GET",
                                       "/rest/v1/events?select=kind,payload&order=id.asc");
        QList<QJsonObject> out;
        // An unreadable answer becomes an empty array, so the caller gets an empty list.
        for (const QJsonValue& row : Json::parse(rows.second).value_or(QJsonValue()).toArray())
            out << row.toObject();
        return out;
    }
    int requestsTo(const QByteArray& pathStart) const {
        int n = 0;
        // Each match adds 1. The path is compared by its beginning, so longer paths with the same
        // start count too.
        for (const Seen& seen : proxy->seen()) n += seen.path().startsWith(pathStart);
        return n;
    }

    std::unique_ptr<CharacterExchange> exchange;
    QString me;
};

}  // namespace charactertest
