/*
 * Paints a bobbing figure with two symbols and a line of text, all placed from one motion value
 * between 0 and 1. Showing the widget starts the bob and hiding it sets the value to 0. The
 * picture passes through two stores: SpriteCache holds it at full size for the current character,
 * and each Cheer keeps its own copy scaled for its screen.
 */
#include "games/Cheer.h"

#include "platform/Services.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"
#include "stage/Pose.h"
#include "stage/Sprites.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kSpriteHeight = 96;
constexpr double kTop = 10;  // room for the symbols above the figure
constexpr double kGap = 6;
constexpr double kMinWidth = 150;
constexpr double kBobSeconds = 0.45;

}  // namespace

namespace SpriteCache {

namespace {

struct ArmsUp {
    QHash<int, QImage> images;
    std::optional<QString> character;
};

}  // namespace

Services::Maker memory() {
    return Services::maker<ArmsUp>([] { return new ArmsUp; });
}

QImage armsUp() {
    QHash<int, QImage>& images = Services::get<ArmsUp>().images;
    // Empty until the first call, so that call never matches and always records the character.
    std::optional<QString>& character = Services::get<ArmsUp>().character;
    const int index = int(Poses::all().indexOf(Pose::armsUp));
    const QString shown = Sprites::shownKey();
    if (character != shown) {
        images.clear();
        character = shown;
    }
    if (auto it = images.constFind(index); it != images.constEnd()) return *it;
    QImage image = Sprites::image(Poses::all()[index]);
    image.setDevicePixelRatio(1);
    // The stored image and the returned ones share their data and so their cacheKey;
    // Cheer::paintEvent relies on that to tell whether it must scale again.
    images.insert(index, image);
    return image;
}

}  // namespace SpriteCache

Cheer::Cheer(const QString& text, QWidget* parent) : QWidget(parent), text_(text), up_(this) {
    setFont(PanelKit::font(16, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Cheer::setText(const QString& text) {
    text_ = text;
    // The text's width feeds sizeHint, so the layout has to ask again.
    updateGeometry();
    update();
}

QSize Cheer::sizeHint() const {
    const QFontMetricsF m(font());
    const double width = std::max(kMinWidth, m.horizontalAdvance(text_) + 4);
    // The fixed parts add up to 10 + 96 + 6 = 112; a font height of 20 makes it 132.
    return {int(std::ceil(width)), int(std::ceil(kTop + kSpriteHeight + kGap + m.height()))};
}

void Cheer::showEvent(QShowEvent*) {
    up_.bob(0, 1, kBobSeconds);
}

void Cheer::hideEvent(QHideEvent*) {
    up_.set(0);
}

void Cheer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double u = up_.value();
    const double cx = width() / 2.0;
    const double cy = kTop + kSpriteHeight / 2;

    auto symbol = [&](const char* text, double size, double dx, double dy) {
        p.save();
        p.setOpacity(0.4 + 0.6 * u);
        p.setFont(PanelKit::font(size));
        const QRectF box(cx + dx - size, cy + dy - size, 2 * size, 2 * size);
        p.drawText(box, Qt::AlignCenter, QString::fromUtf8(text));
        p.restore();
    };
    // From down to up the heart climbs from 18 to 34 above the figure's centre and the sparkle
    // from 22 to 40, while both go from 0.4 opacity to full.
    symbol("💗", 22, -52, -(18 + 16 * u));
    symbol("✨", 20, 50, -(22 + 18 * u));

    const QImage sprite = SpriteCache::armsUp();
    if (!sprite.isNull() && sprite.height() > 0) {
        const double scale = p.device()->devicePixelRatioF();
        const QSizeF shown(sprite.width() * kSpriteHeight / sprite.height(), kSpriteHeight);
        // Scaled once per image and then only moved, at whole pixels.
        if (scaledFrom_ != sprite.cacheKey() || scaled_.devicePixelRatio() != scale) {
            // A 200 by 400 sprite is shown at 48 by 96; on a screen of ratio 2 it is scaled to 96
            // by 192 pixels, and the ratio set below brings it back to 48 by 96 when drawn.
            scaled_ = sprite.scaled((shown * scale).toSize(), Qt::KeepAspectRatio,
                                    Qt::SmoothTransformation);
            scaled_.setDevicePixelRatio(scale);
            scaledFrom_ = sprite.cacheKey();
        }
        // The figure rises by 8 from y = 10, so at its highest it is still 2 inside the widget.
        const QPointF at(std::round(cx - shown.width() / 2), std::round(kTop - 8 * u));
        p.drawImage(at, scaled_);
    }

    p.setPen(Palette::accent().on(this));
    p.setFont(font());
    p.drawText(
        QRectF(0, kTop + kSpriteHeight + kGap, width(), height() - kTop - kSpriteHeight - kGap),
        Qt::AlignHCenter | Qt::AlignTop, text_);
}
