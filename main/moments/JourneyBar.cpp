/*
 * Shows a trip as a card with a walker whose place follows the clock. start() builds a new window
 * around the two lasting layers, walker and label, and update() then recomputes text and position
 * from the start and end times on every tick, so a late tick causes no drift. Once progress
 * reaches 1, arrived() cheers and schedules the closing. stop() undoes everything and raises
 * `generation_`, which turns callbacks left over from an earlier bar into no-ops.
 */
#include "moments/JourneyBar.h"

#include "notes/TimeLabel.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Hearts.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCardInset = 2;
constexpr double kWalkerY = 12;
constexpr double kSpriteToPoints = 0.1;
constexpr double kLabelSize = 11.5;
constexpr double kSmallestLabelSize = 8;
// The status line may run under the house: it sits above the track.
constexpr double kLabelWidth = 238;

// The label's font size: its own, or smaller where a long language would not
// fit on the one line.
double fittingSize(const QFont& font, const QString& text) {
    // Measures with whole pixels, as QFont takes them: 11.5 is tried as 12 and 10.5 as 11. The
    // smallest size is returned without being measured.
    for (double size = kLabelSize; size > kSmallestLabelSize; size -= 0.5) {
        QFont f = font;
        f.setPixelSize(std::max(1, int(std::lround(size))));
        if (QFontMetricsF(f).horizontalAdvance(text) <= kLabelWidth) return size;
    }
    return kSmallestLabelSize;
}

double progressOf(const QDateTime& start, const QDateTime& eta, const QDateTime& now) {
    const double total = start.msecsTo(eta) / 1000.0;
    const double elapsed = start.msecsTo(now) / 1000.0;
    // The total counts as at least one second, so an `eta` equal to or before `start` cannot
    // divide by zero or by a negative number. Ten minutes into a trip of forty gives 0.25.
    return std::clamp(elapsed / std::max(1.0, total), 0.0, 1.0);
}

}  // namespace

JourneyBar& JourneyBar::shared() {
    return Services::get<JourneyBar>();
}

JourneyBar::JourneyBar() {
    walker_ = plain();
    label_ = plain(LayerKind::Text);
}

JourneyBar::~JourneyBar() {
    timer_.stop();
    if (window_) window_->dismiss();
}

int JourneyBar::minutesLeft(double remainingSeconds) {
    // NaN would pass through the clamp below, and converting it to an int is undefined.
    if (!std::isfinite(remainingSeconds)) return 0;
    // A trip lasts at most a day: anything beyond stays far inside an int.
    const double minutes = std::ceil(std::clamp(remainingSeconds, -1e6, 1e8) / 60);
    // 61 seconds round up to 2 minutes, while 30 seconds past the arrival give 0.
    return std::max(0, int(minutes));
}

QString JourneyBar::status(const QDateTime& start, const QDateTime& eta, const QDateTime& now) {
    if (progressOf(start, eta, now) >= 1) return T("Eve vardı 💕");
    return T("🏃 Yolda · %@'de evde · %@ dk", TimeLabel::clock(eta),
             QString::number(minutesLeft(now.msecsTo(eta) / 1000.0)));
}

void JourneyBar::start(const QDateTime& eta, std::optional<QDateTime> began) {
    // Must come first: it takes the walker and the label out of the old window before they are
    // added to the new one below.
    stop();
    start_ = began.value_or(RunLoop::now());
    eta_ = eta;
    // The click handler keeps this number and closes the bar only while it is still the current
    // one.
    const int generation = ++generation_;

    const Screen screen = Geo::primary();
    const double scale = screen.backingScale;
    window_ = StageWindow::make(QRectF(Shelf::left(), Shelf::bottom(), size.width(), size.height()),
                                WindowLevel::floating, true);
    const LayerPtr& root = window_->root();

    const QRectF cardFrame(kCardInset, kCardInset, size.width() - 2 * kCardInset,
                           size.height() - 2 * kCardInset);
    LayerPtr card = plain();
    card->setFrame(cardFrame);
    card->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.95f));
    card->setCornerRadius(16);
    card->setShadow(Qt::black, 0.22, 5, QSizeF(0, -2));

    LayerPtr track = plain(LayerKind::Shape);
    QPainterPath line;
    line.moveTo(trackStart, 16);
    line.lineTo(232, 16);
    track->setBounds(QRectF(QPointF(0, 0), size));
    track->setPosition(QPointF(size.width() / 2, size.height() / 2));
    track->setPath(line);
    track->setFillColor(Qt::transparent);
    track->setStrokeColor(QColor::fromRgbF(0.95f, 0.55f, 0.2f, 0.7f));
    track->setLineWidth(2);
    track->setLineDashPattern({4, 4});

    LayerPtr house = plain(LayerKind::Text);
    house->setFrame(QRectF(228, 6, 32, 32));
    house->setString("🏠");
    house->setFontSize(24);
    house->setContentsScale(scale);

    label_->setFrame(QRectF(16, 54, kLabelWidth, 16));
    QFont font;
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    label_->setFontSize(kLabelSize);
    label_->setForegroundColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    label_->setWrapped(false);
    label_->setContentsScale(scale);

    const QImage image = Sprites::image(Pose::walkA);
    walker_->setContents(image);
    walker_->setContentsGravity(ContentsGravity::ResizeAspect);
    walker_->setContentsScale(scale);
    walker_->setBounds(
        QRectF(0, 0, kSpriteToPoints * image.width(), kSpriteToPoints * image.height()));
    walker_->setAnchorPoint(QPointF(0.5, 0));
    walker_->setPosition(QPointF(trackStart, kWalkerY));

    for (const LayerPtr& l : {card, track, house, label_, walker_}) root->addSublayer(l);

    StageView& view = window_->stageView();
    view.setHitArea([cardFrame](QPointF p) { return cardFrame.contains(p); });
    // `alive` is tested first because `generation_` may be read only while the bar object still
    // exists.
    view.onClick = [this, alive = std::weak_ptr<bool>(alive_), generation](QPointF) {
        if (!alive.expired() && generation_ == generation) stop();
    };

    window_->show();
    Shelf::relayout();
    // Fills the label and places the walker before the first tick. A trip that is already over
    // arrives right here, so the timer is then left off; otherwise its next tick would cheer a
    // second time.
    update();
    if (progressOf(start_, eta_, RunLoop::now()) < 1)
        timer_.start(kTickSeconds, [this] { update(); });
}

void JourneyBar::update() {
    const QDateTime now = RunLoop::now();
    const double progress = progressOf(start_, eta_, now);
    const QString text = status(start_, eta_, now);
    label_->setFontSize(fittingSize(label_->font(), text));
    label_->setString(text);
    // Halfway through the trip the walker stands at 20 + 200 * 0.5 = 120.
    walker_->setPosition(QPointF(trackStart + kTrackLength * progress, kWalkerY));
    if (progress >= 1) arrived();
}

void JourneyBar::arrived() {
    // Stopped first, since each further tick would find progress at 1 and repeat the sound, hearts
    // and toast.
    timer_.stop();
    if (!window_) return;
    walker_->setContents(Sprites::image(Pose::armsUp));
    Sfx::play("Pop", 0.5f);
    const Screen screen = Geo::primary();
    const QRectF f = window_->frame();
    Hearts::sprinkle(QPointF(f.right() - 30, f.y() + f.height() - 10), screen);
    Toast::show(T("Eve vardı 🏠💕"), QPointF(f.center().x(), f.y() + f.height() + 4), screen);
    // A click or a new trip during the lingering raises `generation_`, so this wait then leaves
    // the newer bar alone.
    const int generation = generation_;
    wait(kLingerSeconds, [this, alive = std::weak_ptr<bool>(alive_), generation] {
        if (!alive.expired() && generation_ == generation) stop();
    });
}

void JourneyBar::stop() {
    timer_.stop();
    ++generation_;
    // Remembered before the window is released, so that the shelf is laid out again only if a bar
    // was shown, and only once isActive() has become false.
    const bool had = window_ != nullptr;
    if (window_) window_->dismiss();
    window_.reset();
    walker_->removeFromSuperlayer();
    label_->removeFromSuperlayer();
    if (had) Shelf::relayout();
}
