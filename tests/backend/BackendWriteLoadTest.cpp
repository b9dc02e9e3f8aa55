#include "Database.h"
#include "EventWriter.h"

#include "support/LocalBackend.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

struct OpenDatabase {
    QTemporaryDir dir;
    QString file = dir.filePath("backend.sqlite");
    Database db;

    // Restarts the log beyond `restartFrames` 4 KiB frames.
    explicit OpenDatabase(int restartFrames = Database::kLogRestartFrames) {
        QString error;
        EXPECT_TRUE(db.open(file, false, &error, restartFrames)) << error.toStdString();
    }
    // Events go in only while their sender is a member of the pair.
    void member(const QString& couple, const QString& user) {
        EXPECT_TRUE(db.exec(
            "INSERT OR IGNORE INTO members (user_id, couple_id, joined_at) VALUES (?, ?, 't')",
            {user, couple}));
    }
};

QString senderOf(const QString& couple) {
    return "sender-" + couple;
}

EventWriter::Row row(const QString& couple, const QString& text) {
    return {couple,     senderOf(couple),      "note", "{\"text\":\"" + text + "\"}",
            QVariant(), "2026-01-01T00:00:00Z"};
}

// A second connection to the database file, as other parts of a server hold.
// Queries on it must end before it does.
class OtherConnection {
  public:
    explicit OtherConnection(const QString& file) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
        db.setDatabaseName(file);
        open_ = db.open();
    }
    ~OtherConnection() { QSqlDatabase::removeDatabase(name_); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    bool isOpen() const { return open_; }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

  private:
    const QString name_ = QUuid::createUuid().toString();
    bool open_ = false;
};

// Whether another connection sees the events row: only a committed row is seen.
bool committed(const QString& file, qint64 id) {
    OtherConnection other(file);
    if (!other.isOpen()) return false;
    QSqlQuery q(other.db());
    q.prepare("SELECT 1 FROM events WHERE id = ?");
    q.addBindValue(id);
    return q.exec() && q.next();
}

}  // namespace

// The salts in a write-ahead log's header change each time the log starts over.
QByteArray logSalts(const QString& log) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(24).mid(16);
}

// The log's largest size and how often it started over, seen from outside.
struct LogWatch {
    explicit LogWatch(QString log) : log(std::move(log)) {}
    void sample() {
        largest = std::max(largest, QFileInfo(log).size());
        const QByteArray now = logSalts(log);
        if (!salts.isEmpty() && now != salts) ++restarts;
        salts = now;
    }
    QString log;
    qint64 largest = 0;
    int restarts = 0;
    QByteArray salts;
};

// Passive checkpoints alone never catch up with steady writes: the log then
// never starts over and grows with every commit until shutdown.
TEST(BackendLog, StaysSmallUnderSteadyWrites) {
    OpenDatabase open(1024);
    LogWatch log(open.file + "-wal");
    // A commit every millisecond for four seconds, each adding a few pages
    // to the log (some 50 MB in all), with no pause long enough for a
    // passive checkpoint to finish between two of them.
    constexpr int kCommits = 4000;
    constexpr qint64 kEveryNs = 1'000'000;
    QElapsedTimer pace;
    pace.start();
    for (int i = 1; i <= kCommits; ++i) {
        while (pace.nsecsElapsed() < i * kEveryNs) QThread::usleep(100);
        Transaction tx(open.db);
        ASSERT_TRUE(
            open.db.exec("INSERT INTO events (couple_id, sender, kind, payload, "
                         "created_at) VALUES ('c', 's', 'note', '{}', 't')"));
        ASSERT_TRUE(tx.commit());
        if (i % 10 == 0) log.sample();
    }
    EXPECT_GE(log.restarts, 2);
    // Loose: a disk shared with other work slows the copying down.
    EXPECT_LT(log.largest, 24 * 1024 * 1024);
    EXPECT_EQ(open.db.value("SELECT count(*) FROM events")->toInt(), kCommits);
}

// A writer that commits back to back never leaves the moment the log needs
// to start over: the checkpointer takes its turn between two groups.
TEST(BackendLog, StartsOverBetweenTheWritersGroups) {
    OpenDatabase open(1024);
    LogWatch log(open.file + "-wal");
    const QStringList couples{"a", "b", "c", "d"};
    for (const QString& couple : couples) open.member(couple, senderOf(couple));
    int answered = 0, stored = 0;
    {
        EventWriter writer(open.db, {}, {.commitGapMs = 0});
        QElapsedTimer run;
        run.start();
        for (int i = 0; run.elapsed() < 3000; ++i) {
            // Kept busy, not buried: what is added is soon answered.
            if (i - answered > 256) waitUntil([&] { return i - answered <= 64; }, 5000);
            writer.add(row(couples[i % 4], QString::number(i)), [&](const EventWriter::Written& w) {
                ++answered;
                stored += w.record ? 1 : 0;
            });
            // Handed over in small groups, as a busy server does.
            if (i % 4 == 3) writer.flush();
            if (i % 64 == 63) {
                waitUntil([] { return false; }, 0);
                log.sample();
            }
        }
    }
    EXPECT_GE(log.restarts, 2);
    EXPECT_LT(log.largest, 24 * 1024 * 1024);
    EXPECT_EQ(stored, answered);
    EXPECT_EQ(open.db.value("SELECT count(*) FROM events")->toInt(), stored);
}

// A reader that stays (a backup, a slow query) keeps the log from starting
// over; the checkpointer's attempts must not hold writers back while it stays,
// and the log starts over once it has gone.
TEST(BackendLog, AReaderThatStaysHoldsNoWriterBack) {
    OpenDatabase open(256);
    LogWatch log(open.file + "-wal");
    {
        OtherConnection reader(open.file);
        ASSERT_TRUE(reader.isOpen());
        QSqlQuery read(reader.db());
        ASSERT_TRUE(read.exec("BEGIN"));
        ASSERT_TRUE(read.exec("SELECT count(*) FROM events") && read.next());  // holds its snapshot
        auto commitFor = [&](int ms) {
            qint64 longest = 0;
            QElapsedTimer run;
            run.start();
            while (run.elapsed() < ms) {
                QElapsedTimer one;
                one.start();
                Transaction tx(open.db);
                // A page of log or so per commit.
                EXPECT_TRUE(open.db.exec(
                    "INSERT INTO events (couple_id, sender, kind, payload, created_at) VALUES "
                    "('c', 's', 'note', ?, 't')",
                    {QString(4000, 'x')}));
                EXPECT_TRUE(tx.commit());
                longest = std::max(longest, one.elapsed());
                log.sample();
                QThread::usleep(500);
            }
            return longest;
        };
        const qint64 held = commitFor(3000);
        const int restartsWhileRead = log.restarts;
        read.finish();
        ASSERT_TRUE(read.exec("COMMIT"));
        EXPECT_EQ(restartsWhileRead, 0);
        // Loose: a disk shared with other work slows commits down.
        EXPECT_LT(held, 300) << "a commit waited " << held << " ms for the checkpointer";
        commitFor(1500);
        EXPECT_GE(log.restarts, 1);
    }
}

// A group is committed once, then each row is published and answered in id
// order; a row is answered only once another connection can read it. A row
// the database refuses, or whose sender is not in the pair, fails alone.
TEST(BackendEventWriter, AnswersEachRowAfterItsCommitInIdOrder) {
    OpenDatabase open;
    for (const QString couple : {"a", "b", "broken", "c"}) open.member(couple, senderOf(couple));
    QList<qint64> published, answered;
    QList<bool> visible;
    int failed = 0, refused = 0;
    EventWriter writer(
        open.db, [&](const QString& couple, const QByteArray& text, const QString& createdAt) {
            const QJsonObject record = QJsonDocument::fromJson(text).object();
            EXPECT_EQ(record.value("couple_id").toString(), couple);
            EXPECT_EQ(record.value("created_at").toString(), createdAt);
            published.append(record.value("id").toInteger());
        });
    // A row the database refuses, as a full disk or a broken file would.
    ASSERT_TRUE(
        open.db.exec("CREATE TRIGGER refuse BEFORE INSERT ON events "
                     "WHEN NEW.couple_id = 'broken' BEGIN SELECT RAISE(ABORT, 'no'); END"));
    EventWriter::Row stranger = row("a", "stranger");
    stranger.sender = senderOf("c");
    QList<EventWriter::Row> rows{row("a", "0"), row("b", "1"), row("broken", "2"),
                                 stranger,      row("a", "4"), row("c", "5")};
    for (int i = 0; i < rows.size(); ++i) {
        writer.add(rows[i], [&, i](const EventWriter::Written& written) {
            if (written.refused) return void(++refused);
            if (!written.record) return void(++failed);
            const QJsonObject r = QJsonDocument::fromJson(*written.record).object();
            EXPECT_EQ(r.value("payload").toObject().value("text").toString(), QString::number(i));
            // Pushed before it is answered.
            EXPECT_EQ(published.last(), r.value("id").toInteger());
            answered.append(r.value("id").toInteger());
            visible.append(committed(open.file, r.value("id").toInteger()));
        });
    }
    // Nothing is stored or answered before the event loop comes round.
    EXPECT_TRUE(answered.isEmpty());
    EXPECT_EQ(open.db.value("SELECT count(*) FROM events")->toInt(), 0);
    ASSERT_TRUE(waitUntil([&] { return answered.size() + failed + refused == rows.size(); }, 5000));

    EXPECT_EQ(failed, 1);   // the broken row fails alone
    EXPECT_EQ(refused, 1);  // and so does the stranger's
    ASSERT_EQ(answered.size(), 4);
    EXPECT_EQ(published, answered);
    EXPECT_TRUE(std::is_sorted(answered.begin(), answered.end()));
    EXPECT_EQ(visible, QList<bool>(4, true));
    EXPECT_EQ(open.db.value("SELECT count(*) FROM events")->toInt(), 4);
}

// Rows added while the writer commits earlier ones join its next group:
// every row is answered exactly once, and ids follow the order they were
// added in, also for the rows still waiting when the writer goes.
TEST(BackendEventWriter, EveryRowIsAnsweredOnceInTheOrderItCame) {
    OpenDatabase open;
    const QStringList couples{"a", "b", "c"};
    for (const QString& couple : couples) open.member(couple, senderOf(couple));
    constexpr int kRows = 3000;
    QList<int> answers(kRows, 0);
    QList<qint64> ids(kRows, 0), published;
    {
        EventWriter writer(open.db, [&](const QString&, const QByteArray& text, const QString&) {
            published.append(QJsonDocument::fromJson(text).object().value("id").toInteger());
        });
        for (int i = 0; i < kRows; ++i) {
            writer.add(row(couples[i % 3], QString::number(i)), [&, i](const EventWriter::Written&
                                                                           written) {
                ++answers[i];
                if (written.record) {
                    ids[i] =
                        QJsonDocument::fromJson(*written.record).object().value("id").toInteger();
                }
            });
            // Handed over in groups of varied size, some answered meanwhile.
            if (i % 97 == 0) writer.flush();
            if (i % 500 == 0) waitUntil([] { return false; }, 2);
        }
    }
    EXPECT_EQ(answers, QList<int>(kRows, 1));
    EXPECT_EQ(ids.count(0), 0);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(published, ids);
    EXPECT_EQ(open.db.value("SELECT count(*) FROM events")->toInt(), kRows);
}

// Inserts are refused rather than queued while the server is behind: a
// group took too long to collect, or the writer waits too long to commit.
TEST(BackendEventWriter, RefusesInsteadOfQueueingWhileBehind) {
    OpenDatabase open;
    open.member("a", senderOf("a"));
    int answered = 0;
    const auto count = [&](const EventWriter::Written& w) { answered += w.record ? 1 : 0; };

    EventWriter slow(open.db, {}, {.maxGroup = 512, .maxWaitMs = 0});
    EXPECT_TRUE(slow.admits());  // an empty group always takes the next row
    slow.add(row("a", "1"), count);
    // Busy, not asleep: only the server's own work counts.
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 5) {
    }
    EXPECT_FALSE(slow.admits());
    slow.flush();
    EXPECT_TRUE(slow.admits());  // handed over: the next group starts
    EXPECT_TRUE(waitUntil([&] { return answered == 1; }, 5000));

    // A full group is handed over at once rather than held.
    EventWriter small(open.db, {}, {.maxGroup = 3, .maxWaitMs = 1000});
    for (int i = 0; i < 3; ++i) small.add(row("a", QString::number(i)), count);
    EXPECT_TRUE(small.admits());
    EXPECT_TRUE(waitUntil([&] { return answered == 4; }, 5000));

    // A writer whose commit waits too long, here for another connection's
    // transaction, has inserts refused until it is done, from any thread.
    {
        OtherConnection other(open.file);
        ASSERT_TRUE(other.isOpen());
        QSqlQuery lock(other.db());
        ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE"));
        EventWriter stuck(open.db, {}, {.maxLagMs = 50});
        stuck.add(row("a", "stuck"), count);
        stuck.flush();
        EXPECT_FALSE(stuck.lagging());
        waitUntil([] { return false; }, 150);
        EXPECT_TRUE(stuck.lagging());
        EXPECT_FALSE(stuck.admits());
        bool seenElsewhere = false;
        std::unique_ptr<QThread> elsewhere(
            QThread::create([&] { seenElsewhere = stuck.lagging(); }));
        elsewhere->start();
        elsewhere->wait();
        EXPECT_TRUE(seenElsewhere);
        ASSERT_TRUE(lock.exec("COMMIT"));
        EXPECT_TRUE(waitUntil([&] { return answered == 5; }, 5000));
        EXPECT_FALSE(stuck.lagging());
        EXPECT_TRUE(stuck.admits());
    }

    const HttpReply refusal = EventWriter::busy();
    EXPECT_EQ(refusal.status, 503);
    EXPECT_TRUE(refusal.headers.contains(qMakePair(QByteArray("Retry-After"), QByteArray("1"))));
}

// The row pushed and answered is written by hand: whatever text a client
// sent comes back as the same JSON values.
TEST(BackendEventWriter, TheWrittenRowReadsBackAsTheStoredValues) {
    OpenDatabase open;
    const QString hostile = QString::fromUtf8("q\"b\\s/\n\t\x01\x1f ü 😀") + QChar(0x2028);
    struct Case {
        const char* name;
        EventWriter::Row row;
        QJsonValue payload, photo;
    };
    const QList<Case> cases{
        {"odd characters everywhere",
         {hostile, hostile, hostile, "{\"t\":1}", QVariant(hostile), hostile},
         QJsonObject{{"t", 1}},
         hostile},
        {"an empty payload and no photo",
         {"c", "s", "k", "{}", QVariant(), "2026-01-01T00:00:00Z"},
         QJsonObject{},
         QJsonValue::Null},
        {"a bare payload",
         {"c", "s", "k", "[1,\"x\"]", QVariant(), "t"},
         QJsonArray{1, "x"},
         QJsonValue::Null},
    };
    QList<QJsonObject> published;
    EventWriter writer(open.db, [&](const QString&, const QByteArray& text, const QString&) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << text.constData();
        published.append(doc.object());
    });
    for (const Case& c : cases) {
        open.member(c.row.coupleId, c.row.sender);
        writer.add(c.row, {});
    }
    ASSERT_TRUE(waitUntil([&] { return published.size() == cases.size(); }, 5000));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases.at(i);
        const QJsonObject& r = published.at(i);
        EXPECT_EQ(r.value("couple_id").toString(), c.row.coupleId) << c.name;
        EXPECT_EQ(r.value("sender").toString(), c.row.sender) << c.name;
        EXPECT_EQ(r.value("kind").toString(), c.row.kind) << c.name;
        EXPECT_EQ(r.value("created_at").toString(), c.row.createdAt) << c.name;
        EXPECT_EQ(r.value("payload"), c.payload) << c.name;
        EXPECT_EQ(r.value("photo_path"), c.photo) << c.name;
        EXPECT_GT(r.value("id").toInteger(), 0) << c.name;
        EXPECT_EQ(r.size(), 7) << c.name;
    }
}
