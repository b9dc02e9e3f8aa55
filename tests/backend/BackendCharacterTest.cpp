/*
 * Checks character drawing from the uploaded photo to the sprites cut from the finished sheets.
 * Tests post a base64 photo to the character function, then read the results back as database
 * rows, as a storage listing and as sheet images. Pixel helpers judge those images: shapeOf()
 * separates figures from the green background, while bodyOf(), outlineOf() and overlap() compare a
 * cut pose with a built-in sprite. Other tests cover who may see or change a character, which
 * photos are refused, and what happens while a drawing is still running. The last suite runs on a
 * server with a low drawing limit and a test clock.
 */
#include "BackendHarness.h"

#include "characters/CharacterSlicer.h"
#include "support/ImageFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <iostream>
#include <memory>

using namespace backendtest;

namespace {

class BackendCharacter : public BackendFixture {
  protected:
    // Returns the reply as it came, for tests that care about the status; createdId() builds on it
    // where success is expected.
    Reply create(const User& user, const QByteArray& photo) {
        return client.call(
            user, "POST", "/functions/v1/character",
            QJsonObject{{"action", "create"}, {"photo", QString::fromLatin1(photo.toBase64())}});
    }
    // A failed create is recorded here but does not end the calling test, which goes on with
    // whatever id the reply held.
    QString createdId(const User& user, const QByteArray& photo) {
        const Reply reply = create(user, photo);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.object().value("id").toString();
    }
    // The reader's token makes the request while the owner's id forms the path, so the same helper
    // serves owner, partner and outsider. The status tells a refused listing from an empty one.
    QStringList sheetNames(const User& reader, const User& owner, const QString& id,
                           int* status = nullptr) {
        const Reply reply =
            client.call(reader, "POST", "/storage/v1/object/list/characters",
                        QJsonObject{{"prefix", owner.id + "/" + id + "/"}, {"limit", 20}});
        if (status) *status = reply.status;
        QStringList names;
        for (const QJsonValue& entry : reply.array())
            names.append(entry.toObject().value("name").toString());
        return names;
    }
    // A reply that is not an image, such as a JSON error, gives a null QImage; callers use
    // isNull() to see a refusal.
    QImage sheet(const User& reader, const User& owner, const QString& id, int number) {
        const Reply reply =
            client.call(reader, "GET",
                        QString("/storage/v1/object/authenticated/characters/%1/%2/sheet%3.png")
                            .arg(owner.id, id)
                            .arg(number));
        return QImage::fromData(reply.body);
    }
    // A create request left in flight.
    QNetworkReply* startCreate(QNetworkAccessManager& network, const User& user,
                               const QByteArray& photo) {
        // client.call() returns a finished reply, so requests that must overlap are posted
        // directly. The reply is a child of the manager passed in: that manager has to outlive it,
        // and the caller deletes the reply first.
        QNetworkRequest request(QUrl(client.address() + "/functions/v1/character"));
        request.setRawHeader("apikey", kKey.toUtf8());
        request.setRawHeader("Authorization", "Bearer " + user.access.toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        const QJsonObject body{{"action", "create"},
                               {"photo", QString::fromLatin1(photo.toBase64())}};
        return network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    // The user's own finished characters, newest first; rows in another status do not show here.
    QJsonArray mine(const User& user) {
        return client
            .call(user, "GET",
                  "/rest/v1/"
                  "characters?select=id,user_id,active,created_at&status=eq.ready&user_id=eq." +
                      user.id + "&order=created_at.desc")
            .array();
    }
};

// How far green stands above the stronger of red and blue. The colour (0, 177, 64) gives 177 - 64
// = 113, any grey gives 0, and a reddish or bluish pixel goes below zero.
int greenness(QRgb pixel) {
    return qGreen(pixel) - std::max(qRed(pixel), qBlue(pixel));
}

// Pixels of the nine figures, per cell, as a keyer on the sheet's own
// border colour would see them.
struct SheetShape {
    int excess = 0;               // green over red and blue at the border
    QList<int> figurePixels;      // per cell
    int pixelsOnCellBorders = 0;  // figure pixels on the lines between cells
};

// Takes the background's greenness from the top and bottom pixel rows and counts as figure
// whatever is clearly less green. The image must be square, since the cell side comes from the
// width and is used for rows as well.
SheetShape shapeOf(const QImage& image) {
    SheetShape shape;
    QList<QRgb> border;
    for (int x = 0; x < image.width(); ++x)
        border << image.pixel(x, 0) << image.pixel(x, image.height() - 1);
    std::vector<int> values;
    for (QRgb pixel : border) values.push_back(greenness(pixel));
    // Puts the median in the middle place without sorting the rest. A few odd border pixels cannot
    // shift it the way they would shift an average.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    shape.excess = values[values.size() / 2];
    shape.figurePixels = QList<int>(9, 0);
    // Integer division can leave a remainder. At a width of 1024 a cell is 341 pixels, so x = 1023
    // would fall into a fourth column; the min() below keeps it in the third.
    const int cell = image.width() / 3;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Background is what keeps more than three tenths of the border's greenness. With an
            // excess of 113 the limit is 339 / 10 = 33, so a pixel of greenness 40 is skipped and
            // one of 20 counts as figure.
            if (greenness(image.pixel(x, y)) > shape.excess * 3 / 10) continue;
            ++shape.figurePixels[std::min(2, y / cell) * 3 + std::min(2, x / cell)];
            // The first row and column of each cell and the last ones of the image: a figure pixel
            // there means that a figure touches its neighbour or the edge.
            if (x % cell == 0 || y % cell == 0 || x == image.width() - 1 ||
                y == image.height() - 1) {
                ++shape.pixelsOnCellBorders;
            }
        }
    }
    return shape;
}

// A figure's outline, cropped to it and centred in a square grid, so
// outlines drawn at different scales compare cell by cell.
using Outline = QList<bool>;
constexpr int kOutlineSide = 48;

// Finds the bounding box of the matching pixels first, then samples a square around it. What
// counts as figure is left to the caller's test.
Outline outlineOf(const QImage& image, const std::function<bool(QRgb)>& isFigure) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isFigure(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
        }
    }
    Outline outline(kOutlineSide * kOutlineSide, false);
    // With no figure at all the outline stays empty, and overlap() then gives 0 against any other.
    if (box.isEmpty()) return outline;
    // The longer side sets the square, so proportions are kept: a tall, thin figure gets empty
    // columns on both sides instead of being stretched.
    const int side = std::max(box.width(), box.height());
    const QPoint origin = box.center() - QPoint(side / 2, side / 2);
    for (int gy = 0; gy < kOutlineSide; ++gy) {
        for (int gx = 0; gx < kOutlineSide; ++gx) {
            // Samples the middle of each grid cell. With a side of 96, the first sample lies 1
            // pixel from the origin and the last one 95, two pixels apart in between.
            const QPoint at = origin + QPoint((gx * 2 + 1) * side / (2 * kOutlineSide),
                                              (gy * 2 + 1) * side / (2 * kOutlineSide));
            // The square can reach beyond the image around a narrow figure, so the position is
            // checked before the pixel is read.
            outline[gy * kOutlineSide + gx] = image.valid(at) && isFigure(image.pixel(at));
        }
    }
    return outline;
}

// Only the image's largest four-connected opaque part: sparkles, hearts
// and motion lines are smaller than the slicer keeps, so only the body
// compares between a sprite and a cut pose.
QImage bodyOf(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    // Zero means not yet assigned to a part; parts are numbered from 1 in the order they are
    // found.
    QList<int> label(w * h, 0);
    int best = 0, bestSize = 0, next = 0;
    for (int start = 0; start < w * h; ++start) {
        if (label[start] || qAlpha(image.pixel(start % w, start / w)) <= 128) continue;
        QList<int> queue{start};
        label[start] = ++next;
        // The queue grows while it is walked, hence the index instead of iterators. A pixel is
        // labelled when it is queued, not when it is visited, so it cannot enter twice.
        for (int k = 0; k < queue.size(); ++k) {
            const int i = queue[k], x = i % w, y = i / w;
            for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
                // The bounds are tested first because the label lookup at the end would otherwise
                // read outside the list, or wrap to the neighbouring row.
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || label[ny * w + nx]) continue;
                if (qAlpha(image.pixel(nx, ny)) <= 128) continue;
                label[ny * w + nx] = next;
                queue.append(ny * w + nx);
            }
        }
        if (queue.size() > bestSize) bestSize = int(queue.size()), best = next;
    }
    QImage body(w, h, QImage::Format_ARGB32);
    body.fill(Qt::transparent);
    for (int i = 0; i < w * h; ++i) {
        if (label[i] == best) body.setPixel(i % w, i / w, image.pixel(i % w, i / w));
    }
    return body;
}

// Shared cells divided by the cells set in either outline: 1000 shared out of 1250 gives 0.8,
// identical figures give 1. Two empty outlines give 0 instead of a division by zero. Both must
// have the same length.
double overlap(const Outline& a, const Outline& b) {
    int both = 0, either = 0;
    for (int i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either ? double(both) / either : 0.0;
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
        // Asserted before shapeOf() runs, as its cell grid is right only for a square sheet.
        ASSERT_EQ(image.width(), image.height()) << "sheet " << number;
        ASSERT_GE(image.width(), 1024) << "sheet " << number;
        const SheetShape shape = shapeOf(image);
        EXPECT_GT(shape.excess, 60) << "sheet " << number;
        // Not one figure pixel may lie on a cell line, so cutting along the grid cannot slice a
        // limb or catch part of a neighbour.
        EXPECT_EQ(shape.pixelsOnCellBorders, 0) << "sheet " << number;
        for (int cell = 0; cell < 9; ++cell) {
            // Rules out empty cells and mere specks. At the minimum width of 1024 a cell has 341 *
            // 341 = 116281 pixels, so 5000 is a little over four percent of it.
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
    const SheetShape neutral =
        shapeOf(sheet(user, user, createdId(user, portrait(QColor(120, 120, 130))), 1));
    // A shirt of the very green the sheets are keyed on.
    const SheetShape green =
        shapeOf(sheet(user, user, createdId(user, portrait(QColor(0, 177, 64))), 1));
    for (int cell = 0; cell < 9; ++cell) {
        // Keyed-out clothing would leave holes and lower the count. If a neutral figure has 20000
        // pixels, the green one must keep more than 18000.
        EXPECT_GT(green.figurePixels[cell], neutral.figurePixels[cell] * 9 / 10) << "cell " << cell;
    }
}

TEST_F(BackendCharacter, SheetsAndRowsAreSharedWithThePartnerOnly) {
    const Pair pair = client.pair();
    const User outsider = client.signUp();
    // Created one after the other, so the second is the newest and starts out active; the
    // activation below has to move that back to the first.
    const QString first = createdId(pair.creator, portrait(Qt::gray));
    const QString second = createdId(pair.creator, portrait(Qt::darkRed));
    ASSERT_FALSE(second.isEmpty());

    EXPECT_EQ(sheetNames(pair.joiner, pair.creator, second).size(), 2);
    EXPECT_FALSE(sheet(pair.joiner, pair.creator, second, 2).isNull());
    int status = 0;
    // An outsider is refused outright by storage, while the table query below succeeds and just
    // returns no rows.
    EXPECT_TRUE(sheetNames(outsider, pair.creator, second, &status).isEmpty());
    EXPECT_EQ(status, 403);
    EXPECT_TRUE(sheet(outsider, pair.creator, second, 1).isNull());
    EXPECT_TRUE(client.call(outsider, "GET", "/rest/v1/characters").array().isEmpty());

    // The newest is the active one, as the partner's side reads it.
    const QString partnerQuery =
        "/rest/v1/characters?select=id,user_id,active,created_at&status=eq.ready"
        "&active=eq.true&user_id=neq." +
        pair.joiner.id;
    // Exactly one row is expected each time, so activating one character must also deactivate the
    // one before it.
    QJsonArray active = client.call(pair.joiner, "GET", partnerQuery).array();
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active[0].toObject().value("id").toString(), second);

    ASSERT_EQ(client.rpc(pair.creator, "activate_character", {{"p_id", first}}).status, 200);
    active = client.call(pair.joiner, "GET", partnerQuery).array();
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active[0].toObject().value("id").toString(), first);
    // Someone else's character cannot be activated, and nothing changes.
    EXPECT_EQ(client.rpc(pair.joiner, "activate_character", {{"p_id", second}}).status, 404);
    EXPECT_EQ(client.call(pair.joiner, "GET", partnerQuery)
                  .array()
                  .at(0)
                  .toObject()
                  .value("id")
                  .toString(),
              first);

    // Deactivating leaves no active character but deletes nothing: the owner still has both rows.
    ASSERT_EQ(client.rpc(pair.creator, "deactivate_character").status, 200);
    EXPECT_TRUE(client.call(pair.joiner, "GET", partnerQuery).array().isEmpty());
    EXPECT_EQ(mine(pair.creator).size(), 2);
}

TEST_F(BackendCharacter, RedoRedrawsOneSheetOfOwnCharactersOnly) {
    const Pair pair = client.pair();
    const QString id = createdId(pair.creator, portrait(Qt::gray));
    // A redo keeps the character's id, so whatever refers to it stays valid.
    const Reply redone = client.call(pair.creator, "POST", "/functions/v1/character",
                                     QJsonObject{{"action", "redo"}, {"id", id}, {"sheet", 2}});
    EXPECT_EQ(redone.status, 200);
    EXPECT_EQ(redone.object().value("id").toString(), id);
    EXPECT_EQ(client
                  .call(pair.creator, "POST", "/functions/v1/character",
                        QJsonObject{{"action", "redo"}, {"id", id}, {"sheet", 3}})
                  .status,
              400);
    // The partner may look at the character but not redraw it, and gets the same 404 as for an id
    // that does not exist.
    EXPECT_EQ(client
                  .call(pair.joiner, "POST", "/functions/v1/character",
                        QJsonObject{{"action", "redo"}, {"id", id}, {"sheet", 1}})
                  .status,
              404);
}

namespace {

// The portrait is decoded and encoded again, as the fixture helper works from an image and not
// from a finished file.
QByteArray progressiveJpeg(QSize size) {
    return ImageFixtures::progressiveJpeg(QImage::fromData(portrait(Qt::darkCyan, size)));
}

}  // namespace

TEST_F(BackendCharacter, PhotosOfManyScansAreRefusedAtOnce) {
    const User user = client.signUp();
    // The picture itself has a usable size; the number of scans is what makes it costly to decode.
    const QByteArray crafted = ImageFixtures::manyScans(progressiveJpeg({2000, 2000}), 4000);
    std::cout << "crafted photo: " << crafted.size() / 1024 << " KB\n";
    QElapsedTimer clock;
    clock.start();
    const Reply refused = client.call(
        user, "POST", "/functions/v1/character",
        QJsonObject{{"action", "create"}, {"photo", QString::fromLatin1(crafted.toBase64())}});
    EXPECT_EQ(refused.status, 400) << refused.body.constData();
    // Sending the megabyte takes most of it; decoding these scans took minutes.
    std::cout << "refused in " << clock.elapsed() << " ms\n";
    // The status alone would not show whether the scans were decoded before the refusal; the
    // elapsed time does.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(refused.message().isEmpty());
    EXPECT_TRUE(mine(user).isEmpty());

    // An ordinary progressive photo, about ten scans, is drawn.
    const Reply drawn = client.call(
        user, "POST", "/functions/v1/character",
        QJsonObject{{"action", "create"},
                    {"photo", QString::fromLatin1(progressiveJpeg({600, 800}).toBase64())}});
    EXPECT_EQ(drawn.status, 200) << drawn.body.constData();
}

TEST_F(BackendCharacter, UnusablePhotosAreRefusedWithoutARow) {
    const User user = client.signUp();
    // Eleven mebibytes of one byte value, which is no image either. The expected 413 instead of
    // 400 shows that the size is judged before the content. As base64 it grows by a third, to
    // nearly 15 MiB.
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
        {"PNG, not JPEG", photo(portrait(Qt::gray, {300, 400}, "PNG")), 400},
        {"too large", photo(tooBigBytes), 413},
        {"unknown action", QJsonObject{{"action", "paint"}}, 400},
    };
    for (const Row& row : rows) {
        const Reply reply = client.call(user, "POST", "/functions/v1/character", row.body);
        EXPECT_EQ(reply.status, row.status) << row.name;
        EXPECT_FALSE(reply.message().isEmpty()) << row.name;
    }
    // mine() asks for ready characters; the unfiltered query after it would also reveal a row left
    // behind in another status.
    EXPECT_TRUE(mine(user).isEmpty());
    EXPECT_TRUE(client.call(user, "GET", "/rest/v1/characters").array().isEmpty());
}

TEST_F(BackendCharacter, TheClientsSlicerCutsEveryPoseItsNameSays) {
    const User user = client.signUp();
    const QString id =
        createdId(user, portrait(QColor(120, 120, 130)));  // long hair: the woman's figure
    // Kept as encoded files, because the slicer takes the bytes of the two sheets and not decoded
    // images.
    QByteArray sheets[2];
    for (int number : {1, 2}) {
        const QString path =
            QString("/storage/v1/object/authenticated/characters/%1/%2/sheet%3.png");
        sheets[number - 1] = client.call(user, "GET", path.arg(user.id, id).arg(number)).body;
    }
    const CharacterSlicer::Result poses = CharacterSlicer::slice(sheets[0], sheets[1]);
    ASSERT_TRUE(poses) << poses.error().errorDescription().toStdString();
    // Sheet 1 comes first, so an index below 9 belongs to sheet 1, one from 9 on to sheet 2, and
    // index % 9 is the cell within it.
    const QStringList names = CharacterSlicer::sheet1Poses() + CharacterSlicer::sheet2Poses();
    ASSERT_EQ(poses->size(), names.size());

    // Each cut pose must have the outline of the built-in figure of its name
    // more than that of any other pose, or sheets and slicer disagree on the order.
    const auto opaque = [](QRgb pixel) { return qAlpha(pixel) > 128; };
    QList<Outline> builtIn;
    for (const QString& name : names) {
        // Built-in figures are Qt resources looked up by pose name, so a pose without a sprite of
        // that name stops the test here.
        const QImage sprite(":/Sprites/woman/" + name + ".png");
        ASSERT_FALSE(sprite.isNull()) << name.toStdString();
        builtIn.append(outlineOf(bodyOf(sprite), opaque));
    }
    for (int i = 0; i < names.size(); ++i) {
        const QImage cut = QImage::fromData(poses->value(names[i]));
        ASSERT_FALSE(cut.isNull()) << names[i].toStdString();
        // Cut to the figure with the green keyed out, standing figures
        // brought to one height.
        EXPECT_EQ(qAlpha(cut.pixel(0, 0)), 0) << names[i].toStdString();
        // Index 13, for example, is cell 13 % 9 = 4 of sheet 2. Other poses, such as those not
        // standing, have no fixed height to compare.
        if (CharacterSlicer::standingCells(i < 9 ? 1 : 2).contains(i % 9)) {
            EXPECT_NEAR(cut.height(), CharacterSlicer::standingHeight + 12, 40)
                << names[i].toStdString();
        }
        const Outline drawn = outlineOf(bodyOf(cut), opaque);
        // Looks for the built-in figure that overlaps most; on a tie the earlier name stays.
        int best = 0;
        for (int j = 1; j < names.size(); ++j) {
            if (overlap(drawn, builtIn[j]) > overlap(drawn, builtIn[best])) best = j;
        }
        EXPECT_EQ(names[best].toStdString(), names[i].toStdString());
        // Being the best match is not enough, as a badly cut pose could still resemble its own
        // figure more than the others.
        EXPECT_GT(overlap(drawn, builtIn[i]), 0.95) << names[i].toStdString();
    }
}

TEST_F(BackendCharacter, OneDrawingPerUserAtATime) {
    const User user = client.signUp();
    const User other = client.signUp();
    const QByteArray photo = portrait(Qt::gray);
    // Own managers, so the requests travel on connections of their own at once.
    QList<std::shared_ptr<QNetworkAccessManager>> managers;
    QList<QNetworkReply*> replies;
    // Two requests from one user and one from another, started without waiting for an answer in
    // between.
    for (const User* who : {&user, &user, &other}) {
        managers.append(std::make_shared<QNetworkAccessManager>());
        replies.append(startCreate(*managers.last(), *who, photo));
    }
    const auto allFinished = [&] {
        return std::all_of(replies.begin(), replies.end(),
                           [](QNetworkReply* r) { return r->isFinished(); });
    };
    ASSERT_TRUE(waitUntil(allFinished, 20000));
    QList<int> mineStatuses;
    for (int i = 0; i < 2; ++i) {
        mineStatuses.append(
            replies[i]->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        if (mineStatuses.last() == 429) {
            const QJsonObject error = QJsonDocument::fromJson(replies[i]->readAll()).object();
            EXPECT_FALSE(error.value("message").toString().isEmpty());
        }
    }
    // Which of the two requests reaches the server first is open, so the statuses are sorted and
    // compared as a set: one drawn, one refused.
    std::sort(mineStatuses.begin(), mineStatuses.end());
    EXPECT_EQ(mineStatuses, (QList<int>{200, 429}));
    // Someone else's drawing is not held up by it.
    EXPECT_EQ(replies[2]->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(mine(user).size(), 1);
    // Deleted while the managers are still alive; a manager takes its replies with it, and these
    // pointers would then dangle.
    qDeleteAll(replies);

    // Once the first is done, the next may start.
    EXPECT_EQ(create(user, photo).status, 200);
}

TEST_F(BackendCharacter, OtherRequestsAreAnsweredWhileACharacterIsDrawn) {
    const Pair pair = client.pair();
    QNetworkAccessManager network;
    QNetworkReply* drawing = startCreate(network, pair.creator, portrait(Qt::gray));
    QElapsedTimer sent;
    sent.start();
    // Give the request time to arrive and its drawing to begin.
    waitUntil([] { return false; }, 100);
    // Without a drawing still in progress, the requests below would prove nothing.
    ASSERT_FALSE(drawing->isFinished()) << "the drawing took under 100 ms; nothing to measure";
    // Both partners take part, so neither the drawing user nor the other one may be held up.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(client.insertEvent(pair.joiner, pair.coupleId, "heart").status, 201);
        EXPECT_EQ(client.call(pair.creator, "GET", "/rest/v1/events?select=id").status, 200);
    }
    // Ten requests have been answered by now; an unfinished drawing shows that they did not have
    // to wait for it.
    EXPECT_FALSE(drawing->isFinished())
        << "answered only after the drawing, " << sent.elapsed() << " ms";
    ASSERT_TRUE(waitUntil([&] { return drawing->isFinished(); }, 20000));
    EXPECT_EQ(drawing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    delete drawing;
}

TEST_F(BackendCharacter, ADrawingFinishedAfterItsAccountWasDeletedLeavesNothing) {
    const User user = client.signUp();
    QNetworkAccessManager network;
    QNetworkReply* drawing = startCreate(network, user, portrait(Qt::gray));
    waitUntil([] { return false; }, 100);
    // Removes the account while its drawing is under way, so the result arrives with no owner to
    // store it for.
    ASSERT_EQ(client.rpc(user, "delete_my_account").status, 200);
    ASSERT_TRUE(waitUntil([&] { return drawing->isFinished(); }, 20000));
    // Which error comes back is left open; what matters is that the drawing is not reported as a
    // success.
    EXPECT_NE(drawing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    delete drawing;
    // Read straight from the server's data, because the deleted user's token can no longer ask for
    // it.
    EXPECT_TRUE(
        storedRows(server().dataDir(), "SELECT id FROM characters WHERE user_id = ?", {user.id})
            .isEmpty());
    EXPECT_TRUE(storedRows(server().dataDir(), "SELECT name FROM objects WHERE name LIKE ?",
                           {user.id + "/%"})
                    .isEmpty());
    // The files are checked apart from the rows, since a drawing could leave sheets on disk that
    // no row mentions.
    EXPECT_FALSE(QFileInfo::exists(server().dataDir() + "/objects/characters/" + user.id));
    EXPECT_TRUE(QDir(server().dataDir() + "/objects/.staging").isEmpty());
}

class BackendCharacterLimits : public BackendFixture {
  protected:
    // The cap of 2 is low enough to reach with real drawings, and the test clock lets the minute
    // pass without waiting.
    static void SetUpTestSuite() {
        startServer({"--drawings-per-minute", "2", "--test-clock", "on"});
    }
};

TEST_F(BackendCharacterLimits, DrawingsPerMinuteAreCapped) {
    const User user = client.signUp();
    const QJsonObject create{{"action", "create"},
                             {"photo", QString::fromLatin1(portrait(Qt::gray).toBase64())}};
    // Each call is answered before the next begins, so the 429 that follows comes from the count
    // per minute and not from a drawing still running.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(client.call(user, "POST", "/functions/v1/character", create).status, 200) << i;
    }
    const Reply capped = client.call(user, "POST", "/functions/v1/character", create);
    EXPECT_EQ(capped.status, 429);
    EXPECT_FALSE(capped.message().isEmpty());
    // Another user is not held to this user's count.
    EXPECT_EQ(client.call(client.signUp(), "POST", "/functions/v1/character", create).status, 200);

    // After 61 seconds both drawings are more than a minute old, and the same user may draw again.
    client.advanceClock(61);
    EXPECT_EQ(client.call(user, "POST", "/functions/v1/character", create).status, 200);
}
