#pragma once

#include <QColor>
#include <QImage>
#include <QJsonObject>

#include <optional>

// The colours a drawn character takes from its owner's photo. They are kept
// away from green, because the sheets are keyed out on a green background.
struct CharacterLook {
    QColor skin;
    QColor hair;
    QColor clothing;
    bool longHair = false;

    // Samples a portrait: hair from the top middle, skin from the centre,
    // clothing from the bottom; hair reaching down the sides means long hair.
    static CharacterLook fromPhoto(const QImage& photo);

    QJsonObject toJson() const;
    static std::optional<CharacterLook> fromJson(const QJsonObject& json);
};

// A colour of the same lightness whose green never exceeds both red and
// blue, so no keyer takes it for background.
QColor awayFromGreen(const QColor& color);
