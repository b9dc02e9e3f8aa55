#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One entry of the shared drawer: a clipboard item sent or received, a note
// sent from the note paper or the smart input, or an opened photo surprise.
struct SharedItem {
    QUuid id = Json::newUuid();
    bool sent = false;                  // this user sent it
    std::optional<QString> text{};      // for a file, its full local path
    std::optional<QByteArray> image{};  // PNG thumbnail or JPEG photo
    std::optional<QString> fileName{};  // only together with `text`
    QDateTime date{};

    bool operator==(const SharedItem&) const = default;

    // The text as a web address: only a whole text (white space around it
    // aside) with the scheme http or https, in any case, and a host. Nothing
    // else is ever opened, so "javascript:" or "file:" text stays text.
    std::optional<QUrl> link() const;
    // The one-line label: "📄 " and the file name, the photo label, else the text.
    QString preview() const;

    // "id", "sent" and "date" are required. The image is not written: the
    // drawer keeps it in a file of its own. Reading still takes one written
    // inline as Base64 ("image"), as earlier versions stored it.
    QJsonObject toJson() const;
    static std::optional<SharedItem> fromJson(const QJsonValue& value);
};
