#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <QVariant>

#include <optional>

// The server's tables in one SQLite file in WAL mode. Every statement is
// prepared once and kept; values always travel as bound parameters.
class Checkpointer;

class Database {
  public:
    using Row = QVariantList;

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool open(const QString& file, bool syncFull, QString* error);
    void close();

    QString file() const { return file_; }
    // Sets another connection to the file up as this one: the same
    // durability, no checkpoints of its own, and a wait for the lock.
    bool configure(QSqlDatabase& connection, QString* error) const;
    // Tells the checkpointer that another connection wrote; any thread.
    void wrote();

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
