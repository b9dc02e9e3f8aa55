#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The earned stamps and the counters every feature awards to.
class StampBook {
public:
    static StampBook& shared();
    // Loads the book stored under Storage::key("stampBook").
    StampBook();

    // The ten stamp ids of the catalogue.
    static const QStringList& catalogue();

    const QMap<QString, QDateTime>& earned() const { return earned_; }
    bool has(const QString& id) const { return earned_.contains(id); }
    int counter(const QString& name) const { return counters_.value(name); }

    // Earns a catalogue stamp once and stamps the given letter; true only
    // when the stamp is new.
    bool award(const QString& id, std::optional<QUuid> letter = std::nullopt);
    // Adds one to a counter, saves, and awards the stamps whose threshold it
    // reached ("hearts": 10 and 100; "shares" and "listDone": 10).
    void count(const QString& name);

private:
    void save();

    QString key_;
    QMap<QString, QDateTime> earned_;
    QMap<QString, int> counters_;
};
