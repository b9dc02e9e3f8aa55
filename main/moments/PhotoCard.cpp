/*
 * Measures, draws and runs the photo card. One measuring function, layoutFor(), feeds the window
 * size, the click areas and the painting, so the three agree while image, caption and fonts stay
 * the same. show() replaces the card held in a shared slot, then queues timed steps for the fade,
 * the slide and the closing, which refer to the card weakly. A press goes to love(), close() or
 * the report hook, and both a sent like and the timer end in close(), which empties the slot.
 */
#include "moments/PhotoCard.h"

#include "notes/Handwriting.h"
#include "notes/NoteKinds.h"
#include "notes/OutItem.h"
#include "notes/Portal.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "stage/Geo.h"
#include "stage/Hearts.h"
#include "stage/Palette.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kPad = 14, kRowGap = 10, kPrintPad = 12, kPrintBottom = 8;
constexpr double kTurnDegrees = -2;
constexpr double kPillHeight = 32;
const QColor kInk = QColor::fromRgbF(0.16, 0.2, 0.36);

QFont systemFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(int(size));
    font.setWeight(weight);
    return font;
}

QSizeF fitted(const QImage& image) {
    const double k = std::min(280.0 / image.width(), 320.0 / image.height());
    return {std::floor(image.width() * k), std::floor(image.height() * k)};
}

bool hasCaption(const std::optional<QString>& caption) {
    return caption && !caption->isEmpty();
}

// The caption's box: wrapped to the photo's width, at most two lines.
QSizeF captionSize(const QString& caption, double width) {
    // The 1000-high box lets wrapping alone set the height, which is then capped at two line
    // spacings; paintEvent() clips whatever runs past that.
    const QFontMetricsF metrics(Handwriting::font(22));
    const QRectF r = metrics.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, caption);
    return {width, std::min(std::ceil(r.height()), std::ceil(2 * metrics.lineSpacing()))};
}

struct Layout {
    QSizeF photo;
    QSizeF caption;  // empty without one
    QRectF print;    // unturned, centred at the origin
    QRectF printBounds;
    QList<QSizeF> pills;
    QSizeF footText, footReport, foot;
    QSizeF total;
};

// Called for the window size, again in the constructor and at every paint. A size changed here
// therefore reaches all three, while a text or font changed only in paintEvent() would no longer
// fit its measured box.
Layout layoutFor(const QImage& image, const std::optional<QString>& caption) {
    Layout l;
    l.photo = fitted(image);
    double innerH = l.photo.height();
    if (hasCaption(caption)) {
        // At least 160 wide, so a narrow portrait photo does not squeeze the words; the print
        // widens to match.
        l.caption = captionSize(*caption, std::max(l.photo.width(), 160.0));
        innerH += 8 + l.caption.height();
    }
    // Without a caption l.caption is a default QSizeF of width -1, so the photo's width wins.
    const double innerW = std::max(l.photo.width(), l.caption.width());
    // The bottom margin is 8 larger than the others: a 280 x 200 photo without a caption gets a
    // 304 x 232 print.
    const QSizeF print(innerW + 2 * kPrintPad, innerH + 2 * kPrintPad + kPrintBottom);
    l.print = QRectF(-print.width() / 2, -print.height() / 2, print.width(), print.height());
    // The turned print needs more room than the straight one: 304 x 232 at 2 degrees takes about
    // 312 x 242.5. The rows below are placed from these bounds, so the corners do not reach into
    // them.
    l.printBounds = QTransform().rotate(kTurnDegrees).mapRect(l.print);

    const QFontMetricsF pill(systemFont(13, QFont::DemiBold));
    // Starts one gap short because the loop adds a gap for each pill, and two pills have only one
    // between them.
    double pillsW = -kRowGap;
    for (const QString& title : {T("❤️ Sevdim"), T("Kapat")}) {
        l.pills << QSizeF(std::ceil(pill.horizontalAdvance(title)) + 28, kPillHeight);
        pillsW += l.pills.last().width() + kRowGap;
    }
    const QFontMetricsF small(systemFont(11));
    const QFontMetricsF smallBold(systemFont(11, QFont::DemiBold));
    l.footText = QSizeF(std::ceil(small.horizontalAdvance(T("Paylaşılanlar'da saklandı"))),
                        std::ceil(small.height()));
    l.footReport = QSizeF(std::ceil(smallBold.horizontalAdvance(T("Şikâyet et"))),
                          std::ceil(smallBold.height()));
    // The 20 and 6 are the capsule's inner margins, split by placesFor() into 10 at each side and
    // 3 above and below; change them together.
    l.foot = QSizeF(l.footText.width() + kRowGap + l.footReport.width() + 20,
                    std::max(l.footText.height(), l.footReport.height()) + 6);
    const double w = std::max({l.printBounds.width(), pillsW, l.foot.width()}) + 2 * kPad;
    const double h =
        kPad + l.printBounds.height() + kRowGap + kPillHeight + kRowGap + l.foot.height() + kPad;
    l.total = QSizeF(std::ceil(w), std::ceil(h));
    return l;
}

struct Places {
    QRectF love, close, foot, footText, report;
};

// Where the pills and the footnote sit in a card of width `w`.
Places placesFor(const Layout& l, double w) {
    // Both the constructor, for the click areas, and paintEvent(), for the drawing, take their
    // rectangles from here, so a press lands on what is seen.
    Places at;
    double y = kPad + l.printBounds.height() + kRowGap;
    const double pillsW = l.pills[0].width() + kRowGap + l.pills[1].width();
    const double x = (w - pillsW) / 2;
    at.love = QRectF(x, y, l.pills[0].width(), kPillHeight);
    at.close = QRectF(at.love.right() + kRowGap, y, l.pills[1].width(), kPillHeight);
    y += kPillHeight + kRowGap;
    at.foot = QRectF((w - l.foot.width()) / 2, y, l.foot.width(), l.foot.height());
    at.footText =
        QRectF(at.foot.x() + 10, at.foot.y() + 3, l.footText.width(), at.foot.height() - 6);
    at.report = QRectF(at.footText.right() + kRowGap, at.footText.y(), l.footReport.width(),
                       at.footText.height());
    return at;
}

// Imitates a blurred shadow with four halos, painted from the widest to the narrowest. They
// overlap near the shape, so the darkness builds up towards it. Each gets a quarter of the
// opacity: 0.18 becomes an alpha of 11 out of 255.
void softShadow(QPainter& p, const QPainterPath& shape, double opacity, double radius,
                double down) {
    p.save();
    p.translate(0, down);
    const int steps = 4;
    for (int i = steps; i >= 1; --i) {
        const double grow = radius * i / steps;
        QPainterPathStroker stroker;
        // A stroke spreads half its width to each side of the outline, hence twice the growth.
        stroker.setWidth(2 * grow);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The stroke alone is only a band around the edge; uniting it with the shape fills the
        // middle.
        const QPainterPath halo = stroker.createStroke(shape).united(shape);
        p.fillPath(halo, QColor(0, 0, 0, int(255 * opacity / steps)));
    }
    p.restore();
}

}  // namespace

namespace {

struct Shown {
    QPointer<PhotoCard> card;
};

}  // namespace

QPointer<PhotoCard>& PhotoCard::current() {
    return Services::get<Shown>().card;
}

std::function<void(const QString&, const QString&)>& PhotoCard::reportHook() {
    return Services::get<Hooks>().report;
}

PhotoCard* PhotoCard::visible() {
    PhotoCard* card = current();
    return card && card->isVisible() ? card : nullptr;
}

QSizeF PhotoCard::layoutSize(const QImage& image, const std::optional<QString>& caption) {
    return layoutFor(image, caption).total;
}

PhotoCard::PhotoCard(QImage image, std::optional<QString> caption, QSizeF size)
    : OverlayWindow(QRectF(QPointF(), size), WindowLevel::aboveMenuBar, true),
      image_(std::move(image)),
      caption_(std::move(caption)) {
    // Nothing deletes the card by hand: show() creates it with new, the slot only watches it, and
    // QWidget::close() has it deleted.
    setAttribute(Qt::WA_DeleteOnClose);
    setInputRegion(QRegion(rect()));
    // Reads the members, not the parameters, which have been moved from by now.
    const Places at = placesFor(layoutFor(image_, caption_), size.width());
    love_ = at.love;
    close_ = at.close;
    report_ = at.report;
    setCursor(Qt::ArrowCursor);
}

void PhotoCard::show(const QImage& image, const std::optional<QString>& caption, QPointF) {
    if (PhotoCard* open = current()) {
        open->close();
        current() = nullptr;
    }
    // Tested after the closing above, so a null image still takes the old card away. It also keeps
    // the zero sides of a null image out of fitted().
    if (image.isNull()) return;
    const QSizeF size = layoutSize(image, caption);
    auto* card = new PhotoCard(image, caption, size);
    current() = card;

    const Screen s = Geo::primary();
    const double x = s.frame.x() + Geo::readingPoint(s, size).x() - size.width() / 2;
    // Screen y grows upwards here, so bottom(), which is y plus height, is the upper edge of the
    // visible area. The card comes to rest with its top 16 points below it.
    const double y = s.visibleFrame.bottom() - 16 - size.height();
    card->setFrame(QRectF(x, y - kSlide, size.width(), size.height()));
    // Made transparent before it is presented, so it does not flash up at full strength ahead of
    // the first fade step.
    card->setWindowOpacity(0);
    card->present();

    QPointer<PhotoCard> weak(card);
    // Fade in over 0.4 s (ease-out) while it slides up 30 points in eight steps.
    constexpr int kFadeSteps = 12;
    for (int n = 1; n <= kFadeSteps; ++n) {
        // Halfway, at n = 6, t is 0.5 and 0.2 s have passed, but the opacity is already 0.75.
        const double t = double(n) / kFadeSteps;
        wait(0.4 * t, [weak, t] {
            if (weak) weak->setWindowOpacity(1 - (1 - t) * (1 - t));
        });
    }
    // Each step moves the card 3.75 points, and the eighth, after 0.24 s, puts it exactly at y,
    // well before the fade ends.
    for (int n = 1; n <= 8; ++n) {
        wait(0.03 * n, [weak, x, y, n, size] {
            if (weak)
                weak->setFrame(QRectF(x, y - kSlide + n * kSlide / 8, size.width(), size.height()));
        });
    }
    // The pointer is to this card, not to the slot, so the timer of a card closed early cannot
    // close the one that followed it.
    wait(kSeconds, [weak] {
        if (weak) weak->close();
    });
}

void PhotoCard::close() {
    // The slot is emptied only if it still holds this card, so a late close leaves a newer card
    // registered.
    if (current() == this) current() = nullptr;
    withdraw();
    QWidget::close();
}

void PhotoCard::love() {
    // One like per card, however often the pill is clicked before it goes.
    if (loved_) return;
    const Screen s = Geo::primary();
    // Taken while the card is still up, as the toast or the hearts start from its middle.
    const QPointF centre = frame().center();
    const SendOutcome outcome =
        NoteKinds::sendLiked(caption_.value_or(T("📷 Fotoğraf")), QString(OutItem::kLikedPhoto));
    if (!outcome.reachesPartner()) {
        // Nothing went: no hearts fly and the photo stays to be liked later.
        Toast::show(outcome.toast(QString()), centre, s);
        return;
    }
    loved_ = true;
    Portal::send(Hearts::layer(40, s.backingScale), centre, Screens::qtScreen(s),
                 outcome.toast(T("Sevdiğini ona bildirdin ❤️")));
    close();
}

void PhotoCard::paintEvent(QPaintEvent*) {
    const Layout l = layoutFor(image_, caption_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double w = width();

    // The print, turned about its centre.
    p.save();
    // l.print is centred at the origin, so moving the origin to the print's centre makes the turn
    // happen about that point. Photo and caption are then laid out in the turned coordinates.
    p.translate(w / 2, kPad + l.printBounds.height() / 2);
    p.rotate(kTurnDegrees);
    QPainterPath print;
    print.addRoundedRect(l.print, 6, 6);
    softShadow(p, print, 0.18, 8, 3);
    p.fillPath(print, Qt::white);
    const double innerW = l.print.width() - 2 * kPrintPad;
    const QRectF photo(-l.photo.width() / 2, l.print.top() + kPrintPad, l.photo.width(),
                       l.photo.height());
    p.drawImage(photo, image_);
    if (hasCaption(caption_)) {
        p.setFont(Handwriting::font(22));
        p.setPen(kInk);
        QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
        option.setWrapMode(QTextOption::WordWrap);
        const QRectF box(-innerW / 2, photo.bottom() + 8, innerW, l.caption.height());
        p.save();
        // Cuts off the lines beyond the two that were measured, with 2 units to spare at the
        // bottom.
        p.setClipRect(box.adjusted(0, 0, 0, 2));
        p.drawText(box, *caption_, option);  // the sender's words, as plain text
        p.restore();
    }
    // Ends the turn: the pills and the footnote are drawn in the card's own coordinates, the ones
    // mousePressEvent() tests.
    p.restore();

    // The two pills.
    const Places at = placesFor(l, w);
    // Same texts, order and font as in layoutFor(), where pills[0] is the love button and pills[1]
    // the close button.
    const QStringList titles{T("❤️ Sevdim"), T("Kapat")};
    p.setFont(systemFont(13, QFont::DemiBold));
    for (const auto& [r, title] : {std::pair{at.love, titles[0]}, std::pair{at.close, titles[1]}}) {
        QPainterPath pill;
        pill.addRoundedRect(r, kPillHeight / 2, kPillHeight / 2);
        softShadow(p, pill, 0.15, 3, 1);
        p.fillPath(pill, Qt::white);
        p.setPen(Palette::ink().light);
        p.drawText(r, Qt::AlignCenter, title);
    }

    // The footnote capsule.
    QPainterPath capsule;
    capsule.addRoundedRect(at.foot, at.foot.height() / 2, at.foot.height() / 2);
    p.fillPath(capsule, QColor(255, 255, 255, 217));
    p.setPen(Palette::muted().light);
    p.setFont(systemFont(11));
    p.drawText(at.footText, Qt::AlignVCenter | Qt::AlignLeft, T("Paylaşılanlar'da saklandı"));
    p.setFont(systemFont(11, QFont::DemiBold));
    p.drawText(at.report, Qt::AlignVCenter | Qt::AlignLeft, T("Şikâyet et"));
}

void PhotoCard::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (love_.contains(at)) {
        love();
    } else if (close_.contains(at)) {
        close();
    } else if (report_.contains(at)) {
        // A report does not itself close the card, and without a hook the press does nothing.
        if (auto& hook = reportHook()) hook("photo", caption_.value_or(QString()));
    }
}

Services::Maker PhotoCard::openState() {
    return Services::maker<Shown>([] { return new Shown; });
}
