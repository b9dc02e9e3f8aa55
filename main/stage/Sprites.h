#pragma once

#include "platform/Layer.h"
#include "platform/Services.h"
#include "stage/DefaultCharacter.h"
#include "stage/Pose.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The pose images of the character now shown, its size presets and scale.
namespace Sprites {

struct SizePreset {
    QString title;
    double scale;
};

// "Küçük" 0.34, "Orta" 0.44, "Büyük" 0.54.
QList<SizePreset> sizes();
// The stored "characterScale" when above 0, else 0.44; read once.
double scale();
void setScale(double scale);
// The size factor relative to the smallest preset; scenes multiply distances by it.
double k();

// The built-in character forced by "--avatar NAME"; read once.
std::optional<DefaultCharacter> forced();
// What is read once and the decoded poses: a service of the program.
Services::Maker memory();
// The drawn characters as their store reports them: a service of the
// program, connected by the composition; owners are "partner" and "mine". Unconnected, only
// built-in characters of "mine" are shown.
struct DrawnCharacters {
    std::function<QString()> shownOwner;
    std::function<std::optional<QString>(const QString& owner)> installedID;
    // The file of a pose of the owner's drawn character, if one is installed.
    std::function<std::optional<QString>(const QString& pose, const QString& owner)> sprite;
};
DrawnCharacters& drawn();
QString shownOwner();
DefaultCharacter shownDefault();
// Who is shown: "forced:<name>", or "<owner>:<drawn id or built-in name>".
QString shownKey();

// The pose image of the character shown, from the cache when the shown
// character has not changed. A pose that cannot be found or decoded reports
// "Sprite bulunamadı: <pose>" and gives an empty image.
QImage image(Pose pose);
// The error of the last failed image request, if any.
std::optional<QString> imageError(Pose pose);
// The pose's on-screen size: its pixel size times `scale`.
QSizeF size(Pose pose);
// A new layer showing the pose, with the character's soft shadow.
LayerPtr layer(Pose pose, double scaleFactor);

// Tests: forget what was read once (scale, forced character, cache); the
// forced character is then read from `arguments` instead of the command line.
void resetForTesting(std::optional<QStringList> arguments = std::nullopt);

}  // namespace Sprites
