// Load program for the PostgreSQL migration (run by hand, not a test). Starts
// a throw-away PostgreSQL 15 with the hosted stand-in and the migration,
// pairs N couples, then inserts events as the REST layer would (one
// transaction per insert, as the signed-in sender, through row-level
// security) at a steady rate while a second session polls for new rows, and
// measures, per event, the time from its planned send to its row being
// visible there. A second phase inserts back to back to find the ceiling.
//
//   build/bench/PostgresLoad [--pairs 200] [--rate 1000] [--seconds 10]
//                            [--writers 8] [--async-commit] [--source DIR]
//
// --async-commit: commits return before their log is flushed, as the local
// backend's default (SQLite WAL, synchronous=NORMAL) does.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

QTextStream out(stdout);
// Directory of the server's Unix socket, set once in main() before a connection is opened. Its
// path starts with a slash, so libpq takes the host name as a socket directory and not as a
// network host.
QString gSocket;

bool run(QStringList argv, bool asOwner, const QString& dir) {
    // initdb and pg_ctl refuse to run as root, so a root caller hands them to the postgres
    // account; for other callers the command runs unchanged.
    if (asOwner && ::geteuid() == 0) argv = QStringList{"runuser", "-u", "postgres", "--"} + argv;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGOPTIONS", "-c client_min_messages=warning");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    // start() takes the argument list by reference, so it sees argv with the program name already
    // removed.
    p.start(argv.takeFirst(), argv);
    // A program that cannot start, runs past two minutes or exits non-zero counts as failed, and
    // only then is its merged output shown.
    const bool ok = p.waitForFinished(120000) && p.exitCode() == 0;
    if (!ok) out << p.readAll() << "\n";
    return ok;
}

// A connection of its own, for the calling thread.
QSqlDatabase openConnection(const QString& user) {
    // The driver's set-up is not safe to run on several threads at once.
    static std::mutex opening;
    std::lock_guard guard(opening);
    // addDatabase() replaces a connection registered under the same name, so each call needs a
    // name of its own.
    const QString name = QUuid::createUuid().toString();
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
    db.setHostName(gSocket);
    db.setDatabaseName("zinvo");
    db.setUserName(user);
    if (!db.open()) out << "cannot connect: " << db.lastError().text() << "\n";
    return db;
}

// users[0] creates the couple and users[1] joins it; couple holds the id the join returned.
struct Pair {
    QString couple;
    QString users[2];
};

// Opens a transaction and signs it in. The role and the claims are both local to that transaction,
// so the caller must end it with COMMIT, after which the connection is the plain login user again
// and can act for someone else.
QString claims(const QString& user) {
    return QStringLiteral(
               "BEGIN; SET LOCAL ROLE authenticated; "
               "SELECT set_config('request.jwt.claims', '{\"sub\":\"%1\"}', true)")
        .arg(user);
}

// One signed-in request in its own transaction; the statement's first value.
QVariant request(QSqlDatabase& db, const QString& user, const QString& sql,
                 const QVariantList& binds) {
    QSqlQuery begin(db);
    begin.exec(claims(user));  // the id is our own uuid, never outside input
    QSqlQuery q(db);
    q.prepare(sql);
    for (int i = 0; i < binds.size(); ++i) q.bindValue(i, binds.at(i));
    QVariant value;
    if (q.exec() && q.next())
        value = q.value(0);
    else
        out << "request failed: " << q.lastError().text() << "\n";
    q.finish();
    // Ends the transaction on both paths. After a failed statement PostgreSQL turns this COMMIT
    // into a rollback, and the caller gets an invalid QVariant.
    QSqlQuery(db).exec("COMMIT");
    return value;
}

// Takes its own copy to sort, so the caller's order stays as it was; no values give 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // With 250 values, p = 0.99 gives 247.5, cut to index 247; p = 1.0 gives 250, which is past
    // the end and is held to 249, the largest value.
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int pairs = 200, rate = 1000, seconds = 10, writers = 8;
    bool asyncCommit = false;
    // Two levels up from the binary, which is the source tree when it runs from build/bench.
    QString source = QDir(QCoreApplication::applicationDirPath() + "/../..").canonicalPath();
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--pairs")
            pairs = args[++i].toInt();
        else if (args[i] == "--rate")
            rate = args[++i].toInt();
        else if (args[i] == "--seconds")
            seconds = args[++i].toInt();
        else if (args[i] == "--writers")
            writers = args[++i].toInt();
        else if (args[i] == "--async-commit")
            asyncCommit = true;
        else if (args[i] == "--source")
            source = args[++i];
    }
    const QString bin = qEnvironmentVariable("ZINVO_PG_BIN", "/usr/lib/postgresql/15/bin");
    QTemporaryDir dir(QDir::tempPath() + "/zinvo-pgload-XXXXXX");
    // As root, the server runs under the postgres account, which could not enter a temporary
    // directory that only root may open.
    if (::geteuid() == 0) {
        const passwd* pw = ::getpwnam("postgres");
        if (!pw || ::chown(QFile::encodeName(dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
            return 1;
    }
    gSocket = dir.path();
    const QString data = dir.path() + "/data";
    if (!run({bin + "/initdb", "-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8",
              "--locale=C.UTF-8"},
             true, dir.path()))
        return 1;
    // No TCP port is opened; the socket lies in the temporary directory, so runs cannot collide on
    // a port. Every writer holds a connection, so --writers has to stay below max_connections.
    const QString options =
        QStringLiteral(
            "-c listen_addresses='' -k %1 -c wal_level=logical -c max_connections=200 "
            "-c shared_buffers=256MB -c synchronous_commit=%2")
            .arg(dir.path(), asyncCommit ? "off" : "on");
    // -w returns once the server accepts connections, which the psql calls right after it depend
    // on.
    if (!run({bin + "/pg_ctl", "-D", data, "-w", "-l", dir.path() + "/log", "-o", options, "start"},
             true, dir.path()))
        return 1;
    // Without ON_ERROR_STOP psql would carry on after a failed statement in a file and exit with
    // 0, and run() would report success.
    const QStringList psql{bin + "/psql", "-h", dir.path(),        "-U",
                           "postgres",    "-v", "ON_ERROR_STOP=1", "-q"};
    bool ok =
        run(psql + QStringList{"-d", "postgres", "-c", "create database zinvo"}, false, dir.path());
    for (const QString& file : {source + "/tests/postgres/hosted-standin.sql",
                                source + "/backend/postgres/migration.sql"}) {
        ok = ok && run(psql + QStringList{"-d", "zinvo", "-f", file}, false, dir.path());
    }
    // pg_ctl leaves the server running on its own, so it has to be stopped before the temporary
    // directory with its data is removed. The fast mode does not wait for clients to disconnect.
    auto stop = [&] {
        run({bin + "/pg_ctl", "-D", data, "-m", "fast", "-w", "stop"}, true, dir.path());
    };
    if (!ok) {
        stop();
        return 1;
    }

    std::vector<Pair> couples(pairs);
    {
        // The superuser adds the users directly; the couples are made through signed-in requests,
        // as a client would.
        QSqlDatabase owner = openConnection("postgres");
        QSqlDatabase db = openConnection("authenticator");
        for (Pair& p : couples) {
            for (QString& user : p.users) {
                user = QUuid::createUuid().toString(QUuid::WithoutBraces);
                QSqlQuery(owner).exec("INSERT INTO auth.users (id) VALUES ('" + user + "')");
            }
            const QString code =
                request(db, p.users[0], "SELECT public.create_couple(?)", {"A"}).toString();
            // The second user joins with the code the first one received. The #>> '{}' turns the
            // JSON result into bare text, without quotes.
            p.couple = request(db, p.users[1], "SELECT public.join_couple(?, 'B') #>> '{}'", {code})
                           .toString();
        }
    }
    out << "PostgreSQL 15, " << pairs << " pairs, " << writers << " writers, synchronous_commit "
        << (asyncCommit ? "off" : "on") << "\n";
    out.flush();

    // Phase 1: a steady rate, with a second session watching for new rows.
    std::mutex lock;
    // Events inserted but not yet seen by the watcher, with their planned send times. The lock
    // guards it, and its key order makes begin() the oldest awaited id.
    std::map<qint64, Clock::time_point> planned;
    std::vector<double> latencies;
    std::atomic<bool> writing = true;
    std::atomic<qint64> written = 0;
    std::thread watcher([&] {
        QSqlDatabase db = openConnection("postgres");
        QSqlQuery q(db);
        // Ids of different pairs may commit out of order: look again from the
        // oldest one still awaited.
        q.prepare("SELECT id FROM public.events WHERE id >= ? ORDER BY id");
        qint64 next = 1;
        for (;;) {
            {
                std::lock_guard guard(lock);
                // A writer may register a lower id than those already seen: with next at 9, a late
                // 7 moves the search back to 7.
                if (!planned.empty()) next = std::min(next, planned.begin()->first);
            }
            q.bindValue(0, next);
            q.exec();
            // Taken before the lock, so waiting for a writer does not add to the measured delay.
            const Clock::time_point now = Clock::now();
            std::lock_guard guard(lock);
            // With no rows, last + 1 gives next again, so the search stays where it was.
            qint64 last = next - 1;
            while (q.next()) {
                last = q.value(0).toLongLong();
                if (auto it = planned.find(last); it != planned.end()) {
                    latencies.push_back(
                        std::chrono::duration<double, std::milli>(now - it->second).count());
                    planned.erase(it);
                }
            }
            q.finish();
            // If 7 and 8 are awaited and 8 shows up first, next stays 7. Row 8 is then read again
            // but is no longer in planned, so it is counted once.
            next = planned.empty() ? last + 1 : planned.begin()->first;
            // writing turns false only after the writers have joined, so an empty map then means
            // that nothing more will come.
            if (!writing && planned.empty()) break;
        }
    });
    // The head start lets the threads connect before the first planned send.
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(200);
    const double perWriter = double(rate) / writers;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            QSqlDatabase db = openConnection("authenticator");
            for (qint64 i = 0;; ++i) {
                // The writers' sends interleave evenly. At 1000/s with 8 writers each sends every
                // 8 ms, and writer 3 starts 3 ms in, so its i = 2 is due at 19 ms.
                const Clock::time_point at =
                    start + std::chrono::microseconds(
                                qint64((double(i) + double(w) / writers) * 1e6 / perWriter));
                if (at >= start + std::chrono::seconds(seconds)) break;
                // Returns at once when the time has passed, so a late writer works off its
                // backlog. The delay still counts, because it is measured from the planned time.
                std::this_thread::sleep_until(at);
                // i * writers + w numbers the sends across all writers, so they go round the
                // couples in turn.
                const Pair& p = couples[(i * writers + w) % couples.size()];
                const QString sender = p.users[i % 2];
                QSqlQuery(db).exec(claims(sender));
                QSqlQuery q(db);
                q.prepare(
                    "INSERT INTO public.events (couple_id, sender, kind, payload) "
                    "VALUES (?, ?, 'note', '{\"text\":\"hi\"}') RETURNING id");
                q.bindValue(0, p.couple);
                q.bindValue(1, sender);
                if (!q.exec() || !q.next()) continue;
                const qint64 id = q.value(0).toLongLong();
                q.finish();
                {
                    // Registered before the COMMIT: afterwards the watcher could see the row
                    // first, find no planned time and pass over it.
                    std::lock_guard guard(lock);
                    planned[id] = at;
                }
                QSqlQuery(db).exec("COMMIT");
                ++written;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // Runs until the last writer is done, so a server that cannot keep up shows as a rate below
    // the one asked for.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    writing = false;
    watcher.join();
    out << QString::asprintf(
        "steady: %lld inserts in %.2f s = %.0f inserts/s; planned send to visible in a "
        "second session: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
        qint64(written), elapsed, double(written) / elapsed, percentile(latencies, 0.5),
        percentile(latencies, 0.99), percentile(latencies, 1.0));
    out.flush();

    // Phase 2: back to back on every writer.
    threads.clear();
    std::atomic<qint64> flat = 0;
    // Half the steady phase, but at least two seconds: 10 gives 5, and 3 gives 2.
    const Clock::time_point end = Clock::now() + std::chrono::seconds(std::max(2, seconds / 2));
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            QSqlDatabase db = openConnection("authenticator");
            for (qint64 i = 0; Clock::now() < end; ++i) {
                const Pair& p = couples[(i * writers + w) % couples.size()];
                // There is no schedule here: each writer sends its next request as soon as the
                // last one has committed.
                request(db, p.users[i % 2],
                        "INSERT INTO public.events (couple_id, sender, kind) VALUES (?, "
                        "auth.uid(), 'note') "
                        "RETURNING id",
                        {p.couple});
                ++flat;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    out << QString::asprintf("flat out: %.0f inserts/s\n", double(flat) / std::max(2, seconds / 2));
    out.flush();
    stop();
    return 0;
}
