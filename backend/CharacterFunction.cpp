/*
 * Takes a drawing request through checks on the server's thread, work on a pool thread, and
 * storage back on the server's thread. Every trip to the pool goes through run(), whose result is
 * a Drawing holding either a refusal or what to store. A "create" needs one trip, which decodes
 * the photo and draws both sheets. A "redo" needs two, because the character's look has to be read
 * from the database between parsing the request and drawing. The set of users with a drawing under
 * way is touched on the server's thread only, so it needs no lock.
 */
#include "CharacterFunction.h"

#include "BackendSettings.h"
#include "CharacterDrawer.h"
#include "Clock.h"
#include "Database.h"
#include "ObjectStore.h"
#include "platform/JpegScans.h"

#include <QJsonDocument>
#include <QUuid>

#include <vector>

namespace {

// Drawing is all CPU; more at once would only slow every other request.
constexpr int kDrawingThreads = 2;

HttpReply refused(const QString& message, int status = 400) {
    return HttpReply::error(status, message);
}

// For failures on the server's side, answered with 500, where refused() is for requests the caller
// can change.
HttpReply failed() {
    return HttpReply::error(500, "Karakter çizilemedi.");
}

// Lets worker code hand back a reply where a drawing is expected. The other fields stay at their
// defaults, so whoever receives a Drawing must look at refusal first.
CharacterFunction::Drawing refusal(const HttpReply& reply) {
    CharacterFunction::Drawing drawing;
    drawing.refusal = reply;
    return drawing;
}

// User "u", character "c" and sheet 2 give "u/c/sheet2.png". storeCreated() relies on the "u/c"
// prefix to remove both sheets of a character together.
QString sheetName(const QString& userId, const QString& id, int sheet) {
    return QStringLiteral("%1/%2/sheet%3.png").arg(userId, id).arg(sheet);
}

// Worker side from here on: nothing below touches the stores.

QByteArray drawSheet(const QJsonObject& look, int sheet) {
    // A module that does not load gives the same empty bytes as a look that cannot be drawn, so
    // callers have one failure to test for.
    const CharacterDrawer* drawer = CharacterDrawer::get();
    return drawer ? drawer->drawSheet(look, sheet) : QByteArray();
}

CharacterFunction::Drawing drawFromPhoto(const QJsonValue& photoText,
                                         const std::atomic<bool>& stopping) {
    using F = CharacterFunction;
    if (!photoText.isString()) return refusal(refused("Fotoğraf eksik."));
    // Base64 is a third larger than what it carries: refuse before decoding.
    if (photoText.toString().size() > F::kMaxPhotoBytes / 3 * 4 + 4) {
        return refusal(refused("Fotoğraf çok büyük.", 413));
    }
    // Stops at the first invalid character; the default would skip it and decode the rest.
    const auto decoded = QByteArray::fromBase64Encoding(photoText.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return refusal(refused("Fotoğraf okunamadı."));
    // The text limit is 10485760 / 3 * 4 + 4 = 13981016 characters, which can carry up to 10485762
    // bytes. That is two too many, so the decoded size is checked as well.
    if (decoded.decoded.size() > F::kMaxPhotoBytes)
        return refusal(refused("Fotoğraf çok büyük.", 413));

    // Our client always sends JPEG; it is also the format whose decoder
    // shrinks while reading, so a large photo never becomes a large image.
    const QByteArray bytes = decoded.decoded;
    if (!JpegScans::isJpeg(bytes)) return refusal(refused("Fotoğraf okunamadı."));
    // Scans are counted before the drawing module is asked for, so a photo with too many of them
    // never reaches the decoder.
    const std::optional<int> scans = JpegScans::count(bytes);
    if (!scans) return refusal(refused("Fotoğraf okunamadı."));
    if (*scans > F::kMaxScans)
        return refusal(refused("Fotoğraf çok karmaşık; başka bir fotoğraf dene."));
    const CharacterDrawer* drawer = CharacterDrawer::get();
    if (!drawer) return refusal(failed());
    const CharacterDrawer::Portrait portrait = drawer->readPortrait(bytes, stopping);
    switch (portrait.photo) {
        case CharacterDrawer::Photo::Read:
            break;
        case CharacterDrawer::Photo::Unreadable:
            return refusal(refused("Fotoğraf okunamadı."));
        case CharacterDrawer::Photo::BadSize:
            return refusal(refused("Fotoğrafın boyutları uygun değil."));
        case CharacterDrawer::Photo::TooComplex:
            return refusal(refused("Fotoğraf çok karmaşık; başka bir fotoğraf dene."));
    }

    CharacterFunction::Drawing drawing;
    drawing.action = "create";
    drawing.look = portrait.look;
    // One missing sheet fails the whole request, so a "create" that reaches storage carries both.
    for (int sheet : {1, 2}) {
        drawing.sheets[sheet] = drawSheet(drawing.look, sheet);
        if (drawing.sheets[sheet].isEmpty()) return refusal(failed());
    }
    return drawing;
}

// Runs on a worker. For "create" this is the whole job, drawing included; for "redo" it only
// checks the arguments, and the look and the sheet follow in redo().
CharacterFunction::Drawing readRequest(const QByteArray& body, const std::atomic<bool>& stopping) {
    const auto json = parseJson(body);
    if (!json || !json->isObject()) return refusal(refused("İstek okunamadı."));
    const QJsonObject args = json->toObject();
    const QString action = args.value("action").toString();
    if (action == "create") return drawFromPhoto(args.value("photo"), stopping);
    if (action != "redo") return refusal(refused("Bilinmeyen işlem."));
    const QJsonValue id = args.value("id");
    const QJsonValue sheet = args.value("sheet");
    // Compared as doubles before the cast: 1.5 is refused here, where int() would have cut it to
    // 1.
    if (!id.isString() || !sheet.isDouble() || (sheet.toDouble() != 1 && sheet.toDouble() != 2)) {
        return refusal(refused("Karakter ve sayfa (1 ya da 2) gerekli."));
    }
    CharacterFunction::Drawing drawing;
    drawing.action = action;
    drawing.id = id.toString();
    drawing.sheet = int(sheet.toDouble());
    return drawing;
}

}  // namespace

CharacterFunction::CharacterFunction(Database& db, ObjectStore& objects, const Clock& clock,
                                     const BackendSettings& settings)
    : db_(db), objects_(objects), clock_(clock), perMinute_(clock, settings.drawingsPerMinute) {
    pool_.setMaxThreadCount(kDrawingThreads);
}

CharacterFunction::~CharacterFunction() {
    // Drawings not started are dropped, a photo being decoded is cut off;
    // what is left is a sheet being drawn, well under a second.
    stopping_ = true;
    pool_.clear();
    // Workers use this object and read stopping_, so they must end before any member goes. The
    // pool's own destructor waits too, but members are destroyed in reverse order, and stopping_
    // is declared after pool_.
    pool_.waitForDone();
}

// Runs `work` on a pool thread, then `then` on the thread this object lives in. `work` must keep
// off the stores and own what it reads, since the request may be gone by the time it starts.
void CharacterFunction::run(std::function<Drawing()> work,
                            std::function<void(const Drawing&)> then) {
    pool_.start([this, work = std::move(work), then = std::move(then)] {
        const Drawing drawing = work();
        // Back on the server's thread; dropped with this object if the
        // server stopped meanwhile.
        QMetaObject::invokeMethod(
            this, [then, drawing] { then(drawing); }, Qt::QueuedConnection);
    });
}

void CharacterFunction::handle(const HttpRequest& request, const Caller& caller, Done done) {
    if (request.method != "POST") return done(HttpReply::error(405, "Use POST"));
    const QString user = caller.userId;
    if (drawing_.contains(user)) {
        return done(refused("Bir karakter zaten çiziliyor; o bitince tekrar dene.", 429));
    }
    if (perMinute_.exhausted(user)) {
        return done(refused("Çok fazla karakter isteği. Bir dakika sonra tekrar dene.", 429));
    }
    // Noted once both checks have passed, so a request refused above does not count, while one
    // that fails later, such as an unreadable photo, does.
    perMinute_.note(user);
    drawing_.insert(user);
    // From here on each path must end in finish, or the user stays marked as drawing and gets 429
    // for good. The mark goes before the answer, so a client that asks again at once is not turned
    // away.
    const Done finish = [this, user, done](const HttpReply& reply) {
        drawing_.remove(user);
        done(reply);
    };
    run([this, body = request.body] { return readRequest(body, stopping_); },
        [this, caller, finish](const Drawing& drawing) {
            if (drawing.refusal) return finish(*drawing.refusal);
            // The user stays marked through the second trip, since redo() passes finish along.
            if (drawing.action == "redo") return redo(caller, drawing, finish);
            finish(storeCreated(caller, drawing));
        });
}

HttpReply CharacterFunction::storeCreated(const Caller& caller, const Drawing& drawing) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Declared outside the transaction's block, because the staged sheets are published after it
    // has ended.
    std::vector<ObjectStore::Staged> sheets;
    {
        // Sheets and character in one transaction: a failure leaves neither.
        Transaction tx(db_);
        if (!tx.started()) return failed();
        // The account may have been deleted while the drawing was made.
        if (!db_.value("SELECT 1 FROM users WHERE id = ?", {caller.userId})) {
            return HttpReply::error(401, "The account of this token no longer exists");
        }
        for (auto it = drawing.sheets.begin(); it != drawing.sheets.end(); ++it) {
            auto staged = objects_.stage("characters", sheetName(caller.userId, id, it.key()),
                                         it.value(), "image/png");
            if (!staged) return failed();
            sheets.push_back(std::move(*staged));
        }
        const QString look =
            QString::fromUtf8(QJsonDocument(drawing.look).toJson(QJsonDocument::Compact));
        // The order matters: clearing `active` after the insert would switch off the new character
        // too. The chain stops at the first failure, so the commit is reached only when both
        // statements worked.
        if (!db_.exec("UPDATE characters SET active = 0 WHERE user_id = ?", {caller.userId}) ||
            !db_.exec("INSERT INTO characters (id, user_id, status, active, look, created_at) "
                      "VALUES (?, ?, 'ready', 1, ?, ?)",
                      {id, caller.userId, look, clock_.timestamp()}) ||
            !tx.commit()) {
            return failed();
        }
    }
    for (ObjectStore::Staged& sheet : sheets) {
        if (sheet.publish()) continue;
        // A ready character must have its sheets: take back what committed.
        const QString folder = caller.userId + '/' + id;
        // The first transaction is already committed, so taking the rows back needs one of its
        // own.
        Transaction undo(db_);
        if (undo.started() && db_.exec("DELETE FROM characters WHERE id = ?", {id}) &&
            objects_.removeRows("characters", folder)) {
            undo.commit();
        }
        // Done whether or not the rows could be removed. The folder also covers a sheet already
        // published, as when sheet 1 succeeded and sheet 2 did not.
        objects_.removeFiles("characters", folder);
        return failed();
    }
    return HttpReply::json(QJsonObject{{"id", id}});
}

// Runs on the server's thread. The query names the user as well as the id, so another user's
// character gets the same 404 as one that does not exist.
void CharacterFunction::redo(const Caller& caller, const Drawing& request, const Done& finish) {
    const auto stored = db_.value("SELECT look FROM characters WHERE id = ? AND user_id = ?",
                                  {request.id, caller.userId});
    if (!stored) return finish(refused("Karakter bulunamadı.", 404));
    // Text that does not parse as an object becomes an empty look, which is left to the drawer to
    // judge.
    const QJsonObject look = QJsonDocument::fromJson(stored->toString().toUtf8()).object();
    run(
        [look, request] {
            // The copy carries the id and sheet number on to storeRedrawn().
            Drawing drawing = request;
            drawing.sheets[request.sheet] = drawSheet(look, request.sheet);
            if (drawing.sheets[request.sheet].isEmpty()) return refusal(failed());
            return drawing;
        },
        [this, caller, finish](const Drawing& drawing) {
            finish(drawing.refusal ? *drawing.refusal : storeRedrawn(caller, drawing));
        });
}

HttpReply CharacterFunction::storeRedrawn(const Caller& caller, const Drawing& drawing) {
    Transaction tx(db_);
    if (!tx.started()) return failed();
    // The character may have gone with its account while it was drawn.
    if (!db_.value("SELECT 1 FROM characters WHERE id = ? AND user_id = ?",
                   {drawing.id, caller.userId})) {
        return refused("Karakter bulunamadı.", 404);
    }
    auto staged = objects_.stage("characters", sheetName(caller.userId, drawing.id, drawing.sheet),
                                 drawing.sheets.value(drawing.sheet), "image/png");
    // Evaluated left to right: nothing is committed without a staged sheet, and nothing is
    // published before the commit.
    if (!staged || !tx.commit() || !staged->publish()) return failed();
    return HttpReply::json(QJsonObject{{"id", drawing.id}});
}
