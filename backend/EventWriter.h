#pragma once

#include "HttpReply.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class Database;

// Stores event rows in grouped commits: the inserts that arrive before the
// event loop comes round again share one transaction, so a busy server pays
// one commit for many rows. Each row is answered only once its commit is
// done, and the rows of a group are published and answered in id order.
//
// A group that took too much of the server's time to collect means the
// server is behind: further inserts are refused (busy()) until it is
// committed, rather than queued without bound. The time is the thread's
// processor time, so a server that other programs keep waiting for a moment
// is not taken for one that is behind.
class EventWriter : public QObject {
  public:
    struct Row {
        QString coupleId;
        QString sender;
        QString kind;
        QString payload;  // JSON text
        QVariant photoPath;
        QString createdAt;
    };
    struct Limits {
        int maxGroup = 512;  // rows in one commit
        int maxWaitMs = 10;  // the work a group collects before inserts are refused
    };
    // Called for each stored row, after its commit and in id order, with the
    // row as the JSON object clients read; written once for every push and
    // the answer.
    using Publish = std::function<void(const QString& coupleId, const QByteArray& record,
                                       const QString& createdAt)>;
    // The stored row as a JSON object, or none when it could not be stored.
    using Done = std::function<void(const std::optional<QByteArray>& record)>;

    EventWriter(Database& db, Publish publish, Limits limits);
    EventWriter(Database& db, Publish publish);
    // Stores what still waits: its rows were promised an answer.
    ~EventWriter() override;

    // Whether an insert arriving now is taken.
    bool admits() const;
    void add(Row row, Done done);
    // Commits the waiting group; runs by itself once the event loop comes round.
    void flush();

    // The answer to an insert that is not taken: try again shortly.
    static HttpReply busy();

  private:
    struct Pending {
        Row row;
        Done done;
    };

    std::optional<qint64> insert(const Row& row);
    static QByteArray record(qint64 id, const Row& row);

    Database& db_;
    Publish publish_;
    Limits limits_;
    QList<Pending> pending_;
    qint64 collectingSinceNs_ = 0;  // thread time at the group's first row
    bool scheduled_ = false;
};
