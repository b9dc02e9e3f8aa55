#include "BackendHarness.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>

using namespace backendtest;

namespace {

class BackendCharacter : public BackendFixture {
protected:
    Reply create(const User& user, const QByteArray& photo) {
        return client.call(user, "POST", "/functions/v1/character",
                           QJsonObject{{"action", "create"}, {"photo", QString::fromLatin1(photo.toBase64())}});
    }
    QString createdId(const User& user, const QByteArray& photo) {
        const Reply reply = create(user, photo);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.object().value("id").toString();
    }
    QStringList sheetNames(const User& reader, const User& owner, const QString& id, int* status = nullptr) {
        const Reply reply = client.call(reader, "POST", "/storage/v1/object/list/characters",
                                        QJsonObject{{"prefix", owner.id + "/" + id + "/"}, {"limit", 20}});
        if (status) *status = reply.status;
        QStringList names;
        for (const QJsonValue& entry : reply.array()) names.append(entry.toObject().value("name").toString());
        return names;
    }
    QImage sheet(const User& reader, const User& owner, const QString& id, int number) {
        const Reply reply = client.call(reader, "GET", QString("/storage/v1/object/authenticated/characters/%1/%2/sheet%3.png")
                                                           .arg(owner.id, id).arg(number));
        return QImage::fromData(reply.body);
    }
    QJsonArray mine(const User& user) {
        return client.call(user, "GET", "/rest/v1/characters?select=id,user_id,active,created_at&status=eq.ready&user_id=eq." +
                                            user.id + "&order=created_at.desc")
            .array();
    }
};

// A portrait: hair on top and down the sides, a face, a shirt of the given colour.
QByteArray portrait(const QColor& shirt, QSize size = {300, 400}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 210, 220));
    QPainter p(&image);
    const int w = size.width(), h = size.height();
    p.fillRect(QRect(0, 0, w, h * 7 / 10), QColor(70, 40, 25));
    p.fillRect(QRect(w / 4, h / 4, w / 2, h * 45 / 100), QColor(230, 190, 160));
    p.fillRect(QRect(0, h * 8 / 10, w, h / 5), shirt);
    p.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return jpeg;
}

int greenness(QRgb pixel) { return qGreen(pixel) - std::max(qRed(pixel), qBlue(pixel)); }

// Pixels of the nine figures, per cell, as a keyer on the sheet's own
// border colour would see them.
struct SheetShape {
    int excess = 0;              // green over red and blue at the border
    QList<int> figurePixels;     // per cell
    int pixelsOnCellBorders = 0; // figure pixels on the lines between cells
};

SheetShape shapeOf(const QImage& image) {
    SheetShape shape;
    QList<QRgb> border;
    for (int x = 0; x < image.width(); ++x) border << image.pixel(x, 0) << image.pixel(x, image.height() - 1);
    std::vector<int> values;
    for (QRgb pixel : border) values.push_back(greenness(pixel));
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    shape.excess = values[values.size() / 2];
    shape.figurePixels = QList<int>(9, 0);
    const int cell = image.width() / 3;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (greenness(image.pixel(x, y)) > shape.excess * 3 / 10) continue;
            ++shape.figurePixels[std::min(2, y / cell) * 3 + std::min(2, x / cell)];
            if (x % cell == 0 || y % cell == 0 || x == image.width() - 1 || y == image.height() - 1) {
                ++shape.pixelsOnCellBorders;
            }
        }
    }
    return shape;
}

}  // namespace

TEST_F(BackendCharacter, CreateDrawsTwoGreenSheetsOfNineSeparateFigures) {
    const User user = client.signUp();
    const QString id = createdId(user, portrait(QColor(120, 120, 130)));
    ASSERT_FALSE(id.isEmpty());

    QStringList names = sheetNames(user, user, id);
    names.sort();
    EXPECT_EQ(names, (QStringList{"sheet1.png", "sheet2.png"}));
    for (int number : {1, 2}) {
        const QImage image = sheet(user, user, id, number);
        ASSERT_EQ(image.width(), image.height()) << "sheet " << number;
        ASSERT_GE(image.width(), 1024) << "sheet " << number;
        const SheetShape shape = shapeOf(image);
        EXPECT_GT(shape.excess, 60) << "sheet " << number;
        EXPECT_EQ(shape.pixelsOnCellBorders, 0) << "sheet " << number;
        for (int cell = 0; cell < 9; ++cell) {
            EXPECT_GT(shape.figurePixels[cell], 5000) << "sheet " << number << " cell " << cell;
        }
    }

    const QJsonArray rows = mine(user);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value("id").toString(), id);
    EXPECT_TRUE(rows[0].toObject().value("active").toBool());
}

TEST_F(BackendCharacter, PhotoColoursNeverTurnFiguresIntoBackground) {
    const User user = client.signUp();
    const SheetShape neutral = shapeOf(sheet(user, user, createdId(user, portrait(QColor(120, 120, 130))), 1));
    // A shirt of the very green the sheets are keyed on.
    const SheetShape green = shapeOf(sheet(user, user, createdId(user, portrait(QColor(0, 177, 64))), 1));
    for (int cell = 0; cell < 9; ++cell) {
        EXPECT_GT(green.figurePixels[cell], neutral.figurePixels[cell] * 9 / 10) << "cell " << cell;
    }
}

TEST_F(BackendCharacter, SheetsAndRowsAreSharedWithThePartnerOnly) {
    const Pair pair = client.pair();
    const User outsider = client.signUp();
    const QString first = createdId(pair.creator, portrait(Qt::gray));
    const QString second = createdId(pair.creator, portrait(Qt::darkRed));
    ASSERT_FALSE(second.isEmpty());

    EXPECT_EQ(sheetNames(pair.joiner, pair.creator, second).size(), 2);
    EXPECT_FALSE(sheet(pair.joiner, pair.creator, second, 2).isNull());
    int status = 0;
    EXPECT_TRUE(sheetNames(outsider, pair.creator, second, &status).isEmpty());
    EXPECT_EQ(status, 403);
    EXPECT_TRUE(sheet(outsider, pair.creator, second, 1).isNull());
    EXPECT_TRUE(client.call(outsider, "GET", "/rest/v1/characters").array().isEmpty());

    // The newest is the active one, as the partner's side reads it.
    const QString partnerQuery = "/rest/v1/characters?select=id,user_id,active,created_at&status=eq.ready"
                                 "&active=eq.true&user_id=neq." + pair.joiner.id;
    QJsonArray active = client.call(pair.joiner, "GET", partnerQuery).array();
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active[0].toObject().value("id").toString(), second);

    ASSERT_EQ(client.rpc(pair.creator, "activate_character", {{"p_id", first}}).status, 200);
    active = client.call(pair.joiner, "GET", partnerQuery).array();
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active[0].toObject().value("id").toString(), first);
    // Someone else's character cannot be activated, and nothing changes.
    EXPECT_EQ(client.rpc(pair.joiner, "activate_character", {{"p_id", second}}).status, 404);
    EXPECT_EQ(client.call(pair.joiner, "GET", partnerQuery).array().at(0).toObject().value("id").toString(), first);

    ASSERT_EQ(client.rpc(pair.creator, "deactivate_character").status, 200);
    EXPECT_TRUE(client.call(pair.joiner, "GET", partnerQuery).array().isEmpty());
    EXPECT_EQ(mine(pair.creator).size(), 2);
}

TEST_F(BackendCharacter, RedoRedrawsOneSheetOfOwnCharactersOnly) {
    const Pair pair = client.pair();
    const QString id = createdId(pair.creator, portrait(Qt::gray));
    const Reply redone = client.call(pair.creator, "POST", "/functions/v1/character",
                                     QJsonObject{{"action", "redo"}, {"id", id}, {"sheet", 2}});
    EXPECT_EQ(redone.status, 200);
    EXPECT_EQ(redone.object().value("id").toString(), id);
    EXPECT_EQ(client.call(pair.creator, "POST", "/functions/v1/character",
                          QJsonObject{{"action", "redo"}, {"id", id}, {"sheet", 3}}).status,
              400);
    EXPECT_EQ(client.call(pair.joiner, "POST", "/functions/v1/character",
                          QJsonObject{{"action", "redo"}, {"id", id}, {"sheet", 1}}).status,
              404);
}

TEST_F(BackendCharacter, UnusablePhotosAreRefusedWithoutARow) {
    const User user = client.signUp();
    const QByteArray tooBigBytes(11 * 1024 * 1024, '\xff');
    struct Row {
        const char* name;
        QJsonObject body;
        int status;
    };
    auto photo = [](const QByteArray& bytes) {
        return QJsonObject{{"action", "create"}, {"photo", QString::fromLatin1(bytes.toBase64())}};
    };
    const QList<Row> rows{
        {"not base64", QJsonObject{{"action", "create"}, {"photo", "%%%not base64%%%"}}, 400},
        {"not an image", photo("just some text, not a photo"), 400},
        {"no photo", QJsonObject{{"action", "create"}}, 400},
        {"tiny", photo(portrait(Qt::gray, {10, 10})), 400},
        {"absurd shape", photo(portrait(Qt::gray, {2000, 20})), 400},
        {"too large", photo(tooBigBytes), 413},
        {"unknown action", QJsonObject{{"action", "paint"}}, 400},
    };
    for (const Row& row : rows) {
        const Reply reply = client.call(user, "POST", "/functions/v1/character", row.body);
        EXPECT_EQ(reply.status, row.status) << row.name;
        EXPECT_FALSE(reply.message().isEmpty()) << row.name;
    }
    EXPECT_TRUE(mine(user).isEmpty());
    EXPECT_TRUE(client.call(user, "GET", "/rest/v1/characters").array().isEmpty());
}
