/*
 * Builds note cards from hand-written reminders and checks the layer tree each one produces:
 * texts, frames, ink paths and animation timing. The helpers flatten the tree with walk and split
 * its text layers by one rule: a text layer with a mask belongs to the body, one without is a
 * header. Sizes are in points on a 360 x 246 card whose y axis points up, so a higher line has a
 * larger y. Tests that depend on the clock install virtual time before they build a card.
 */
#include "notes/Handwriting.h"
#include "notes/MorningCard.h"
#include "notes/NoteCardView.h"
#include "notes/TimeLabel.h"
#include "platform/Lang.h"
#include "platform/LayerClock.h"
#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>
#include <functional>
#include <optional>

namespace {

// hasSeal compares fill colours for exact equality, so these components have to match the card's
// seal colour.
const QColor kSeal = QColor::fromRgbF(0.78f, 0.2f, 0.29f);

// Visits a layer before its sublayers, and those in list order. The helpers below return layers in
// this order, and tests that index into their results rely on it.
void walk(const Layer& layer, const std::function<void(const Layer&)>& visit) {
    visit(layer);
    for (const auto& sub : layer.sublayers()) walk(*sub, visit);
}

// The text layers of the card, in the order they were added.
QList<const Layer*> texts(const NoteCardView& card) {
    QList<const Layer*> out;
    walk(*card.layer(), [&](const Layer& l) {
        if (l.kind() == LayerKind::Text) out << &l;
    });
    return out;
}

// The body's lines joined by spaces: the masked text layers.
QString body(const NoteCardView& card) {
    // Empty lines leave no trace in the joined string, so a test about vertical spacing has to
    // compare frames instead.
    QStringList out;
    for (const Layer* l : texts(card)) {
        if (l->mask()) out << l->string();
    }
    return out.join(' ');
}

// Where a header text layer's string is drawn: its natural width at the
// frame's left or right edge, as tall as the frame.
QRectF drawn(const Layer& l) {
    // The layer's size is fractional but a QFont pixel size is an integer, so the width is
    // measured at the rounded size.
    QFont font = l.font();
    font.setPixelSize(int(std::lround(l.fontSize())));
    const double width = QFontMetricsF(font).horizontalAdvance(l.string());
    const QRectF f = l.frame();
    // For a right-aligned layer framed at (180, 198, 160, 22), a string 60 wide is drawn from x =
    // 340 - 60 = 280. With any other alignment the text starts at the frame's left edge.
    const double x = l.alignmentMode() & Qt::AlignRight ? f.right() - width : f.x();
    return QRectF(x, f.y(), width, f.height());
}

// The complement of body(): the unmasked text layers, in tree order, so the heading comes before
// the date or time.
QList<const Layer*> headers(const NoteCardView& card) {
    QList<const Layer*> out;
    for (const Layer* l : texts(card)) {
        if (!l->mask()) out << l;
    }
    return out;
}

bool hasSeal(const NoteCardView& card) {
    bool found = false;
    walk(*card.layer(), [&](const Layer& l) {
        if (l.kind() == LayerKind::Shape && l.fillColor() == kSeal) found = true;
    });
    return found;
}

// Points and times are separate lists and nothing here makes their lengths agree, which lets the
// timing test build mismatched strokes.
Stroke stroke(QList<QPointF> points, QList<double> times) {
    return Stroke{std::move(points), std::move(times)};
}

// Leaves the canvas size unset. A test that wants words and drawing placed together on one sheet
// sets it afterwards.
Reminder ink(QList<Stroke> strokes, QString text = {}) {
    return Reminder{.kind = Reminder::Kind::partner,
                    .text = std::move(text),
                    .strokes = std::move(strokes),
                    .due = QDateTime(QDate(2026, 3, 2), QTime(9, 5))};
}

const QDateTime kDue(QDate(2026, 3, 2), QTime(9, 5));
// Later than kDue on the same day, so the calendar row can tell which of the two times its header
// shows: 14:30 when an expiry is given, 09:05 when there is none.
const QDateTime kExpires(QDate(2026, 3, 2), QTime(14, 30));

}  // namespace

// Morning and calendar notes split their text: the first line becomes the second header and the
// remaining lines become the body. A calendar note with a single line keeps it in the body and
// leaves that header empty. A header with nothing to say is still present as a layer with an empty
// string, while a list entry has just one header.
TEST(NoteCardView, EveryKindShowsItsHeaderTitleAndBody) {
    struct Row {
        const char* name;
        Reminder reminder;
        QStringList headers;  // the unmasked text layers, in order
        QString body;
        bool seal;
    } rows[] = {
        {"partner letter",
         {.kind = Reminder::Kind::partner, .text = "Seni seviyorum", .due = kDue},
         {"💌 Ondan", "09:05"},
         "Seni seviyorum",
         true},
        {"my own note",
         {.kind = Reminder::Kind::mine, .text = "Su iç", .due = kDue},
         {"📝 Kendime", "09:05"},
         "Su iç",
         false},
        {"daily repeat",
         {.kind = Reminder::Kind::mine, .text = "İlaç", .due = kDue, .repeatDaily = true},
         {"📝 Kendime  🔁", "09:05"},
         "İlaç",
         false},
        {"interval repeat",
         {.kind = Reminder::Kind::mine, .text = "Esne", .due = kDue, .repeatEvery = 3600},
         {"📝 Kendime  🔁", "09:05"},
         "Esne",
         false},
        {"list entry",
         {.kind = Reminder::Kind::list, .text = "Süt", .due = kDue},
         {"🛒 Ortak liste · Ondan"},
         "☐ Süt",
         false},
        {"morning with lines",
         {.kind = Reminder::Kind::morning, .text = "Pazartesi\nToplantı 10:00", .due = kDue},
         {"Günaydın ☀️", "Pazartesi"},
         "Toplantı 10:00",
         false},
        {"empty morning",
         {.kind = Reminder::Kind::morning, .due = kDue},
         {"Günaydın ☀️", ""},
         "",
         false},
        {"calendar of three lines",
         {.kind = Reminder::Kind::calendar,
          .text = "Diş\nKadıköy\nrandevu",
          .due = kDue,
          .expires = kExpires},
         {"14:30", "Diş"},
         "Kadıköy randevu",
         false},
        {"one-line calendar without expiry",
         {.kind = Reminder::Kind::calendar, .text = "Yoga", .due = kDue},
         {"09:05", ""},
         "Yoga",
         false},
    };
    for (const Row& r : rows) {
        NoteCardView card(r.reminder, 2);
        QStringList headers;
        for (const Layer* l : texts(card)) {
            if (!l->mask()) headers << l->string();
        }
        EXPECT_EQ(headers, r.headers) << r.name;
        EXPECT_EQ(body(card), r.body) << r.name;
        EXPECT_EQ(hasSeal(card), r.seal) << r.name;
        // The bounds stay in points although the card is built at scale 2.
        EXPECT_EQ(card.layer()->bounds(), QRectF(0, 0, 360, 246)) << r.name;
    }
}

TEST(NoteCardView, TextFitsFrom34DownTo18) {
    // Registered before the card is built, so that its text is laid out with the handwriting
    // font's own metrics.
    Handwriting::registerFont();
    EXPECT_TRUE(Handwriting::isRegistered()) << "the font ships in the resources";
    NoteCardView card({.kind = Reminder::Kind::mine, .text = "Çiçekleri sula", .due = kDue}, 2);
    ASSERT_FALSE(card.lines().isEmpty());
    for (const Layer* l : texts(card)) {
        if (!l->mask()) continue;
        EXPECT_EQ(l->fontSize(), 34);
        EXPECT_EQ(l->foregroundColor(), NoteCardView::ink());
        // One masked layer per line, inside the body box (18, 16, 324, 188).
        const QRectF f = l->frame();
        // The frames may reach a few points outside the body box: 6 below, 4 above and 8 in width.
        EXPECT_GE(f.y(), 16 - 6);
        EXPECT_LE(f.y() + f.height(), 16 + 188 + 4);
        EXPECT_LE(f.width(), 324 + 8);
    }
    EXPECT_EQ(body(card), "Çiçekleri sula");
    // The 2 taken off are the headers of a note of this kind, its heading and its time, which have
    // no mask.
    EXPECT_EQ(card.lines().size(), texts(card).size() - 2) << "one mask per line";
    EXPECT_EQ(card.scrollRange(), 0);
}

// The text is 41 characters repeated 60 times, 2460 in all, far more than fits even at the
// smallest size. The card then has to scroll instead of shrinking further or cutting the letter.
TEST(NoteCardView, ALetterLongerThanTheCardIsKeptWholeAndScrolls) {
    const QString longText = QString("Bugün seni çok özledim, akşam erken gel. ").repeated(60);
    NoteCardView card({.kind = Reminder::Kind::partner, .text = longText, .due = kDue}, 2);
    // 188 is the height of the body box, so more than one full body of text lies out of view.
    ASSERT_GT(card.scrollRange(), 188);

    // Every word is on the card, at the smallest size, in the body's lines.
    QString all;
    QList<const Layer*> lines;
    for (const Layer* l : texts(card)) {
        // Body lines are picked by font size here, not by mask, so that lines which are not
        // written on are collected too. This needs the headers to use a different size.
        if (l->fontSize() != NoteCardView::kSmallestText) continue;
        lines << l;
        all += l->string();
    }
    // Spaces are removed from both sides because wrapping may drop them at line ends.
    // QString::remove changes the string in place, hence the copy of longText.
    EXPECT_EQ(all.remove(' '), QString(longText).remove(' '));
    // Only the lines in view are written on, so the reveal stays short; the
    // others are counted, for the time a reader needs.
    EXPECT_LE(card.lines().size(), 9);
    EXPECT_EQ(card.lines().size() + card.linesBelow(), lines.size());
    EXPECT_LT(card.writeOn(), 12);

    // Where a line is on the card: its frame through every parent's.
    const auto placed = [&](const Layer* line) {
        std::optional<QRectF> found;
        // Starts from the root's sublayers with origin (0, 0), so the result is in card
        // coordinates. Only frames are added up, so scrolling is noticed here just when it moves
        // the frame of the line or of one of its parents. The line must be in the tree, because
        // the result is dereferenced unchecked.
        std::function<void(const Layer&, QPointF)> visit = [&](const Layer& l, QPointF origin) {
            const QPointF at = origin + l.frame().topLeft();
            if (&l == line) found = QRectF(at, l.frame().size());
            for (const auto& sub : l.sublayers()) visit(*sub, at);
        };
        for (const auto& sub : card.layer()->sublayers()) visit(*sub, QPointF(0, 0));
        return *found;
    };
    const QRectF bodyBox(18, 16, 324, 188);
    const auto inView = [&](const Layer* line) {
        const QRectF r = placed(line);
        // With 6 points of slack at each end, a line counts as in view between y = 10 and y = 210.
        return r.y() >= bodyBox.y() - 6 && r.bottom() <= bodyBox.bottom() + 6;
    };
    EXPECT_TRUE(inView(lines.first()));
    EXPECT_FALSE(inView(lines.last()));
    // The clipping body shows whole lines: none straddles its bottom edge,
    // where the tops of an unwritten line would show as specks.
    const Layer* clip = nullptr;
    // The clipping layer is looked for among the card's direct sublayers, so its frame is already
    // in the coordinates that placed() returns.
    for (const auto& sub : card.layer()->sublayers())
        if (sub->masksToBounds()) clip = sub.get();
    ASSERT_TRUE(clip);
    for (const Layer* line : lines) {
        const QRectF r = placed(line);
        const double shown = r.intersected(clip->frame()).height();
        EXPECT_TRUE(shown == 0 || shown >= r.height() - 3)
            << line->string().toStdString() << " shows " << shown << " of " << r.height();
    }
    card.scrollTo(1e6);  // past the end: to the end
    EXPECT_EQ(card.scrollOffset(), card.scrollRange());
    EXPECT_FALSE(inView(lines.first()));
    EXPECT_TRUE(inView(lines.last()));
    card.scrollTo(-50);
    EXPECT_EQ(card.scrollOffset(), 0);
    EXPECT_TRUE(inView(lines.first()));
}

TEST(NoteCardView, EmptyLinesKeepTheirPlace) {
    // Neither card lists the empty line in lines(), so both have two entries. The blank one can be
    // seen only in the distance between its neighbours.
    NoteCardView tight({.kind = Reminder::Kind::mine, .text = "bir\niki", .due = kDue}, 1);
    NoteCardView spaced({.kind = Reminder::Kind::mine, .text = "bir\n\niki", .due = kDue}, 1);
    ASSERT_EQ(tight.lines().size(), 2);
    ASSERT_EQ(spaced.lines().size(), 2);
    auto gap = [](const NoteCardView& c) {
        const auto t = texts(c);
        // Entries 0 and 1 are the headers, 2 and 3 the two written lines. The upper line has the
        // larger y, which makes the difference positive.
        return t[2]->frame().y() - t[3]->frame().y();
    };
    EXPECT_NEAR(gap(spaced), 2 * gap(tight), 1.0);
}

// The scale is the smallest of 324 / width, 188 / height and 1.6. For 1000 x 200 the width
// decides: 0.324 gives 324 x 64.8. For 100 x 400 the height decides: 0.47 gives 47 x 188. The flat
// line could grow 3.24 times to fill the width, but the cap stops it at 160. A single point
// becomes a segment 0.5 long, so that there is something to stroke.
TEST(NoteCardView, InkIsScaledIntoTheBodyAndCentred) {
    struct Row {
        const char* name;
        QList<Stroke> strokes;
        QSizeF drawn;  // the ink's extent on the card, line width left out
    } rows[] = {
        {"a flat line is scaled by its width alone, at most 1.6 times",
         {stroke({{0, 0}, {50, 0}, {100, 0}}, {0, 0.1, 0.2})},
         {160, 0}},
        {"a wide drawing fills the width", {stroke({{0, 0}, {1000, 200}}, {0, 1})}, {324, 64.8}},
        {"a tall drawing fills the height", {stroke({{0, 0}, {100, 400}}, {0, 1})}, {47, 188}},
        {"one point is a dot", {stroke({{40, 40}}, {0})}, {0.5, 0}},
    };
    for (const Row& r : rows) {
        NoteCardView card(ink(r.strokes), 2);
        ASSERT_EQ(card.strokes().size(), 1) << r.name;
        const Layer& l = *card.strokes()[0].layer;
        const QRectF box = l.path().boundingRect();
        EXPECT_NEAR(box.width(), r.drawn.width(), 0.01) << r.name;
        EXPECT_NEAR(box.height(), r.drawn.height(), 0.01) << r.name;
        // Sides under 1 pt count as 1, which moves such ink by under a point.
        EXPECT_NEAR(box.center().x(), 180, 1) << r.name;
        EXPECT_NEAR(box.center().y(), 110, 1) << r.name;
        // The pen keeps its width whatever the scale, which runs from 0.324 to 1.6 in these rows.
        EXPECT_EQ(l.lineWidth(), 3.6);
        EXPECT_EQ(l.lineCap(), Qt::RoundCap) << r.name << ": a dot is round";
        EXPECT_EQ(l.strokeColor(), NoteCardView::ink());
        EXPECT_TRUE(card.lines().isEmpty()) << r.name;
    }
}

TEST(NoteCardView, WordsBesideADrawingShowWithItAsOnTheSheet) {
    // A 472 x 362 sheet: scaled by 188 / 362 into the body, centred across it.
    const double k = 188.0 / 362;
    // Two single points at opposite corners of the sheet are enough to show where the whole sheet
    // lands.
    Reminder both = ink({stroke({{0, 362}}, {0}), stroke({{472, 0}}, {1})}, "yazı ve çizim");
    both.canvas = QSizeF(472, 362);
    NoteCardView card(both, 1);
    ASSERT_EQ(card.strokes().size(), 2);
    EXPECT_EQ(body(card), "yazı ve çizim");
    for (const Layer* l : texts(card)) {
        if (l->mask()) {
            // Beside a drawing the text shrinks with the sheet, here to about 15.6, instead of
            // being fitted to the body by itself.
            EXPECT_NEAR(l->fontSize(), 30 * k, 0.01);
        }
    }
    // The sheet's corners land on the placed sheet's corners.
    const double left = 180 - 472 * k / 2;
    EXPECT_NEAR(card.strokes()[0].layer->path().boundingRect().x(), left, 0.01);
    EXPECT_NEAR(card.strokes()[0].layer->path().boundingRect().y(), 16 + 188, 0.01);
    EXPECT_NEAR(card.strokes()[1].layer->path().boundingRect().x(), left + 472 * k, 0.6);
    EXPECT_NEAR(card.strokes()[1].layer->path().boundingRect().y(), 16, 0.01);

    // This reminder has no canvas size, so there is no common scale to place the words by.
    Reminder unsized = ink({stroke({{0, 0}, {10, 10}}, {0, 1})}, "yazı");
    NoteCardView apart(unsized, 1);
    EXPECT_EQ(apart.strokes().size(), 1);
    EXPECT_EQ(body(apart), "yazı") << "without the sheet's size: both, apart";

    NoteCardView none(ink({}, "yazı"), 1);
    EXPECT_TRUE(none.strokes().isEmpty());
    EXPECT_EQ(body(none), "yazı") << "an empty strokes list shows the text";

    // One stroke is wholly empty and the other has times but no points. Neither produces a layer,
    // and writing on takes no time.
    NoteCardView blank(ink({stroke({}, {}), stroke({}, {0, 1})}), 1);
    EXPECT_TRUE(blank.strokes().isEmpty());
    EXPECT_TRUE(blank.lines().isEmpty()) << "strokes without points: an empty body";
    EXPECT_EQ(blank.writeOn(), 0);
}

// A stroke lasts from its first to its last paired time, but at least 0.05 s. The next one starts
// after the pause between them, which is held between 0 and 0.35 s. If the total passes 3.5 s,
// delays and durations shrink by the same factor. In the 7 s row, strokes of 3, 1 and 2.7 s with
// pauses of 0.2 and 0.1 s are halved, so the third starts at (3 + 0.2 + 1 + 0.1) / 2 = 2.15.
TEST(NoteCardView, InkTimingFollowsTheWriterAndStaysUnderThreeAndAHalfSeconds) {
    struct Row {
        const char* name;
        QList<Stroke> strokes;
        QList<std::pair<double, double>> timing;  // (delay, duration) per drawn stroke
    } rows[] = {
        {"equal times draw in 0.05 s", {stroke({{0, 0}, {5, 5}}, {1, 1})}, {{0, 0.05}}},
        {"a 2-s pause becomes 0.35 s",
         {stroke({{0, 0}, {5, 5}}, {0, 0.5}), stroke({{9, 0}, {9, 9}}, {2.5, 3})},
         {{0, 0.5}, {0.85, 0.5}}},
        {"overlapping times give no pause",
         {stroke({{0, 0}, {5, 5}}, {0, 1}), stroke({{9, 0}, {9, 9}}, {0.5, 1.5})},
         {{0, 1}, {1, 1}}},
        {"7 s of writing is halved",
         {stroke({{0, 0}, {5, 5}}, {0, 3}), stroke({{9, 0}, {9, 9}}, {3.2, 4.2}),
          stroke({{0, 9}, {5, 9}}, {4.3, 7})},
         {{0, 1.5}, {1.6, 0.5}, {2.15, 1.35}}},
        {"empty strokes are skipped", {stroke({}, {}), stroke({{0, 0}, {5, 5}}, {0, 1})}, {{0, 1}}},
        // Received strokes may not pair their points with times: only the
        // paired part is drawn and timed, and nothing reads past either list.
        {"fewer times than points",
         {stroke({{0, 0}, {5, 5}, {9, 9}, {12, 12}}, {0, 0.4})},
         {{0, 0.4}}},
        {"more times than points", {stroke({{0, 0}, {5, 5}}, {0, 0.4, 0.9, 5})}, {{0, 0.4}}},
        {"points without times", {stroke({{0, 0}, {5, 5}, {9, 9}}, {})}, {{0, 0.05}}},
        {"times without points", {stroke({}, {0, 1}), stroke({{1, 1}}, {2})}, {{0, 0.05}}},
    };
    for (const Row& r : rows) {
        NoteCardView card(ink(r.strokes), 2);
        // Skipped strokes have no entry in the timing list. The sizes must agree before the loop
        // indexes both.
        ASSERT_EQ(card.strokes().size(), r.timing.size()) << r.name;
        double end = 0;
        for (int i = 0; i < r.timing.size(); ++i) {
            EXPECT_NEAR(card.strokes()[i].delay, r.timing[i].first, 1e-9) << r.name << " " << i;
            EXPECT_NEAR(card.strokes()[i].duration, r.timing[i].second, 1e-9) << r.name << " " << i;
            end = std::max(end, r.timing[i].first + r.timing[i].second);
        }
        EXPECT_LE(end, NoteCardView::kLongestInk + 1e-9) << r.name;
    }

    // Only the paired points are drawn: two of four here.
    NoteCardView cut(ink({stroke({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {0, 0.4})}), 1);
    // The two paired points lie on a horizontal line. Drawing the third as well would give the
    // path a height.
    EXPECT_NEAR(cut.strokes()[0].layer->path().boundingRect().height(), 0, 0.01);
}

TEST(NoteCardView, WriteOnRevealsLinesInOrderAndInkInItsRhythm) {
    VirtualTime vt;
    // Virtual time stands still unless it is advanced, so the animations set up by writeOn() can
    // be measured from this moment.
    const double start = LayerClock::shared().time();
    NoteCardView text({.kind = Reminder::Kind::mine,
                       .text = "Akşam yemeği\nsende mi bende mi?\nHaber ver",
                       .due = kDue},
                      2);
    ASSERT_EQ(text.lines().size(), 3);
    double expected = 0;
    for (const auto& line : text.lines()) expected += std::max(line.width / 260, 0.25) + 0.08;
    const double total = text.writeOn();
    EXPECT_NEAR(total, expected, 1e-9);

    // Top to bottom, each line uncovered after the one above it.
    QList<const Layer*> masked;
    for (const Layer* l : texts(text)) {
        if (l->mask()) masked << l;
    }
    double previousBegin = -1, previousY = 1e9;
    for (int i = 0; i < text.lines().size(); ++i) {
        const auto& line = text.lines()[i];
        // lines() and the masked layers must run in the same order, since the loop below pairs
        // them by index.
        ASSERT_EQ(masked[i]->mask(), line.mask);
        const LayerAnimation* a = line.mask->animation("write");
        ASSERT_NE(a, nullptr);
        EXPECT_GT(a->beginTime, previousBegin);
        previousBegin = a->beginTime;
        EXPECT_LT(masked[i]->frame().y(), previousY);
        previousY = masked[i]->frame().y();
        // Covered until its turn, uncovered after it.
        EXPECT_EQ(line.mask->presentation(start).bounds.width(), 0);
        EXPECT_EQ(line.mask->presentation(a->beginTime + a->duration + 0.01).bounds.width(),
                  line.width);
    }

    NoteCardView drawing(
        ink({stroke({{0, 0}, {5, 5}}, {0, 4}), stroke({{9, 0}, {9, 9}}, {4.1, 8})}), 2);
    const double inkTotal = drawing.writeOn();
    EXPECT_NEAR(inkTotal, 3.5, 1e-9) << "8 s of writing squeezed to 3.5 s";
    const Layer& second = *drawing.strokes()[1].layer;
    // The factor is 3.5 / 8, which puts the second stroke's start at about 4.1 * 0.4375 = 1.79 s.
    // It is still undrawn at 0.5 s and complete by 3.6 s.
    EXPECT_EQ(second.presentation(start + 0.5).strokeEnd, 0) << "waits for its turn";
    EXPECT_EQ(second.presentation(start + 3.6).strokeEnd, 1);

    NoteCardView nothing({.kind = Reminder::Kind::morning, .due = kDue}, 2);
    EXPECT_EQ(nothing.writeOn(), 0);
}

TEST(NoteCardView, ImageHasAMarginForTheShadow) {
    const Reminder note{.kind = Reminder::Kind::partner, .text = "Resim", .due = kDue};
    const QImage image = NoteCardView::image(note, 2);
    ASSERT_FALSE(image.isNull());
    // At scale 2 this is 392 x 278 points: the card plus 16 on each side.
    EXPECT_EQ(image.size(), QSize(784, 556));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0) << "the corner is left clear";
    // Image rows count from the top: 532 / 2 - 16 = 250 across, and 444 / 2 - 16 = 206 down, which
    // is 246 - 206 = 40 from the bottom.
    const QColor middle = image.pixelColor(532, 444);  // bare paper at (250, 40) on the card
    EXPECT_NEAR(middle.redF(), 1, 0.02);
    EXPECT_NEAR(middle.blueF(), 0.945, 0.02);
    EXPECT_EQ(NoteCardView::image(note, 1).size(), QSize(392, 278));
}

TEST(NoteCardView, MorningHeaderNeitherOverlapsNorCutsInAnyLanguage) {
    VirtualTime clock;
    // The top 70 points of the card, up to its upper edge at 246.
    const QRectF band(0, 176, 360, 70);
    // Every weekday of every month: the longest names of each language.
    for (const QString code : {"de", "en", "es", "fr", "it", "ja", "ko", "zh-Hant", "tr"}) {
        Lang::setCode(code);
        for (int month = 1; month <= 12; ++month) {
            // Seven consecutive days hold each weekday once, and days 22 to 28 exist in every
            // month. That makes 84 dates for each language.
            for (int day = 22; day <= 28; ++day) {
                // The date line is composed from the current time, so the clock and the language
                // are both set before compose() is called.
                RunLoop::useVirtualTime(QDateTime(QDate(2026, month, day), QTime(9, 0), Qt::UTC));
                const QString date = MorningCard::shared().compose().section('\n', 0, 0);
                NoteCardView card({.kind = Reminder::Kind::morning, .text = date, .due = kDue}, 2);
                const QList<const Layer*> h = headers(card);
                ASSERT_EQ(h.size(), 2);
                const std::string what = (code + " " + date).toStdString();
                // The full date must be kept. A shortened string would pass the width checks below
                // without being right.
                EXPECT_EQ(h[1]->string(), date) << what;
                for (const Layer* l : h) {
                    const QRectF text = drawn(*l);
                    EXPECT_LE(text.width(), l->frame().width()) << what << ": cut";
                    EXPECT_TRUE(band.contains(text)) << what << ": outside the band";
                    QFont font = l->font();
                    font.setPixelSize(int(std::lround(l->fontSize())));
                    // A font taller than its frame would lose the tops of its letters even where
                    // the width fits.
                    EXPECT_LE(QFontMetricsF(font).ascent(), l->frame().height()) << what;
                }
                EXPECT_FALSE(drawn(*h[0]).intersects(drawn(*h[1]))) << what << ": overlap";
            }
        }
    }
    // The language is shared by the whole process, and other tests here expect Turkish headers.
    Lang::setCode("tr");
}

TEST(NoteCardView, LeafHeadersThatFitKeepTheirFrames) {
    NoteCardView calendar({.kind = Reminder::Kind::calendar,
                           .text = "Diş\nrandevu",
                           .due = kDue,
                           .expires = kExpires},
                          2);
    const QList<const Layer*> h = headers(calendar);
    ASSERT_EQ(h.size(), 2);
    // This frame ends at x = 243.2 while the next begins at 180, so header frames may overlap.
    // That is why the language test compares the drawn text and not the frames.
    EXPECT_EQ(h[0]->frame(), QRectF(20, 189, 223.2, 44));
    EXPECT_EQ(h[0]->fontSize(), 32);
    EXPECT_EQ(h[1]->frame(), QRectF(180, 198, 160, 22));
    EXPECT_EQ(h[1]->fontSize(), 14);
}
