#pragma once

#include "cloud/GameLine.h"
#include "notes/Reminder.h"
#include "platform/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// A gift: optional words, drawing and JPEG photo.
struct Surprise {
    static constexpr int kMaxPhotoSide = 1200;
    static constexpr double kJpegQuality = 0.8;

    QUuid id = Json::newUuid();
    std::optional<QString> text{};
    std::optional<QList<GameLine>> lines{};  // in the 240 x 170 pad, y down
    std::optional<QByteArray> photo{};       // JPEG
    QDateTime date{};
    // Where the backend keeps a photo whose download failed: a parked gift
    // keeps it, so that opening the gift fetches the photo again rather than
    // losing it ("photoPath" in the gift file; other readers ignore it).
    std::optional<QString> photoPath{};

    bool operator==(const Surprise&) const = default;

    // Nothing inside: no text or an empty one (a blank counts as content),
    // no lines or an empty list (a line without points counts), no photo.
    bool isEmpty() const;
    // The gift as a delivered partner note: its text (empty when none) and
    // its drawing as timed strokes; a new id on every call.
    Reminder reminder() const;

    // A JPEG of the picture with its longer side at most 1200 pixels (never
    // enlarged), without alpha, at quality 0.8; none when nothing is left.
    static std::optional<QByteArray> compress(const QImage& image);
    // The same for a picture file, measured before it is decoded.
    static std::optional<QByteArray> compress(const QString& path);

    // "id" and "date" are required; the photo travels as Base64.
    QJsonObject toJson() const;
    static std::optional<Surprise> fromJson(const QJsonValue& value);
    // The gift file: an array of gifts; none when any one is unreadable.
    static std::optional<QList<Surprise>> listFromJson(const QJsonValue& value);
};
