/*
 * Serves uploads, downloads, listings and deletions of stored files, each described by a row in
 * the objects table. open() must come first, because it sets the folders the rest build paths
 * from. handle() picks the operation, which checks bucket, name and caller before it touches rows
 * or files. The row decides whether an object exists; the file only holds its bytes. Writes go
 * through a staged file and a row change, then the commit, then a rename; deletions commit the
 * rows first and remove the files after.
 */
#include "ObjectStore.h"

#include "Clock.h"
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <utility>

#include <unistd.h>

namespace {

// Each bucket is also a folder under the root, made by open(); requests that name another bucket
// get a 404.
const QStringList kBuckets{"surprises", "characters"};

HttpReply notFound() {
    return HttpReply::error(404, "Object not found", "not_found");
}
HttpReply denied() {
    return HttpReply::error(403, "You may not touch this object", "unauthorized");
}
HttpReply badName() {
    return HttpReply::error(400, "Invalid object name", "InvalidKey");
}

// One half of a content type. Empty text fails, so "image/" and "/png" are refused, and so does
// '/', which leaves room for just one slash in the whole type.
bool tokenText(QByteArrayView text) {
    static const QByteArrayView kMarks("!#$%&'*+-.^_`|~");
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               kMarks.contains(c);
    });
}

// Names under `folder`, as a range: in byte order they are exactly those
// from "folder/" up to "folder0" ('0' follows '/').
QVariantList under(const QString& bucket, const QString& folder) {
    // In the order of the three placeholders: bucket, lower bound (included), upper bound
    // (excluded). For "ab" the range takes in "ab/x" but neither "ab" itself nor "abc/x", which
    // sorts after "ab0".
    return {bucket, folder + '/', folder + '0'};
}

}  // namespace

// The source must end up with an empty temp_, or its destructor would delete the file the new
// object now owns.
ObjectStore::Staged::Staged(Staged&& other) noexcept
    : temp_(std::exchange(other.temp_, QString())), target_(std::move(other.target_)) {}

ObjectStore::Staged::~Staged() {
    if (!temp_.isEmpty()) QFile::remove(temp_);
}

bool ObjectStore::Staged::publish() {
    const QFileInfo target(target_);
    if (!QDir().mkpath(target.path())) return false;
    // A folder emptied by deletions may stand where the file goes.
    if (target.isDir()) QDir().rmdir(target_);
    // rename() replaces the old file in one step, which QFile::rename won't.
    if (std::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(target_).constData()) !=
        0) {
        return false;
    }
    // The temporary name is gone after the rename; an empty temp_ tells the destructor that
    // nothing is left to delete.
    temp_.clear();
    return true;
}

ObjectStore::ObjectStore(Database& db, const Clock& clock, qint64 quotaBytes)
    : db_(db), clock_(clock), quotaBytes_(quotaBytes) {}

bool ObjectStore::open(const QString& root, QString* error) {
    root_ = root;
    staging_ = QDir(root_).filePath(".staging");
    // What is still staged was never published: its request failed or the
    // server was killed before the commit.
    QDir(staging_).removeRecursively();
    // The staging folder was just deleted with its contents, so it is made again here along with
    // the buckets.
    for (const QString& folder : kBuckets + QStringList{".staging"}) {
        if (!QDir().mkpath(QDir(root_).filePath(folder))) {
            *error = QStringLiteral("cannot create %1").arg(QDir(root_).filePath(folder));
            return false;
        }
    }
    sweepOrphans();
    return true;
}

QByteArray ObjectStore::safeContentType(const QByteArray& given) {
    // Written back into a download's reply head, so anything but a bare
    // "type/subtype" (parameters dropped) could smuggle in a header.
    const qsizetype semicolon = given.indexOf(';');
    // "text/plain; charset=utf-8" becomes "text/plain"; the trim also drops blanks around the
    // type.
    const QByteArray type = (semicolon < 0 ? given : given.first(semicolon)).trimmed();
    const qsizetype slash = type.indexOf('/');
    if (type.size() > 100 || slash < 0 || !tokenText(type.left(slash)) ||
        !tokenText(type.mid(slash + 1))) {
        return "application/octet-stream";
    }
    return type;
}

bool ObjectStore::validName(const QString& name) {
    // The whole name is measured in UTF-16 units, each segment below in UTF-8 bytes.
    if (name.isEmpty() || name.size() > 1024) return false;
    for (const QString& segment : name.split('/')) {
        // split() keeps empty pieces, so a leading, trailing or doubled slash is refused here. "."
        // and ".." would let a name point outside its bucket's folder once it is joined into a
        // path.
        if (segment.isEmpty() || segment == "." || segment == "..") return false;
        // The file system's limit for one name.
        if (segment.toUtf8().size() > 255) return false;
        for (QChar c : segment) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == '\\') return false;
        }
    }
    return true;
}

QString ObjectStore::filePath(const QString& bucket, const QString& name) const {
    // Joins without checking: names out of a request must have passed validName() before. An empty
    // name gives the bucket's own folder, which sweepOrphans() uses.
    return root_ + '/' + bucket + '/' + name;
}

// The first segment names the owner: "c1/a.png" belongs to "c1". A name without a slash has no
// owner and is refused. In "surprises" the owner is a pair, in "characters" a user, hence the
// different comparisons.
bool ObjectStore::mayRead(const Caller& caller, const QString& bucket, const QString& name) const {
    const QString owner = name.section('/', 0, 0);
    if (!name.contains('/') || owner.isEmpty()) return false;
    if (bucket == "surprises") return caller.inPair() && owner == caller.coupleId;
    if (bucket == "characters") {
        return owner == caller.userId || (caller.hasPartner() && owner == caller.partnerId);
    }
    return false;
}

// Writing follows from reading, so either member of a pair may replace or delete what the other
// one stored.
bool ObjectStore::mayWrite(const Caller& caller, const QString& bucket, const QString& name) const {
    // Character sheets are drawn by the server; users never write them.
    return bucket == "surprises" && mayRead(caller, bucket, name);
}

HttpReply ObjectStore::handle(const HttpRequest& request, const Caller& caller,
                              const QString& rest) {
    // The two fixed words are tried before the bucket, or they would be taken for bucket names
    // themselves.
    if (rest.startsWith("list/")) {
        if (request.method != "POST") return HttpReply::error(405, "Listing uses POST");
        return list(request, caller, rest.mid(5));
    }
    if (rest.startsWith("authenticated/")) {
        if (request.method != "GET") return HttpReply::error(405, "Downloads use GET");
        // 14 is the length of "authenticated/". From "authenticated/surprises/c1/a.png" this
        // leaves bucket "surprises" and name "c1/a.png".
        const QString path = rest.mid(14);
        return download(caller, path.section('/', 0, 0), path.section('/', 1));
    }
    const QString bucket = rest.section('/', 0, 0);
    const QString name = rest.section('/', 1);
    if (!kBuckets.contains(bucket)) return HttpReply::error(404, "Bucket not found", "not_found");
    // Deletion works on the bare bucket, with the names in the body. A DELETE with a name in its
    // path falls through to the 405.
    if (request.method == "DELETE" && name.isEmpty()) return remove(request, caller, bucket);
    if (request.method == "POST") return upload(request, caller, bucket, name);
    // The official client downloads private objects on the bare path too.
    if (request.method == "GET") return download(caller, bucket, name);
    return HttpReply::error(405, QStringLiteral("%1 is not supported here").arg(request.method));
}

HttpReply ObjectStore::upload(const HttpRequest& request, const Caller& caller,
                              const QString& bucket, const QString& name) {
    if (!validName(name)) return badName();
    if (!mayWrite(caller, bucket, name)) return denied();
    // A missing header reads as empty, so replacing an object has to be asked for.
    const bool upsert = request.header("x-upsert").toLower() == "true";
    // Looked up only after the access check: a caller without rights gets the same 403 whether the
    // object exists or not.
    const auto existing =
        db_.value("SELECT 1 FROM objects WHERE bucket = ? AND name = ?", {bucket, name});
    if (existing && !upsert)
        return HttpReply::error(409, "The resource already exists", "Duplicate");
    if (auto refusal = collision(bucket, name)) return *refusal;

    const QString contentType =
        QString::fromLatin1(safeContentType(request.header("content-type")));
    Transaction tx(db_);
    if (!tx.started()) return HttpReply::error(500, "Could not store the object");
    // A pair's attachments wait for the partner; their total is bounded so
    // one account cannot fill the disk. A replaced object's old size is freed.
    const QString owner = name.section('/', 0, 0);
    // COALESCE turns the sum over no rows into 0, so a missing value means that the query failed,
    // not that the pair holds nothing.
    const auto held = db_.value(
        "SELECT COALESCE(SUM(size), 0) FROM objects WHERE bucket = ? AND name >= ? "
        "AND name < ? AND name <> ?",
        under(bucket, owner) << name);
    if (!held) return HttpReply::error(500, "Could not store the object");
    // Filling the quota exactly is allowed. With a quota of 10 MB and 9 MB stored, 2 MB of it the
    // old version of this object, a new version of 3 MB counts as 7 + 3 and fits.
    if (held->toLongLong() + request.body.size() > quotaBytes_) {
        return HttpReply::error(
            413,
            QStringLiteral(
                "Your pair's storage is full (%1 MB). Attachments are freed once they are "
                "fetched; try again later.")
                .arg(quotaBytes_ / (1024 * 1024)),
            "quota_exceeded");
    }
    // The chain of conditions below fixes the order: row and staged file, commit, rename. When the
    // commit fails, the old file has not been touched, and `staged` deletes the new one as it goes
    // out of scope.
    auto staged = stage(bucket, name, request.body, contentType);
    if (!staged || !tx.commit() || !staged->publish()) {
        return HttpReply::error(500, "Could not store the object");
    }
    return HttpReply::json(QJsonObject{
        {"Key", bucket + '/' + name},
        {"Id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
    });
}

// A path on disk can't be a file and a folder at once, so "c1/a" and "c1/a/b" can't both be
// objects. The first query looks for objects below `name`, the loop for objects that stand where
// `name` needs a folder.
std::optional<HttpReply> ObjectStore::collision(const QString& bucket, const QString& name) {
    if (db_.value("SELECT 1 FROM objects WHERE bucket = ? AND name >= ? AND name < ? LIMIT 1",
                  under(bucket, name))) {
        return HttpReply::error(409, "A folder of that name exists", "Duplicate");
    }
    const QStringList segments = name.split('/');
    // Covers the parents only: for "c1/a/b" it asks for "c1" and "c1/a". The full name is left
    // out, since an upsert may replace it.
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const QString folder = segments.first(i).join('/');
        if (db_.value("SELECT 1 FROM objects WHERE bucket = ? AND name = ?", {bucket, folder})) {
            return HttpReply::error(
                409, QStringLiteral("%1 is an object, not a folder").arg(folder), "Duplicate");
        }
    }
    return std::nullopt;
}

// Returns with the file complete under its temporary name and the row changed but not committed by
// this method; both take effect only when the caller commits and then publishes. On failure
// nothing is returned and the temporary file is deleted.
std::optional<ObjectStore::Staged> ObjectStore::stage(const QString& bucket, const QString& name,
                                                      const QByteArray& data,
                                                      const QString& contentType) {
    const QString temp = staging_ + '/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    Staged staged(temp, filePath(bucket, name));  // from here on, a failure removes the file
    // Declared after `staged`, so an early return closes the file before its name is removed.
    // Below, flush() empties Qt's own buffer first, because fsync() only forces out what the
    // system has already been given.
    QFile file(temp);
    // On disk before its row can commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(data) != data.size() ||
        !file.flush() || ::fsync(file.handle()) != 0) {
        return std::nullopt;
    }
    file.close();
    const QString now = clock_.timestamp();
    // `now` is bound twice, but a replaced object takes only the second: its created_at stays that
    // of the first upload.
    if (!db_.exec("INSERT INTO objects (bucket, name, content_type, size, created_at, updated_at) "
                  "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (bucket, name) DO UPDATE SET "
                  "content_type = excluded.content_type, size = excluded.size, "
                  "updated_at = excluded.updated_at",
                  {bucket, name, contentType, qint64(data.size()), now, now})) {
        return std::nullopt;
    }
    return staged;
}

// The right to read is checked before the row is looked up, so a 404 for a missing object only
// reaches callers who could have read it. A row whose file can't be opened answers 404 as well.
HttpReply ObjectStore::download(const Caller& caller, const QString& bucket, const QString& name) {
    if (!kBuckets.contains(bucket)) return HttpReply::error(404, "Bucket not found", "not_found");
    if (!validName(name)) return badName();
    if (!mayRead(caller, bucket, name)) return denied();
    const auto type =
        db_.value("SELECT content_type FROM objects WHERE bucket = ? AND name = ?", {bucket, name});
    if (!type) return notFound();
    // Sent from the open file as the client reads, so a large object never
    // sits whole in memory; a replacement meanwhile leaves this one intact.
    auto file = std::make_shared<QFile>(filePath(bucket, name));
    if (!file->open(QIODevice::ReadOnly)) return notFound();
    // Rows stored before types were checked are cleaned on the way out.
    HttpReply reply = HttpReply::bytes({}, safeContentType(type->toString().toLatin1()));
    // The body stays empty; the server sends from the file, which the shared pointer keeps open as
    // long as a copy of the reply lives.
    reply.file = std::move(file);
    return reply;
}

// Expects a body like {"prefixes": ["c1/a.png"]}. Despite the key, each entry is matched as a full
// name; naming a folder deletes nothing beneath it. The names are all checked before the
// transaction starts, so a refusal changes nothing.
HttpReply ObjectStore::remove(const HttpRequest& request, const Caller& caller,
                              const QString& bucket) {
    const auto body = request.jsonBody();
    const QJsonValue prefixes =
        body && body->isObject() ? body->toObject().value("prefixes") : QJsonValue();
    if (!prefixes.isArray()) return HttpReply::error(400, "prefixes must be a list of names");
    QStringList names;
    for (const QJsonValue& value : prefixes.toArray()) {
        if (!value.isString() || !validName(value.toString())) return badName();
        // All or nothing: one forbidden name refuses the whole request.
        if (!mayWrite(caller, bucket, value.toString())) return denied();
        names.append(value.toString());
    }
    QJsonArray deleted;
    QStringList files;
    Transaction tx(db_);
    if (!tx.started()) return HttpReply::error(500, "Could not delete");
    for (const QString& name : names) {
        int changed = 0;
        if (!db_.exec("DELETE FROM objects WHERE bucket = ? AND name = ?", {bucket, name}, nullptr,
                      &changed)) {
            return HttpReply::error(500, "Could not delete");
        }
        // A name without a row, or one listed a second time, changes no rows. It is left out of
        // the reply and is no error.
        if (changed > 0) {
            deleted.append(QJsonObject{{"name", name}, {"bucket_id", bucket}});
            files.append(filePath(bucket, name));
        }
    }
    if (!tx.commit()) return HttpReply::error(500, "Could not delete");
    // Only after the commit: with the files removed first, a failed commit would leave rows whose
    // contents are gone.
    for (const QString& file : files) QFile::remove(file);
    return HttpReply::json(deleted);
}

// Shows one level of a folder. All rows below it are read and folded into entries before the page
// is cut, so limit and offset count entries, not rows.
HttpReply ObjectStore::list(const HttpRequest& request, const Caller& caller,
                            const QString& bucket) {
    if (!kBuckets.contains(bucket)) return HttpReply::error(404, "Bucket not found", "not_found");
    const auto body = request.jsonBody();
    if (!body || !body->isObject()) return HttpReply::error(400, "The body must be a JSON object");
    const QJsonObject args = body->toObject();
    // A missing prefix or one that isn't text reads as empty, which validName() refuses; a bucket
    // can't be listed as a whole.
    QString prefix = args.value("prefix").toString();
    while (prefix.endsWith('/')) prefix.chop(1);
    if (!validName(prefix)) return badName();
    // mayRead() wants a name with an owner and a slash, so it is asked about a child of the
    // folder: "c1" is checked as "c1/x".
    if (!mayRead(caller, bucket, prefix + "/x")) return denied();
    // Anything but a number falls back to the default. A limit of 5000 becomes 1000 and one of -1
    // becomes 0, which gives an empty page.
    const int limit = qBound(0, args.value("limit").toInt(100), 1000);
    const int offset = qMax(0, args.value("offset").toInt(0));

    const QString folder = prefix + '/';
    const auto rows = db_.select(
        "SELECT name, content_type, size, created_at, updated_at FROM objects "
        "WHERE bucket = ? AND name >= ? AND name < ? ORDER BY name",
        under(bucket, prefix));
    if (!rows) return HttpReply::error(500, "Could not list");
    QJsonArray entries;
    QString lastFolder;
    for (const Database::Row& row : *rows) {
        const QString rest = row.at(0).toString().mid(folder.size());
        if (rest.contains('/')) {
            // Deeper objects show as one folder entry, as storage listings do.
            const QString sub = rest.section('/', 0, 0);
            // The rows come sorted by name, so those of one subfolder follow each other and
            // comparing with the last one is enough to list it once.
            if (sub == lastFolder) continue;
            lastFolder = sub;
            entries.append(QJsonObject{{"name", sub},
                                       {"id", QJsonValue::Null},
                                       {"updated_at", QJsonValue::Null},
                                       {"created_at", QJsonValue::Null},
                                       {"metadata", QJsonValue::Null}});
            continue;
        }
        // The id is computed from bucket and full name, so an object keeps it from one listing to
        // the next without its being stored.
        entries.append(QJsonObject{
            {"name", rest},
            {"id", QUuid::createUuidV5(QUuid(), bucket + '/' + row.at(0).toString())
                       .toString(QUuid::WithoutBraces)},
            {"created_at", row.at(3).toString()},
            {"updated_at", row.at(4).toString()},
            {"metadata",
             QJsonObject{{"size", row.at(2).toLongLong()}, {"mimetype", row.at(1).toString()}}},
        });
    }
    QJsonArray page;
    // An offset past the last entry gives an empty list, not an error.
    for (int i = offset; i < entries.size() && page.size() < limit; ++i) page.append(entries.at(i));
    return HttpReply::json(page);
}

// Deletes what lies below `folder`, not an object of exactly that name, and leaves the files for
// removeFiles().
bool ObjectStore::removeRows(const QString& bucket, const QString& folder) {
    return db_.exec("DELETE FROM objects WHERE bucket = ? AND name >= ? AND name < ?",
                    under(bucket, folder));
}

void ObjectStore::removeFiles(const QString& bucket, const QString& folder) {
    // An empty folder would make the path that of the bucket itself, and the recursive removal
    // would then take everyone's files.
    if (folder.isEmpty() || !validName(folder)) return;
    QDir(filePath(bucket, folder)).removeRecursively();
}

void ObjectStore::sweepOrphans() {
    // Files of pairs and accounts whose rows are gone: a kill between the
    // commit and the file removal leaves them behind.
    const struct {
        const char* bucket;
        const char* owners;
    } kOwners[] = {{"surprises", "SELECT 1 FROM vendrix WHERE id = ?"},
                   {"characters", "SELECT 1 FROM users WHERE id = ?"}};
    for (const auto& entry : kOwners) {
        // The folders directly inside a bucket carry their owners' ids, which are looked up in the
        // table matching the bucket. A folder goes as a whole or stays as a whole; single files
        // within a living owner's folder aren't compared with their rows.
        QDir dir(filePath(entry.bucket, QString()));
        for (const QString& owner : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!db_.value(entry.owners, {owner})) QDir(dir.filePath(owner)).removeRecursively();
        }
    }
}
