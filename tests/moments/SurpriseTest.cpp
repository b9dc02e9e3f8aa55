/*
 * Pins down the Surprise value itself: its JSON form, when it counts as empty, how it turns into a
 * note and how its photo is compressed. PartnerSketch turns the drawn lines into timed strokes,
 * and reminder() is checked to give the same strokes together with the canvas they belong to. The
 * tests share no state.
 */
#include "moments/PartnerSketch.h"
#include "moments/Surprise.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// QJsonDocument reads only an object or an array at the top level, so the text is wrapped in a
// list and its first element taken. Text that does not parse gives an undefined value.
QJsonValue parse(const char* text) {
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

}  // namespace

TEST(Surprise, JsonRoundTripAndWhatMakesADocumentUnreadable) {
    // The second line has no points and must survive the round trip. The photo bytes are given
    // with their length, two marker bytes and four letters making 6.
    Surprise full{.text = "Geçen yaz 🌊",
                  .lines = QList<GameLine>{{{QPointF(1, 2), QPointF(3, 4)}}, {}},
                  .photo = QByteArray("\xff\xd8jpeg", 6),
                  .date = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC),
                  .photoPath = "couple/photo.jpg"};
    EXPECT_EQ(Surprise::fromJson(full.toJson()), full);

    const Surprise onlyText{.text = "hi", .date = full.date};
    // Absent fields leave no key behind, not even a null one. QJsonObject returns its keys sorted,
    // hence the order here.
    EXPECT_EQ(QStringList(onlyText.toJson().keys()), QStringList({"date", "id", "text"}));

    const auto nullPhoto = Surprise::fromJson(
        parse(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","date":5,"photo":null})"));
    ASSERT_TRUE(nullPhoto);
    EXPECT_FALSE(nullPhoto->photo) << "null reads as absent; a lower-case id reads too";

    struct Row {
        const char* name;
        const char* list;
        bool reads;
    };
    // A list reads as a whole or not at all: one element without a date or an id, or with a photo
    // that does not decode, refuses the good ones too. An unknown key such as "x" does no harm.
    const Row rows[] = {
        {"two good", R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":1},
                         {"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","date":2,"x":1}])",
         true},
        {"one without date", R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":1},
                                 {"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF"}])",
         false},
        {"one without id", R"([{"date":1}])", false},
        {"a photo that is no Base64",
         R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":1,"photo":"@@"}])", false},
        {"not a list", R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":1})", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Surprise::listFromJson(parse(row.list)).has_value(), row.reads) << row.name;
}

TEST(Surprise, IsEmptyOnlyWithNothingInside) {
    // isEmpty() counts lines, not points, so one line without points already makes the surprise
    // non-empty, although reminder() gets no strokes from it.
    const QList<GameLine> pointless{GameLine{}};
    struct Row {
        const char* name;
        Surprise s;
        bool empty;
    };
    const Row rows[] = {
        {"nothing", {}, true},
        {"empty text, empty lines", {.text = "", .lines = QList<GameLine>{}}, true},
        {"a blank", {.text = " "}, false},
        {"a line without points", {.lines = pointless}, false},
        {"only a photo", {.photo = QByteArray("x")}, false},
    };
    for (const Row& row : rows) EXPECT_EQ(row.s.isEmpty(), row.empty) << row.name;
}

TEST(Surprise, OpensAsADeliveredPartnerNoteWithItsDrawingAsTimedStrokes) {
    const QList<GameLine> lines{{{QPointF(10, 20), QPointF(12, 22), QPointF(14, 24)}},
                                {{}},
                                {{QPointF(50, 60), QPointF(52, 60)}}};
    const QList<Stroke> strokes = PartnerSketch::strokes(lines);
    ASSERT_EQ(strokes.size(), 2) << "a line without points is dropped";
    // The y axis is turned over within a height of 170: 20 becomes 150 and 60 becomes 110. The x
    // values stay as they are.
    EXPECT_EQ(strokes[0].points, QList<QPointF>({{10, 150}, {12, 148}, {14, 146}}));
    EXPECT_EQ(strokes[1].points, QList<QPointF>({{50, 110}, {52, 110}}));
    ASSERT_EQ(strokes[1].times.size(), 2);
    // Points follow each other by 0.02 s, so the third is at 0.04. The next stroke starts 0.3 s
    // after that, at 0.34, and the dropped line between them adds no pause.
    EXPECT_DOUBLE_EQ(strokes[0].times[2], 0.04);
    EXPECT_DOUBLE_EQ(strokes[1].times[0], 0.34);
    EXPECT_DOUBLE_EQ(strokes[1].times[1], 0.36);
    EXPECT_EQ(PartnerSketch::strokes({{{QPointF(0, 0)}}})[0].points, QList<QPointF>({{0, 170}}));

    const Reminder text = Surprise{.text = "Sürpriz!"}.reminder();
    EXPECT_EQ(text.kind, Reminder::Kind::partner);
    EXPECT_TRUE(text.delivered);
    EXPECT_EQ(text.text, "Sürpriz!");
    EXPECT_FALSE(text.strokes);
    EXPECT_FALSE(text.canvas);

    const Surprise drawn{.lines = lines};
    const Reminder drawing = drawn.reminder();
    EXPECT_EQ(drawing.text, "");
    EXPECT_EQ(drawing.strokes, strokes);
    // The canvas height is the same 170 the y values were turned over in; changing one without the
    // other would shift the drawing.
    EXPECT_EQ(drawing.canvas, QSizeF(240, 170));
    EXPECT_NE(drawing.id, drawn.reminder().id) << "a new note each time";

    EXPECT_FALSE(Surprise{.lines = QList<GameLine>{GameLine{}}}.reminder().strokes);
}

TEST(Surprise, CompressBringsTheLongerSideTo1200AndNeverEnlarges) {
    struct Row {
        QSize in;
        QSize out;  // invalid: none
    };
    // The shorter side follows the scale of the longer: 3024 * 1200 / 4032 = 900 and 1080 * 1200 /
    // 1920 = 675. For 1201 x 1 the height would come to just under one pixel, and no photo is
    // expected.
    const Row rows[] = {{{4032, 3024}, {1200, 900}},
                        {{3000, 4000}, {900, 1200}},
                        {{1920, 1080}, {1200, 675}},
                        {{640, 480}, {640, 480}},
                        {{1201, 1}, {}}};
    for (const Row& row : rows) {
        QImage image(row.in, QImage::Format_ARGB32);
        // The fill is half transparent so that the alpha check below has something to lose: JPEG
        // has no alpha channel.
        image.fill(QColor(200, 100, 50, 128));
        const auto jpeg = Surprise::compress(image);
        if (!row.out.isValid()) {
            EXPECT_FALSE(jpeg) << row.in.width() << "x" << row.in.height();
            continue;
        }
        ASSERT_TRUE(jpeg);
        const QImage back = QImage::fromData(*jpeg, "JPEG");
        EXPECT_EQ(back.size(), row.out);
        EXPECT_FALSE(back.hasAlphaChannel());
    }
    EXPECT_FALSE(Surprise::compress(QImage()));
    EXPECT_FALSE(Surprise::compress(QString("/no/such/file.jpg")));
}
