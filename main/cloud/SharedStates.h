#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// One store kept in step with the partner through the backend row of its key.
// The row holds the point of view of the partner who created the pair; the
// store's feature says how its value turns into the row and back, so the
// synchronisation knows no store.
struct SharedState {
    // What a pulled row brings to the store.
    struct Received {
        QJsonValue value;
        bool asCreator = false;    // this side created the pair
        QDateTime updatedAt{};     // when the row was written
        bool changedHere = false;  // a change made here is not uploaded yet
    };

    QString key;
    // The store's value as the row holds it.
    std::function<QJsonValue(bool asCreator)> encode;
    // The row's text as `encode` would give it, from a store that keeps its
    // entries encoded: joined, not encoded whole. Optional.
    std::function<QByteArray(bool asCreator)> row{};
    // Merges a row into the store; true when the row lacks something kept
    // here, which then goes up again. An unreadable value changes nothing.
    std::function<bool(const Received&)> merge;
};

// The shared states by key, in the order they were added: what the sync
// uploads and pulls. The composition adds the program's stores; a store's
// local change reaches the sync through `changed`.
class SharedStates : public QObject {
    Q_OBJECT
  public:
    static SharedStates& shared();

    // Adds a state, or replaces the one under its key where it stands.
    void add(SharedState state);
    // None for a text that is not a key.
    const SharedState* find(const QString& key) const;
    QStringList keys() const;

    // A store's local change, to be uploaded.
    void changed(const QString& key) { emit localChange(key); }

  signals:
    void localChange(const QString& key);

  private:
    QList<SharedState> states_;
};
