#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

// The built-in characters, drawn by code. One rig serves all five: the
// species are variations of it (Look), the poses are joint tables (Rig).
namespace Figures {

enum class Character { Woman, Man, Cat, Dog, Panda };

enum class Pose {
    ArmsUp,
    Wave,
    Peek,
    Kiss,
    Envelope,
    Hug,
    Knock,
    Sit,
    Sleep,
    WalkA,
    WalkB,
    Catch,
    Carry,
    SideHold,
    Surprised,
    Giggle,
    Shy,
    MissYou,
};

const QList<Character>& allCharacters();
const QList<Pose>& allPoses();

// Raw values double as folder and file names: Sprites/<character>/<pose>.png.
QString rawValue(Character character);
QString rawValue(Pose pose);

// Full size is scale 1: a standing body is about 355 px tall. Every pose uses
// the same figure scale; only the canvas differs (standing, sitting, peeking).
// Standing canvases share one size with the feet on one baseline, sitting
// canvases have the seat at the bottom, the peek canvas has the edge it grips
// as its bottom row. Transparent background.
QImage draw(Character character, Pose pose, qreal scale = 1.0);

struct SheetStyle {
    QColor background = QColor(0xf2, 0xf0, 0xec);
    qreal spriteScale = 0.3;  // standing sprites come out 96×120
    int cellWidth = 130;
    int cellHeight = 132;
    bool labels = true;  // needs a QGuiApplication for its fonts
};

// Sprites in a grid, rows by character and columns by pose, each sprite
// centred on its cell's baseline so sizes compare at a glance.
QImage sheet(const QList<Character>& rows, const QList<Pose>& columns,
             const SheetStyle& style = {});

}  // namespace Figures
