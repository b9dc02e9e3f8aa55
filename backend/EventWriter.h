#pragma once

#include "HttpReply.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Database;
class QThread;

// Stores event rows in grouped commits on a thread of its own, with a
// connection of its own: the inserts that arrive while the last group is
// committed share the next transaction, so a busy server pays one commit
// for many rows, and its own thread checks and parses the next requests
// meanwhile. Each row is answered on the owner's thread, only once its
// commit is done, and the rows are published and answered in id order.
//
// The row goes in only while its sender is a member of its pair, checked in
// the transaction that inserts it: a pair ended after the request was
// checked gets no event.
//
// Inserts are refused (busy()) rather than queued without bound when the
// server is behind: while the oldest row handed to the writer has waited
// too long for its commit, or while a group took too much of the server's
// own time to collect. The latter is the thread's processor time, so a
// server that other programs keep waiting for a moment is not taken for one
// that is behind; the writer's wait is real time, since its commits wait on
// the disk as well.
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
        int maxGroup = 512;   // rows collected before they are handed over
        int maxWaitMs = 50;   // the work a group collects before inserts are refused
        int commitGapMs = 2;  // from the start of one commit to the next
        int maxLagMs = 250;   // the oldest handed row's wait before inserts are refused
    };
    // What became of a row: its JSON object as clients read it, written once
    // for every push and the answer; or none, refused when the sender is not
    // (or no longer) in the pair, failed otherwise.
    struct Written {
        std::optional<QByteArray> record;
        bool refused = false;
    };
    // Called for each stored row, after its commit and in id order.
    using Publish = std::function<void(const QString& coupleId, const QByteArray& record,
                                       const QString& createdAt)>;
    using Done = std::function<void(const Written&)>;

    EventWriter(Database& db, Publish publish, Limits limits);
    EventWriter(Database& db, Publish publish);
    // Stores and answers what still waits: its rows were promised an answer.
    ~EventWriter() override;

    // Whether an insert arriving now is taken.
    bool admits() const;
    // Whether the writer is behind: any thread.
    bool lagging() const;
    void add(Row row, Done done);
    // Hands the waiting group to the writer; runs by itself once the event
    // loop comes round. Its rows are answered once the event loop comes
    // round after their commit.
    void flush();

    // The answer to an insert that is not taken: try again shortly.
    static HttpReply busy();

  private:
    struct Pending {
        Row row;
        Done done;
        Written written;  // set by the writer
    };

    // On the writer's thread.
    void run();
    struct Statements;
    void store(QList<Pending>& group, Statements& statements);
    // On the owner's thread: publishes and answers what was committed.
    void deliver();
    static QByteArray record(qint64 id, const Row& row);

    Database& db_;
    Publish publish_;
    Limits limits_;
    QList<Pending> pending_;        // collected here
    qint64 collectingSinceNs_ = 0;  // thread time at the group's first row
    bool scheduled_ = false;

    QMutex mutex_;
    QWaitCondition wake_;
    QList<Pending> handed_;     // waiting for the writer
    qint64 handedSinceNs_ = 0;  // when the first of them was handed over
    // When the oldest row not yet committed was handed over; 0 when none.
    std::atomic<qint64> oldestHandedNs_{0};
    QList<Pending> committed_;  // waiting to be delivered
    bool deliveryPosted_ = false;
    bool stopping_ = false;
    std::unique_ptr<QThread> thread_;
};
