/*
 * Runs a throwaway PostgreSQL server for the tests and sends it statements the way a REST layer
 * would. The first call to shared() creates the data folder, starts the server and loads the
 * schema; later calls reuse it, and a test environment stops it at the end. PgSession is one
 * connection, and as() wraps a statement in a transaction that carries the user's role and claims.
 * rpc() builds on as() and turns SQL errors into HTTP statuses. Steps that fail leave a message or
 * an error code for the tests to report instead of throwing.
 */
#include "PostgresCluster.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

// Stops the shared cluster once every test ran.
class StopAtEnd : public ::testing::Environment {
  public:
    void TearDown() override { PostgresCluster::shared().stop(); }
};
// Registered while static objects are set up, before the tests run. GoogleTest takes ownership of
// the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const kStopAtEnd =
    ::testing::AddGlobalTestEnvironment(new StopAtEnd);

// Names cannot be bound as values, so rpc() lets just lower-case letters, digits and underscores
// into its SQL text.
bool isIdentifier(const QString& name) {
    static const QRegularExpression identifier("^[a-z_][a-z0-9_]*$");
    return identifier.match(name).hasMatch();
}

}  // namespace

PostgresCluster& PostgresCluster::shared() {
    // The start is tried once per process. If it fails, the same object with its error is returned
    // to later callers, without another attempt.
    static PostgresCluster* cluster = [] {
        auto* c = new PostgresCluster;
        c->start();
        return c;
    }();
    return *cluster;
}

// Runs one tool to its end and returns true just for a normal exit with code 0. Error output is
// merged into `output`, so callers can put it in their message. `dir_` must be set, since the tool
// runs inside that folder.
bool PostgresCluster::run(const QStringList& command, QString* output, bool asOwner) {
    QStringList argv = command;
    // initdb and the server refuse to run as root: they run as the account
    // the package made for them.
    if (asOwner && ::geteuid() == 0) argv = QStringList{"runuser", "-u", "postgres", "--"} + argv;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGOPTIONS", "-c client_min_messages=warning");
    env.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(env);
    // The account the server runs as may not be able to enter the folder the tests were started
    // from; it owns this one.
    process.setWorkingDirectory(dir_->path());
    // start() takes the list by reference, so the program's name is already gone from it when the
    // arguments are read.
    process.start(argv.takeFirst(), argv);
    // This is false both after a minute without an end and when the program could not be started.
    const bool done = process.waitForFinished(60000);
    if (output) *output = QString::fromLocal8Bit(process.readAll());
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Goes step by step and returns at the first failure with the reason in `error_`. The order
// matters: the folder must belong to the server's account before initdb, and the database must
// exist before the schema files are loaded.
void PostgresCluster::start() {
    bin_ = qEnvironmentVariable("ZINVO_PG_BIN", "/usr/lib/postgresql/15/bin");
    for (const char* tool : {"initdb", "pg_ctl", "psql"}) {
        if (!QFileInfo(bin_ + "/" + tool).isExecutable()) {
            error_ =
                QStringLiteral(
                    "PostgreSQL 15 is not installed: no %1/%2 (scripts/install-deps installs it)")
                    .arg(bin_, tool);
            return;
        }
    }
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/zinvo-pg-XXXXXX");
    if (!dir_->isValid()) {
        error_ = "cannot create a temporary folder";
        return;
    }
    // The temporary folder is open to its owner alone, and root made it, so it is handed to the
    // account that initdb and the server will run as.
    if (::geteuid() == 0) {
        const passwd* owner = ::getpwnam("postgres");
        if (!owner || ::chown(QFile::encodeName(dir_->path()).constData(), owner->pw_uid,
                              owner->pw_gid) != 0) {
            error_ = "running as root, but there is no \"postgres\" account to run the server as";
            return;
        }
    }
    const QString data = dir_->path() + "/data";
    QString output;
    if (!run({bin_ + "/initdb", "-D", data, "-U", "postgres", "-A", "trust", "-N", "-E", "UTF8",
              "--locale=C.UTF-8"},
             &output, true)) {
        error_ = "initdb failed: " + output;
        return;
    }
    // No TCP at all; the socket lives in the private folder.
    const QString options = QStringLiteral(
                                "-c listen_addresses='' -k %1 -c fsync=off -c full_page_writes=off "
                                "-c wal_level=logical -c max_connections=40")
                                .arg(dir_->path());
    // pg_ctl waits up to 30 seconds for the server, less than the minute run() allows, so a slow
    // start ends with pg_ctl's own message.
    if (!run({bin_ + "/pg_ctl", "-D", data, "-w", "-t", "30", "-l", dir_->path() + "/server.log",
              "-o", options, "start"},
             &output, true)) {
        QFile log(dir_->path() + "/server.log");
        log.open(QIODevice::ReadOnly);
        error_ =
            "the server did not start: " + output + "\n" + QString::fromLocal8Bit(log.readAll());
        return;
    }
    // Set as soon as the server is up, so that stop() shuts it down even if a later step fails.
    running_ = true;
    if (!run({bin_ + "/psql", "-h", dir_->path(), "-U", "postgres", "-d", "postgres", "-v",
              "ON_ERROR_STOP=1", "-c", "create database " + database()},
             &output, false)) {
        error_ = "cannot create the database: " + output;
        return;
    }
    const QString source = TestEnv::sourceDir();
    // Twice: the migration must apply again over itself.
    for (const QString& file :
         {source + "/tests/postgres/hosted-standin.sql", source + "/backend/postgres/migration.sql",
          source + "/backend/postgres/migration.sql"}) {
        if (!applyFile(file, &output)) {
            error_ = file + " failed: " + output;
            return;
        }
    }
}

// Without ON_ERROR_STOP psql would go on after a failed statement and still exit with 0, hiding a
// broken migration.
bool PostgresCluster::applyFile(const QString& path, QString* output) {
    return run({bin_ + "/psql", "-h", dir_->path(), "-U", "postgres", "-d", database(), "-q", "-v",
                "ON_ERROR_STOP=1", "-f", path},
               output, false);
}

// The server must stop before the folder goes, as pg_ctl finds it through the data in there. The
// immediate mode skips the final checkpoint, which would be wasted on files about to be deleted. A
// second call finds nothing left to do.
void PostgresCluster::stop() {
    if (running_) {
        running_ = false;
        run({bin_ + "/pg_ctl", "-D", dir_->path() + "/data", "-m", "immediate", "-w", "stop"},
            nullptr, true);
    }
    // The cluster itself is never destroyed: its folder (tens of MB) goes here.
    dir_.reset();
}

// An SQL NULL and an index past the end of a row both come out as an empty string.
QStringList SqlResult::column(int index) const {
    QStringList values;
    for (const QVariantList& row : rows) values.append(row.value(index).toString());
    return values;
}

// Qt keeps connections in a registry by name, so each session takes a random one; a repeated name
// would replace the other session's connection.
PgSession::PgSession(Login login)
    : name_("pg-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name_);
    db.setHostName(PostgresCluster::shared().socketDir());
    db.setDatabaseName(PostgresCluster::database());
    db.setUserName(login == Login::Owner ? "postgres" : "authenticator");
    open_ = PostgresCluster::shared().ready() && db.open();
    // A stuck lock fails its test instead of hanging the run.
    if (open_) exec("SET client_min_messages = error; SET statement_timeout = 10000");
    if (!open_) ADD_FAILURE() << "cannot connect: " << db.lastError().text().toStdString();
}

PgSession::~PgSession() {
    // The false keeps Qt from opening the connection again just to close it. No handle is stored
    // in the class, because removeDatabase() expects that none is still in use.
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
}

// Runs one statement and copies all its rows, so the result outlives the query. After a failure
// the transaction is already rolled back, and the caller must begin a new one.
SqlResult PgSession::exec(const QString& sql, const QVariantList& binds) {
    SqlResult result;
    QSqlQuery query(QSqlDatabase::database(name_, false));
    query.setForwardOnly(true);
    // Without binds the text is sent as it is and may hold several statements, like the two SETs
    // in the constructor; a prepared statement holds one.
    bool ok = binds.isEmpty() ? query.exec(sql) : query.prepare(sql);
    if (ok && !binds.isEmpty()) {
        for (int i = 0; i < binds.size(); ++i) query.bindValue(i, binds.at(i));
        ok = query.exec();
    }
    if (!ok) {
        result.state = query.lastError().nativeErrorCode();
        result.message = query.lastError().databaseText();
        // A failed statement dooms its transaction; ending it now lets the
        // driver free the statement.
        QSqlQuery(QSqlDatabase::database(name_, false)).exec("ROLLBACK");
        return result;
    }
    result.ok = true;
    result.affected = query.numRowsAffected();
    while (query.next()) {
        QVariantList row;
        for (int c = 0; c < query.record().count(); ++c) row.append(query.value(c));
        result.rows.append(row);
    }
    return result;
}

// Opens a transaction as the signed-in role, with the user's id in the claims. Both SET LOCAL and
// the `true` of set_config() last just for this transaction, so the next request on the connection
// does not inherit the user. On failure the caller has to roll back.
bool PgSession::begin(const QString& userId) {
    const QByteArray claims = QJsonDocument(QJsonObject{{"sub", userId}, {"role", "authenticated"}})
                                  .toJson(QJsonDocument::Compact);
    return exec("BEGIN").ok && exec("SET LOCAL ROLE authenticated").ok &&
           exec("SELECT set_config('request.jwt.claims', ?, true)", {QString::fromUtf8(claims)}).ok;
}

bool PgSession::commit() {
    return exec("COMMIT").ok;
}

void PgSession::rollback() {
    exec("ROLLBACK");
}

SqlResult PgSession::as(const QString& userId, const QString& sql, const QVariantList& binds) {
    if (!begin(userId)) {
        rollback();
        // 08000 is the code for a connection exception, so a test that expects 42501 cannot take
        // this for a refusal.
        return SqlResult{false, "08000", "cannot open the request's transaction", {}, 0, {}};
    }
    SqlResult result = exec(sql, binds);
    if (!result.ok) {
        // exec() has rolled back already; a ROLLBACK outside a transaction just draws a warning.
        rollback();
        return result;
    }
    // Read before the commit, since a setting made for this transaction alone is lost with it. The
    // `true` makes an unset one NULL instead of an error, which ends up as an empty string.
    const SqlResult status = exec("SELECT current_setting('response.status', true)");
    result.responseStatus = status.rows.value(0).value(0).toString();
    // Deferred constraints are checked at commit, so a statement that went well can still fail
    // here.
    if (!commit()) {
        result.ok = false;
        result.message = "commit failed";
    }
    return result;
}

// Calls a procedure with named arguments: create_couple with p_name becomes SELECT
// to_json(r)::text FROM public.create_couple(p_name => ?) r. A status of 0 means that a name was
// rejected and nothing was sent.
RpcReply rpc(PgSession& session, const QString& userId, const QString& name,
             const QList<QPair<QString, QVariant>>& args) {
    QStringList named;
    QVariantList binds;
    for (const auto& [argument, value] : args) {
        if (!isIdentifier(argument)) return RpcReply{0, "bad argument name", {}};
        named.append(argument + " => ?");
        binds.append(value);
    }
    if (!isIdentifier(name)) return RpcReply{0, "bad procedure name", {}};
    const SqlResult result = session.as(
        userId,
        QStringLiteral("SELECT to_json(r)::text FROM public.%1(%2) r").arg(name, named.join(", ")),
        binds);
    RpcReply reply;
    // For example, PT409 becomes 409, 42501 becomes 403, and a failed check (23514) becomes 400.
    if (!result.ok) {
        // As the REST layer maps them: PTnnn names its status.
        if (result.state.startsWith("PT"))
            reply.status = result.state.mid(2).toInt();
        else if (result.state == "42501")
            reply.status = 403;
        else
            reply.status = 400;
        reply.message = result.message;
        return reply;
    }
    // The result may be a bare string or number, which a JSON document cannot hold at its top, so
    // it is parsed as the one element of an array. An SQL NULL, or no row at all, becomes a JSON
    // null.
    const QVariant text = result.rows.value(0).value(0);
    const QJsonValue value =
        text.isNull() ? QJsonValue(QJsonValue::Null)
                      : QJsonDocument::fromJson("[" + text.toString().toUtf8() + "]").array().at(0);
    // A procedure can also answer with an error status without raising an error. Its changes are
    // then committed, and the message is taken from the JSON it returned.
    reply.status = result.responseStatus.isEmpty() ? 200 : result.responseStatus.toInt();
    if (reply.status >= 300)
        reply.message = value.toObject().value("message").toString();
    else
        reply.value = value;
    return reply;
}

// Runs outside a transaction, so the new user is committed at once and other sessions can see it.
QString newUser(PgSession& owner) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const SqlResult made = owner.exec("INSERT INTO auth.users (id) VALUES (?::uuid)", {id});
    EXPECT_TRUE(made.ok) << made.message.toStdString();
    return id;
}
