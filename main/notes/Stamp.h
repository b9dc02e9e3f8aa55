#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// One postage stamp of the catalogue.
struct Stamp {
    QString id;     // the key in the book and on letters
    QString title;  // translated
    QString emoji;
    QColor color;  // behind the picture
    QString hint;  // how to earn it, translated

    // The ten stamps, in the program's language as it is now.
    static QList<Stamp> all();
    static std::optional<Stamp> find(const QString& id);
};
