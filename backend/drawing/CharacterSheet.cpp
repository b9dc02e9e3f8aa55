/*
 * Draws one sheet of nine figures in a person's colours. draw turns the look into figure colours
 * once, takes one shared scale, then renders a pose per cell and centres it there. Nothing is kept
 * between calls.
 */
#include "CharacterSheet.h"

#include "FigurePainter.h"
#include "Figures.h"
#include "Look.h"
#include "Rig.h"

#include <QPainter>

#include <algorithm>

namespace CharacterSheet {

namespace {

constexpr int kCell = kSize / 3;
constexpr int kMargin = 14;  // keeps neighbouring figures from touching

Figures::Look figureLook(const CharacterLook& look) {
    using namespace Figures;
    // The long-hair flag alone picks the base figure; whatever is not overwritten below keeps that
    // figure's defaults.
    Look l = lookFor(look.longHair ? Character::Woman : Character::Man);
    l.skin = l.hand = l.arm = l.earColor = look.skin;
    if (look.longHair)
        l.leg = look.skin;
    else
        l.leg = awayFromGreen(look.clothing.darker(160));
    l.body = look.clothing;
    l.accent = awayFromGreen(look.clothing.darker(130));
    l.hairColor = look.hair;
    return l;
}

// One scale for every figure, so the slicer's standing height holds for
// the whole set and sizes compare between poses.
qreal commonScale() {
    // Starting at 1.0 means figures are only ever shrunk: a cell leaves 400 - 2 * 14 = 372 pixels,
    // so a canvas 744 high would give 0.5.
    qreal scale = 1.0;
    for (Figures::Frame frame :
         {Figures::Frame::Standing, Figures::Frame::Sitting, Figures::Frame::Peek}) {
        const QSize canvas = Figures::canvasSize(frame);
        scale = std::min({scale, qreal(kCell - 2 * kMargin) / canvas.width(),
                          qreal(kCell - 2 * kMargin) / canvas.height()});
    }
    return scale;
}

}  // namespace

QImage draw(const CharacterLook& look, int sheet) {
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const Figures::Look figure = figureLook(look);
    const qreal scale = commonScale();
    const QList<Figures::Pose>& poses = Figures::allPoses();
    for (int cell = 0; cell < 9; ++cell) {
        // Sheet 2 takes poses 9 to 17 and any other number takes 0 to 8, so the pose list needs at
        // least 18 entries in sheet order.
        const Figures::Pose pose = poses.at((sheet == 2 ? 9 : 0) + cell);
        const QImage sprite = Figures::FigurePainter(figure, Figures::rigFor(pose)).render(scale);
        // Cell 5 is column 2, row 1, so its corner is (800, 400).
        const int x = (cell % 3) * kCell + (kCell - sprite.width()) / 2;
        const int y = (cell / 3) * kCell + (kCell - sprite.height()) / 2;
        p.drawImage(x, y, sprite);
    }
    p.end();
    return image;
}

}  // namespace CharacterSheet
