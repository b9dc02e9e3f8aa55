/*
 * Paints a pulsing icon, a title, a progress bar and a wrapped subtitle in one pass. Showing the
 * card notes the time and starts a timer that only asks for repaints, and hiding it stops the
 * timer. The pulse is worked out from the clock, so a late tick skips ahead instead of slowing the
 * motion.
 */
#include "characters/LoadingCard.h"

#include "characters/CharacterKit.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPulseSeconds = 0.8;
constexpr int kBarWidth = 240;

}  // namespace

LoadingCard::LoadingCard(const QString& title, const QString& subtitle, double progress,
                         QWidget* parent)
    : QWidget(parent), title_(title), subtitle_(subtitle), progress_(progress) {
    setMinimumHeight(sizeHint().height());
}

// Adds up the same steps that paintEvent walks down, 180 plus the subtitle's height, so the two
// must change together. The subtitle is measured at 472 - 48 = 424 wide; a narrower card may need
// more lines than this allows.
QSize LoadingCard::sizeHint() const {
    const QFontMetrics sub(PanelKit::font(12));
    const int text =
        sub.boundingRect(QRect(0, 0, 472 - 48, 1000), Qt::TextWordWrap, subtitle_).height();
    return {472, 24 + 64 + 14 + 20 + 14 + 6 + 14 + text + 24};
}

void LoadingCard::setProgress(double progress) {
    if (progress_ == progress) return;
    progress_ = progress;
    update();
}

void LoadingCard::showEvent(QShowEvent*) {
    shownAt_ = RunLoop::uptime();
    pulse_.start(1.0 / 30, [this] { update(); });
}

void LoadingCard::hideEvent(QHideEvent*) {
    pulse_.stop();
}

void LoadingCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = QRectF(rect());
    CharacterKit::roundedRect(p, r, 16, Palette::card().on(this));
    // Breathes between 0.96 and 1.06, easing in and out, reversing each time.
    const double t = std::fmod((RunLoop::uptime() - shownAt_) / kPulseSeconds, 2.0);
    // Folds the second half of the cycle back: t = 1.5 gives phase 0.5, eased 0.5 and scale 1.01.
    const double phase = t < 1 ? t : 2 - t;
    const double eased = 0.5 - 0.5 * std::cos(phase * M_PI);
    const double scale = 0.96 + 0.10 * eased;
    double y = 24;
    // The icon grows around the centre of a fixed 64-high slot, so the text below stays still.
    const double icon = 64 * scale;
    AppIcons::paint(p, QRectF(r.center().x() - icon / 2, y + 32 - icon / 2, icon, icon), "app_logo",
                    Palette::accent().on(this), Palette::accent().on(this));
    y += 64 + 14;
    p.setPen(Palette::ink().on(this));
    p.setFont(PanelKit::font(16, QFont::DemiBold));
    p.drawText(QRectF(0, y, r.width(), 20), Qt::AlignCenter, title_);
    y += 20 + 14;
    const QRectF track(r.center().x() - kBarWidth / 2.0, y, kBarWidth, 6);
    CharacterKit::roundedRect(p, track, 3, Palette::line().on(this));
    // Progress is stored as given and limited only here: 1.4 fills the bar, a negative value
    // leaves it empty.
    CharacterKit::roundedRect(p,
                              QRectF(track.x(), y, kBarWidth * std::clamp(progress_, 0.0, 1.0), 6),
                              3, Palette::accent().on(this));
    y += 6 + 14;
    p.setPen(Palette::muted().on(this));
    p.setFont(PanelKit::font(12));
    p.drawText(QRectF(24, y, r.width() - 48, r.height() - y - 24),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, subtitle_);
}
