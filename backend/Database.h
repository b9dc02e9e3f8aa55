#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <QVariant>

#include <memory>
#include <optional>

// The server's tables in one SQLite file in WAL mode. Every statement is
// prepared once and kept; values always travel as bound parameters.
class Checkpointer;
struct sqlite3;
class LogTurns;

class Database {
  public:
    using Row = QVariantList;

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Frames of 4 KiB pages in the write-ahead log beyond which the
    // checkpointer starts it over: under steady writes each restart holds
    // writers back for a moment, so the log is let grow some 32 MiB first.
    static constexpr int kLogRestartFrames = 8192;
    // Beyond this many times the restart size, writers that take turns wait
    // for the restart: the log stays under some 51 MB at any rate of writes.
    static constexpr double kLogBound = 1.5;

    bool open(const QString& file, bool syncFull, QString* error,
              int logRestartFrames = kLogRestartFrames);
    void close();

    QString file() const { return file_; }
    // Sets another connection to the file up as this one: the same
    // durability, no checkpoints of its own, and a wait for the lock.
    bool configure(QSqlDatabase& connection, QString* error) const;
    // Tells the checkpointer that another connection wrote, leaving
    // `logFrames` in the log when known; any thread.
    void wrote(int logFrames = -1);
    // The SQLite handle under a QtSql connection; null when its driver is
    // not SQLite's.
    static sqlite3* handle(const QSqlDatabase& connection);

    // Held by a writer on another connection around each of its
    // transactions. The log can only start over while nobody writes, and a
    // writer that commits back to back never leaves such a moment: when the
    // log is long, the checkpointer takes its turn between two transactions
    // instead, and the writer waits for that one checkpoint.
    class WriteTurn {
      public:
        explicit WriteTurn(Database& db);
        ~WriteTurn();
        WriteTurn(const WriteTurn&) = delete;
        WriteTurn& operator=(const WriteTurn&) = delete;

      private:
        LogTurns& turns_;
    };

    // Runs one statement; false (and a log line) on an SQL error.
    bool exec(const QString& sql, const QVariantList& binds = {}, qint64* insertId = nullptr,
              int* changed = nullptr);
    // All rows of a query; none on an SQL error.
    std::optional<QList<Row>> select(const QString& sql, const QVariantList& binds = {});
    // The first column of the first row; none without a row or on an error.
    std::optional<QVariant> value(const QString& sql, const QVariantList& binds = {});

    bool begin();
    bool commit();
    void rollback();

  private:
    QSqlQuery* prepared(const QString& sql);
    bool createSchema(QString* error);

    QString connection_;
    QString file_;
    bool syncFull_ = false;
    QSqlDatabase db_;
    QHash<QString, QSqlQuery*> statements_;
    Checkpointer* checkpointer_ = nullptr;
    int logBoundFrames_ = 0;
    std::unique_ptr<LogTurns> turns_;
};

// Rolls back unless committed, so an early return changes nothing.
class Transaction {
  public:
    explicit Transaction(Database& db) : db_(db), open_(db.begin()) {}
    ~Transaction() {
        if (open_) db_.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool started() const { return open_; }
    bool commit() {
        if (!open_) return false;
        open_ = false;
        if (db_.commit()) return true;
        db_.rollback();
        return false;
    }

  private:
    Database& db_;
    bool open_;
};
