#pragma once

#include "platform/RunLoop.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class CoupleCloud;
class SharedStates;

// Keeps the shared states (the program's: games, goals, list, countdown) in
// step with the partner through one backend row per key. Every row holds the
// point of view of the partner who created the pair: each state converts its
// values both ways (the countdown has no sides).
class CloudSync : public QObject {
    Q_OBJECT
  public:
    static CloudSync& shared();

    // Uploads the states' local changes as they are told.
    CloudSync(CoupleCloud& cloud, SharedStates& states, QObject* parent = nullptr);

    // Marks a key changed here and uploads every marked key one second
    // after the last change; nothing while the pair is not complete.
    void push(const QString& key);
    // Uploads what is marked, pulls every key, then uploads again.
    Task<void> pullAll();
    // Fetches one key and merges it into its store; true when a row was
    // found. A text that is not one of the keys is refused unasked.
    Task<bool> pull(QString key);
    Task<void> uploadDirty();
    // The keys not yet uploaded, kept across launches.
    QStringList dirty() const;

  private:
    std::optional<QByteArray> encode(const QString& key) const;
    void apply(const QString& key, const QByteArray& value, const QDateTime& updatedAt);
    void markDirty(const QString& key);
    void clearDirty(const QString& key);
    void storeDirty(const QStringList& keys);

    CoupleCloud& cloud_;
    SharedStates& states_;
    bool applying_ = false;
    Timer debounce_;
    const QString dirtyKey_;
};
