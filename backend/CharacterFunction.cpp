#include "CharacterFunction.h"

#include "CharacterLook.h"
#include "CharacterSheet.h"
#include "Database.h"
#include "ObjectStore.h"
#include "Timestamps.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonDocument>
#include <QUuid>

namespace {

HttpReply refused(const QString& message, int status = 400) {
    return HttpReply::error(status, message);
}

}  // namespace

CharacterFunction::CharacterFunction(Database& db, ObjectStore& objects)
    : db_(db), objects_(objects) {}

HttpReply CharacterFunction::handle(const HttpRequest& request, const Caller& caller) {
    if (request.method != "POST") return HttpReply::error(405, "Use POST");
    const auto body = request.jsonBody();
    if (!body || !body->isObject()) return refused("İstek okunamadı.");
    const QJsonObject args = body->toObject();
    const QString action = args.value("action").toString();
    if (action == "create") return create(args, caller);
    if (action == "redo") return redo(args, caller);
    return refused("Bilinmeyen işlem.");
}

bool CharacterFunction::storeSheet(const Caller& caller, const QString& id,
                                   const CharacterLook& look, int sheet) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!CharacterSheet::draw(look, sheet).save(&buffer, "PNG")) return false;
    return objects_.put("characters",
                        QStringLiteral("%1/%2/sheet%3.png").arg(caller.userId, id).arg(sheet), png,
                        "image/png");
}

HttpReply CharacterFunction::create(const QJsonObject& args, const Caller& caller) {
    const QJsonValue photoText = args.value("photo");
    if (!photoText.isString()) return refused("Fotoğraf eksik.");
    // Base64 is a third larger than what it carries: refuse before decoding.
    if (photoText.toString().size() > kMaxPhotoBytes / 3 * 4 + 4) {
        return refused("Fotoğraf çok büyük.", 413);
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        photoText.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return refused("Fotoğraf okunamadı.");
    if (decoded.decoded.size() > kMaxPhotoBytes) return refused("Fotoğraf çok büyük.", 413);

    QByteArray bytes = decoded.decoded;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format != "jpeg" && format != "png") return refused("Fotoğraf okunamadı.");
    // The header's size is checked before any pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid()) return refused("Fotoğraf okunamadı.");
    const int shorter = std::min(size.width(), size.height());
    const int longer = std::max(size.width(), size.height());
    if (shorter < kMinSide || longer > kMaxSide || qint64(size.width()) * size.height() > kMaxPixels ||
        longer > shorter * kMaxAspect) {
        return refused("Fotoğrafın boyutları uygun değil.");
    }
    // Colours need no detail; decoding small keeps memory and time low.
    reader.setScaledSize(size.scaled(256, 256, Qt::KeepAspectRatio));
    const QImage photo = reader.read();
    if (photo.isNull()) return refused("Fotoğraf okunamadı.");

    const CharacterLook look = CharacterLook::fromPhoto(photo);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!storeSheet(caller, id, look, 1) || !storeSheet(caller, id, look, 2)) {
        objects_.removeRows("characters", caller.userId + '/' + id);
        objects_.removeFiles("characters", caller.userId + '/' + id);
        return HttpReply::error(500, "Karakter çizilemedi.");
    }
    Transaction tx(db_);
    const bool ok =
        tx.started() &&
        db_.exec("UPDATE characters SET active = 0 WHERE user_id = ?", {caller.userId}) &&
        db_.exec("INSERT INTO characters (id, user_id, status, active, look, created_at) "
                 "VALUES (?, ?, 'ready', 1, ?, ?)",
                 {id, caller.userId,
                  QString::fromUtf8(QJsonDocument(look.toJson()).toJson(QJsonDocument::Compact)),
                  Timestamps::now()}) &&
        tx.commit();
    if (!ok) return HttpReply::error(500, "Karakter çizilemedi.");
    return HttpReply::json(QJsonObject{{"id", id}});
}

HttpReply CharacterFunction::redo(const QJsonObject& args, const Caller& caller) {
    const QJsonValue id = args.value("id");
    const QJsonValue sheet = args.value("sheet");
    if (!id.isString() || !sheet.isDouble() || (sheet.toDouble() != 1 && sheet.toDouble() != 2)) {
        return refused("Karakter ve sayfa (1 ya da 2) gerekli.");
    }
    const auto stored = db_.value("SELECT look FROM characters WHERE id = ? AND user_id = ?",
                                  {id.toString(), caller.userId});
    if (!stored) return refused("Karakter bulunamadı.", 404);
    const auto look =
        CharacterLook::fromJson(QJsonDocument::fromJson(stored->toString().toUtf8()).object());
    if (!look || !storeSheet(caller, id.toString(), *look, int(sheet.toDouble()))) {
        return HttpReply::error(500, "Karakter çizilemedi.");
    }
    return HttpReply::json(QJsonObject{{"id", id.toString()}});
}
