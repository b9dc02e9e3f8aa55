#pragma once

#include "notes/Stamp.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The earned stamps and the counters every feature awards to. Each computer
// keeps its own book; it is never exchanged.
class StampBook {
  public:
    // Seconds between earning a stamp and its moment on screen.
    static constexpr double kMomentDelay = 0.4;

    static StampBook& shared();
    // Loads the book stored under Storage::key("stampBook"); an unreadable
    // one starts empty.
    StampBook();

    // Plays the earning moment; the shell sets it.
    std::function<void(const Stamp&)> onEarned;
    // Puts a stamp just earned for a letter onto it (letter, stamp id); the
    // letters belong to the notes, so app sets it.
    static std::function<void(const QUuid&, const QString&)>& letterHook();
    // Where it is kept: a service of the program, set by the composition.
    struct Hooks {
        std::function<void(const QUuid&, const QString&)> letter;
    };

    const QMap<QString, QDateTime>& earned() const { return earned_; }
    bool has(const QString& id) const { return earned_.contains(id); }
    qint64 counter(const QString& name) const { return counters_.value(name); }

    // Earns a catalogue stamp once and stamps the given letter; true only
    // when the stamp is new.
    bool award(const QString& id, std::optional<QUuid> letter = std::nullopt);
    // Adds one to a counter, saves, and awards the stamps whose threshold it
    // has reached ("hearts": 10 and 100; "shares" and "listDone": 10).
    void count(const QString& name);

  private:
    void save();

    QString key_;
    QMap<QString, QDateTime> earned_;
    QMap<QString, qint64> counters_;
};
