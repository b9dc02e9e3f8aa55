/*
 * Turns a character and a pose into a sprite, and lays sprites out as a grid. Each drawing joins
 * two independent lookups, a look by character and a rig by pose, so a new pose needs no entry per
 * character. The lists fix the order in which callers visit both, and the raw values serve as file
 * names and as grid labels. No sprite is kept between calls, so the grid draws its own.
 */
#include "Figures.h"

#include "FigurePainter.h"
#include "Look.h"
#include "Rig.h"

#include <QFont>
#include <QPainter>

namespace Figures {

const QList<Character>& allCharacters() {
    static const QList<Character> all{Character::Woman, Character::Man, Character::Cat,
                                      Character::Dog, Character::Panda};
    return all;
}

// Same order as the numbers in the raw values, 01 to 18, so sheet columns and files sorted by name
// agree. A pose missing here can still be drawn, but callers that loop over the list skip it.
const QList<Pose>& allPoses() {
    static const QList<Pose> all{
        Pose::ArmsUp, Pose::Wave,     Pose::Peek,      Pose::Kiss,   Pose::Envelope, Pose::Hug,
        Pose::Knock,  Pose::Sit,      Pose::Sleep,     Pose::WalkA,  Pose::WalkB,    Pose::Catch,
        Pose::Carry,  Pose::SideHold, Pose::Surprised, Pose::Giggle, Pose::Shy,      Pose::MissYou,
    };
    return all;
}

QString rawValue(Character character) {
    switch (character) {
        case Character::Woman:
            return QStringLiteral("woman");
        case Character::Man:
            return QStringLiteral("man");
        case Character::Cat:
            return QStringLiteral("cat");
        case Character::Dog:
            return QStringLiteral("dog");
        case Character::Panda:
            return QStringLiteral("panda");
    }
    // With no default case above, compilers can warn about an enumerator without a name. A value
    // outside the enum gives a null string.
    return {};
}

QString rawValue(Pose pose) {
    switch (pose) {
        case Pose::ArmsUp:
            return QStringLiteral("01_arms_up");
        case Pose::Wave:
            return QStringLiteral("02_wave");
        case Pose::Peek:
            return QStringLiteral("03_peek");
        case Pose::Kiss:
            return QStringLiteral("04_kiss");
        case Pose::Envelope:
            return QStringLiteral("05_envelope");
        case Pose::Hug:
            return QStringLiteral("06_hug");
        case Pose::Knock:
            return QStringLiteral("07_knock");
        case Pose::Sit:
            return QStringLiteral("08_sit");
        case Pose::Sleep:
            return QStringLiteral("09_sleep");
        case Pose::WalkA:
            return QStringLiteral("10_walk_a");
        case Pose::WalkB:
            return QStringLiteral("11_walk_b");
        case Pose::Catch:
            return QStringLiteral("12_catch");
        case Pose::Carry:
            return QStringLiteral("13_carry");
        case Pose::SideHold:
            return QStringLiteral("14_side_hold");
        case Pose::Surprised:
            return QStringLiteral("15_surprised");
        case Pose::Giggle:
            return QStringLiteral("16_giggle");
        case Pose::Shy:
            return QStringLiteral("17_shy");
        case Pose::MissYou:
            return QStringLiteral("18_miss_you");
    }
    return {};
}

QImage draw(Character character, Pose pose, qreal scale) {
    return FigurePainter(lookFor(character), rigFor(pose)).render(scale);
}

QImage sheet(const QList<Character>& rows, const QList<Pose>& columns, const SheetStyle& style) {
    // Both strips are zero without labels, so the offsets below hold either way. In the default
    // style, 18 poses and 5 characters need 76 + 18 × 130 = 2416 by 24 + 5 × 132 = 684 pixels.
    const int rowLabel = style.labels ? 76 : 0;
    const int columnLabel = style.labels ? 24 : 0;
    QImage image(rowLabel + int(columns.size()) * style.cellWidth,
                 columnLabel + int(rows.size()) * style.cellHeight,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(style.background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    if (style.labels) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(QColor(0x5a, 0x52, 0x55));
        for (int c = 0; c < columns.size(); ++c)
            p.drawText(QRect(rowLabel + c * style.cellWidth, 0, style.cellWidth, columnLabel),
                       Qt::AlignCenter, rawValue(columns[c]));
        for (int r = 0; r < rows.size(); ++r)
            p.drawText(QRect(8, columnLabel + r * style.cellHeight, rowLabel - 8, style.cellHeight),
                       Qt::AlignVCenter | Qt::AlignLeft, rawValue(rows[r]));
        p.setPen(QColor(0xdd, 0xd8, 0xd2));
        for (int r = 1; r < rows.size(); ++r) {
            const int y = columnLabel + r * style.cellHeight;
            p.drawLine(0, y, image.width(), y);
        }
    }

    // Every sprite stands on its cell's baseline, as it would on screen.
    const int baseline = style.cellHeight - 4;
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QImage sprite = draw(rows[r], columns[c], style.spriteScale);
            // A 96×120 standing sprite in a 130×132 cell sits (130 - 96) / 2 = 17 px from the left
            // and 128 - 120 = 8 px from the top. Shorter sprites start lower and share the same
            // bottom.
            const int x = rowLabel + c * style.cellWidth + (style.cellWidth - sprite.width()) / 2;
            const int y = columnLabel + r * style.cellHeight + baseline - sprite.height();
            p.drawImage(x, y, sprite);
        }
    }
    // The painter outlives the return expression, so it has to let go of the image here, before
    // the image is handed out.
    p.end();
    return image;
}

}  // namespace Figures
