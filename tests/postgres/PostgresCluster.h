#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

// A throw-away PostgreSQL 15 on a private unix socket in a temporary folder,
// run as an unprivileged user (the "postgres" account when the tests run as
// root), holding the stand-in of the hosted schemas and our migration.
class PostgresCluster {
  public:
    // Started on first use and stopped when the test program ends.
    static PostgresCluster& shared();

    bool ready() const { return error_.isEmpty(); }
    // Why the cluster is not ready, with the server's log when it has one.
    QString error() const { return error_; }
    QString socketDir() const { return dir_ ? dir_->path() : QString(); }
    static QString database() { return QStringLiteral("zinvo"); }
    // Runs a file of SQL as the database owner; false with psql's output on failure.
    bool applyFile(const QString& path, QString* output);
    void stop();

  private:
    PostgresCluster() = default;
    void start();
    bool run(const QStringList& command, QString* output, bool asOwner);

    std::unique_ptr<QTemporaryDir> dir_;
    QString bin_;
    QString error_;
    bool running_ = false;
};

// The outcome of one statement.
struct SqlResult {
    bool ok = false;
    QString state;    // SQLSTATE of the error
    QString message;  // the error's text
    QList<QVariantList> rows;
    int affected = 0;
    QString responseStatus;  // what a procedure set for the REST layer's answer

    QStringList column(int index = 0) const;
};

// One database connection, as the REST layer holds it: logged in as
// "authenticator", switching per request to "authenticated" with the user's
// claims, or as the owner ("postgres") for set-up.
class PgSession {
  public:
    enum class Login { Authenticator, Owner };
    explicit PgSession(Login login = Login::Authenticator);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    bool isOpen() const { return open_; }
    // One request by `userId` in its own transaction, rolled back on error.
    SqlResult as(const QString& userId, const QString& sql, const QVariantList& binds = {});
    // A statement without any role switch.
    SqlResult exec(const QString& sql, const QVariantList& binds = {});
    // Opens a request's transaction and leaves it open (for interleavings).
    bool begin(const QString& userId);
    bool commit();
    void rollback();

  private:
    QString name_;
    bool open_ = false;
};

// A procedure's answer as the REST layer gives it: its HTTP status, the
// error's message and, on success, the returned value as JSON.
struct RpcReply {
    int status = 0;
    QString message;
    QJsonValue value;
};

// Calls public.<name>(arg => value, ...) as `userId`; `args` pairs names with text values.
RpcReply rpc(PgSession& session, const QString& userId, const QString& name,
             const QList<QPair<QString, QVariant>>& args = {});
// A new user of the auth stand-in.
QString newUser(PgSession& owner);
