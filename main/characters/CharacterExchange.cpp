/*
 * Turns a photo or a stored character id into installed poses by chaining cloud calls, and mirrors
 * the partner's choice locally. Creating, redoing and activating end the same way:
 * installCharacter lists the storage folder, fetches two sheets, slices them and hands the poses
 * to CharacterStore, and after that the partner gets an event. A failed step ends the chain with a
 * CharacterError, so no event goes out for a character that could not be installed. In the other
 * direction, syncPartnerCharacter first awaits syncAvatars, which refreshes partnerID_; without
 * that id no partner character is installed or removed.
 */
#include "characters/CharacterExchange.h"

#include "cloud/CoupleCloud.h"
#include "platform/EventKind.h"
#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/NotificationHub.h"
#include "platform/OffMainThread.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "stage/DefaultCharacter.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

// The character function draws for one to two minutes.
constexpr double kDrawingTimeout = 170;

const QString kCharacterColumns = "select=id,user_id,active,created_at&status=eq.ready";

}  // namespace

// The message goes through T here, so callers pass the untranslated text. files() below takes its
// text as it is.
CharacterExchange::CharacterError CharacterExchange::CharacterError::failed(const QString& message,
                                                                            int status) {
    return {Kind::failed, T(message), status};
}

// The user sees error.description() while the log gets error.text(). Each conversion from a
// CloudError writes a log line, so a failure should be converted once and then passed on as a
// CharacterError.
CharacterExchange::CharacterError::CharacterError(const CloudError& error)
    : CharacterError(Kind::cloud, error.description(), error.status()) {
    logLine("character call failed: " + error.text());
}

CharacterExchange::CharacterError::CharacterError(const CharacterSlicer::SliceError& error)
    : CharacterError(Kind::slice, error.errorDescription()) {}

CharacterExchange::CharacterError CharacterExchange::CharacterError::files(const QString& what) {
    return {Kind::files, what};
}

CharacterExchange& CharacterExchange::shared() {
    return Services::get<CharacterExchange>();
}

CharacterExchange::CharacterExchange(CoupleCloud& cloud, QObject* parent)
    : QObject(parent), cloud_(cloud) {}

// The stored id is checked too, because callers put it into query strings. A malformed id gives
// the same empty result as no id at all.
std::optional<QString> CharacterExchange::me() const {
    const auto id = cloud_.myID();
    if (!id || !looksLikeID(*id)) return std::nullopt;
    return id;
}

// The length must be 1 to 128, so an empty text fails. Callers rely on this when they pass
// value_or(QString()) for an absent user id: installCharacter then returns an error and requests
// no path.
bool CharacterExchange::looksLikeID(const QString& text) {
    static const QRegularExpression form("^[A-Za-z0-9_-]{1,128}$");
    return form.match(text).hasMatch();
}

// The result is in sheet order, whatever order the listing had. From "sheet2.png", "notes.txt",
// "sheet1.jpg", "sheet1.png" it is the pair "sheet1.jpg", "sheet2.png": the second file gets no
// slot, and the last comes too late because the slot for sheet 1 is taken.
std::optional<QPair<QString, QString>> CharacterExchange::sheetNames(const QStringList& listed) {
    static const QRegularExpression form("^sheet([12])\\.[A-Za-z0-9]{1,10}$");
    std::optional<QString> first, second;
    for (const QString& name : listed) {
        const auto m = form.match(name);
        if (!m.hasMatch()) continue;
        std::optional<QString>& slot = m.captured(1) == "1" ? first : second;
        if (!slot) slot = name;
    }
    // One sheet alone is no usable character, since slicing needs both.
    if (!first || !second) return std::nullopt;
    return QPair<QString, QString>{*first, *second};
}

// Only the two ids are required. An active value that is not a boolean counts as false, and a
// missing or unreadable date becomes the current time, so such a row still yields an entry.
std::optional<CharacterExchange::CharacterInfo> CharacterExchange::characterInfo(
    const QJsonObject& row) {
    const QJsonValue id = row.value("id"), user = row.value("user_id");
    if (!id.isString() || !user.isString()) return std::nullopt;
    if (!looksLikeID(id.toString()) || !looksLikeID(user.toString())) return std::nullopt;
    const QJsonValue active = row.value("active"), created = row.value("created_at");
    std::optional<QDateTime> date;
    if (created.isString()) date = CoupleCloud::parseDate(created.toString());
    return CharacterInfo{.id = id.toString(),
                         .userID = user.toString(),
                         .active = active.isBool() && active.toBool(),
                         .created = date.value_or(RunLoop::now())};
}

void CharacterExchange::announce(const std::optional<QString>& created) {
    // The partner would otherwise see the change only at its next launch;
    // the event makes it fetch the active character now. A new character
    // carries its id, which the partner's shell announces.
    CloudPayload payload;
    // Empty after a redo, an activation or a deactivation; the receiver in registerCharacterKinds
    // shows nothing for an event without a ref.
    payload.ref = created;
    cloud_.send(EventKind::character, payload);
}

// A refusal by the server keeps its own text and status, while other cloud errors go through the
// CloudError conversion. The body travels as already serialized JSON.
Task<CharacterExchange::Result<QString>> CharacterExchange::callCharacter(QJsonObject body) {
    const CloudRequest call{.method = "POST",
                            .path = "/functions/v1/character",
                            .raw = Json::serialize(body),
                            .timeout = kDrawingTimeout};
    const auto reply = co_await cloud_.request(call);
    if (!reply) {
        const CloudError& error = reply.error();
        if (error.kind() != CloudError::Kind::server) co_return CharacterError(error);
        // The backend's own message, in the user's language where we know it.
        co_return CharacterError::failed(error.text(), error.status());
    }
    const auto json = Json::parse(*reply);
    if (!json) co_return CharacterError::failed("Karakter çizilemedi");
    const QJsonValue id = json->toObject().value("id");
    // toObject() on a reply that is no object gives an empty one, so reading "id" before this
    // check does no harm. The id must have the usual form because callers build storage paths from
    // it.
    if (!json->isObject() || !id.isString() || !looksLikeID(id.toString())) {
        co_return CharacterError::failed("Karakter çizilemedi");
    }
    co_return id.toString();
}

// The event is sent last, after the sheets were downloaded, sliced and stored here. When the
// drawing succeeds but the installation fails, the caller gets the installation's error and the
// partner hears nothing.
Task<CharacterExchange::Result<QString>> CharacterExchange::createCharacter(QByteArray photoJPEG) {
    // Built before the co_await: GCC 12 cannot keep an initializer list's
    // array in a coroutine frame.
    QJsonObject body;
    body.insert("action", "create");
    // JSON cannot carry raw bytes, so the photo is sent as Base64. That is pure ASCII, which makes
    // fromLatin1 lossless.
    body.insert("photo", QString::fromLatin1(photoJPEG.toBase64()));
    const auto id = co_await callCharacter(body);
    if (!id) co_return id.error();
    const auto installed = co_await installCharacter(*id, cloud_.myID().value_or(QString()),
                                                     CharacterStore::Owner::mine);
    if (!installed) co_return installed.error();
    announce(*id);
    co_return *id;
}

// The strings are taken by value because a coroutine keeps its parameters in its frame; references
// could dangle after the first co_await. CharacterStore::install runs only once both sheets are
// fetched and sliced, so a network or slicing failure leaves the store untouched.
Task<CharacterExchange::Result<void>> CharacterExchange::installCharacter(
    QString id, QString userID, CharacterStore::Owner owner) {
    // Both go into storage paths: anything else could reach another folder.
    if (!looksLikeID(id) || !looksLikeID(userID)) {
        co_return CharacterError::failed("Karakter sayfaları bulunamadı");
    }
    // The closing slash keeps similar ids apart: "u1/c1/" is not the beginning of "u1/c10/".
    const QString prefix = userID + "/" + id + "/";
    const CloudRequest list{.method = "POST",
                            .path = "/storage/v1/object/list/characters",
                            .body = QJsonObject{{"prefix", prefix}, {"limit", 20}}};
    const auto listing = co_await cloud_.request(list);
    if (!listing) co_return CharacterError(listing.error());
    QStringList names;
    // A reply that is not a JSON array leaves names empty, and sheetNames then fails as it does
    // for an empty folder.
    if (const auto json = Json::parse(*listing); json && json->isArray()) {
        for (const QJsonValue& entry : json->toArray()) {
            const QJsonValue name = entry.toObject().value("name");
            if (name.isString()) names << name.toString();
        }
    }
    const auto sheets = sheetNames(names);
    if (!sheets) co_return CharacterError::failed("Karakter sayfaları bulunamadı");

    QList<QByteArray> data;
    // The order matters: data[0] has to be sheet 1 and data[1] sheet 2 when they reach the slicer.
    const QStringList wanted{sheets->first, sheets->second};
    for (const QString& name : wanted) {
        // Each segment is encoded by itself, so the slashes between them stay separators.
        const CloudRequest download{.path = "/storage/v1/object/authenticated/characters/" +
                                            percentEncoded(userID) + "/" + percentEncoded(id) +
                                            "/" + percentEncoded(name)};
        const auto sheet = co_await cloud_.request(download);
        if (!sheet) co_return CharacterError(sheet.error());
        data << *sheet;
    }

    // A named awaitable: GCC 12 destroys a lambda's captures twice when the
    // lambda is a temporary inside a co_await expression.
    OffMainThread<CharacterSlicer::Result> slicing(
        [first = data[0], second = data[1]] { return CharacterSlicer::slice(first, second); },
        this);
    // The lambda holds its own copies of both sheets, so the pool thread does not read this
    // coroutine's list. QByteArray shares its data implicitly, which makes these copies cheap.
    const CharacterSlicer::Result poses = co_await slicing;
    if (!poses) co_return CharacterError(poses.error());
    // The test is the reverse of the ones above: a value here is the text of a failure, and an
    // empty optional means success.
    if (const auto failure = CharacterStore::install(*poses, id, owner)) {
        co_return CharacterError::files(*failure);
    }
    co_return {};
}

// The character keeps its id, so the id in the reply serves only as a sign of success. Both sheets
// are downloaded again, not just the redrawn one, because the poses are sliced from the pair.
Task<CharacterExchange::Result<void>> CharacterExchange::redoCharacterSheet(QString id, int sheet) {
    QJsonObject body;
    body.insert("action", "redo");
    body.insert("id", id);
    body.insert("sheet", sheet);
    const auto redrawn = co_await callCharacter(body);
    if (!redrawn) co_return redrawn.error();
    const auto installed = co_await installCharacter(id, cloud_.myID().value_or(QString()),
                                                     CharacterStore::Owner::mine);
    if (installed) announce(std::nullopt);
    co_return installed;
}

Task<QList<CharacterExchange::CharacterInfo>> CharacterExchange::myCharacters() {
    const auto id = me();
    if (!id) co_return {};
    const auto rows = co_await cloud_.jsonRows("GET", "/rest/v1/characters?" + kCharacterColumns +
                                                          "&user_id=eq." + percentEncoded(*id) +
                                                          "&order=created_at.desc");
    if (!rows) co_return {};
    QList<CharacterInfo> list;
    for (const QJsonObject& row : *rows) {
        // An unusable row is skipped and does not empty the whole list.
        if (auto info = characterInfo(row)) list << *info;
    }
    co_return list;
}

// The backend is changed first and the local store only after it agreed, so a refused call leaves
// the installed character in place.
Task<CharacterExchange::Result<void>> CharacterExchange::activateCharacter(
    std::optional<QString> id) {
    if (id) {
        if (!looksLikeID(*id)) co_return CharacterError::failed("Karakter sayfaları bulunamadı");
        const CloudRequest call{.method = "POST",
                                .path = "/rest/v1/rpc/activate_character",
                                .body = QJsonObject{{"p_id", *id}}};
        const auto activated = co_await cloud_.request(call);
        if (!activated) co_return CharacterError(activated.error());
        const auto installed = co_await installCharacter(*id, cloud_.myID().value_or(QString()),
                                                         CharacterStore::Owner::mine);
        if (installed) announce(std::nullopt);
        co_return installed;
    }
    // Without an id no download is needed: the drawn character is removed locally, which cannot
    // happen before the backend has confirmed.
    const CloudRequest call{
        .method = "POST", .path = "/rest/v1/rpc/deactivate_character", .body = QJsonObject()};
    const auto deactivated = co_await cloud_.request(call);
    if (!deactivated) co_return CharacterError(deactivated.error());
    CharacterStore::remove(CharacterStore::Owner::mine);
    announce(std::nullopt);
    co_return {};
}

Task<void> CharacterExchange::syncPartnerCharacter(bool force) {
    co_await syncAvatars();
    const auto id = me();
    if (!cloud_.isPaired() || !id || !partnerID_) co_return;
    const auto rows =
        co_await cloud_.jsonRows("GET", "/rest/v1/characters?" + kCharacterColumns +
                                            "&active=eq.true&user_id=neq." + percentEncoded(*id));
    // A failed read must not look like "no active character": returning here keeps the installed
    // one, whereas a successful read without a match removes it below.
    if (!rows) co_return;
    std::optional<CharacterInfo> active;
    for (const QJsonObject& row : *rows) {
        const auto info = characterInfo(row);
        // The query excludes only the user, so the owner is compared here. partnerID_ is tested
        // again because another syncAvatars may have cleared it during the co_await.
        if (info && partnerID_ && info->userID == *partnerID_) {
            active = info;
            break;
        }
    }
    const auto installed = CharacterStore::installedID(CharacterStore::Owner::partner);
    if (!active) {
        if (installed) CharacterStore::remove(CharacterStore::Owner::partner);
        co_return;
    }
    // A redrawn sheet leaves the id unchanged, so equal ids do not prove equal pictures; force
    // installs again even then.
    if (!force && installed == active->id) co_return;
    const auto done =
        co_await installCharacter(active->id, active->userID, CharacterStore::Owner::partner);
    if (done) {
        CloudTest::log("CHARACTER partner installed " + active->id.left(8));
    } else {
        CloudTest::log("CHARACTER partner error " + done.error().description());
    }
}

Task<void> CharacterExchange::syncAvatars() {
    const auto id = me();
    const auto couple = cloud_.coupleID();
    if (!cloud_.isPaired() || !id || !couple) co_return;
    if (const auto mine = DefaultCharacters::mine()) {
        const QString raw = DefaultCharacters::rawValue(*mine);
        // For couple "c7" and choice "a" the marker is "c7:a". A new pair or a new choice gives a
        // different marker and so causes one more write.
        const QString marker = *couple + ":" + raw;
        const QString syncedKey = cloud_.profile().key("avatar.synced");
        if (Settings::optionalString(syncedKey) != marker) {
            const CloudRequest write{.method = "PATCH",
                                     .path = "/rest/v1/members?user_id=eq." + percentEncoded(*id),
                                     .body = QJsonObject{{"avatar", raw}}};
            if (co_await cloud_.request(write)) {
                // Stored only after the write succeeded, so a failed one is tried again at the
                // next sync.
                Settings::set(syncedKey, marker);
                cloud_.send(EventKind::character);
            }
        }
    }
    // Learnt afresh each time, so a failed read never leaves another pair's partner.
    partnerID_.reset();
    const auto rows = co_await cloud_.jsonRows(
        "GET", "/rest/v1/members?select=user_id,avatar&user_id=neq." + percentEncoded(*id));
    if (!rows) co_return;
    // With no other member the row is empty, which leaves partnerID_ unset and also clears the
    // partner's built-in choice below.
    const QJsonObject row = rows->isEmpty() ? QJsonObject() : rows->first();
    const QJsonValue partner = row.value("user_id");
    partnerID_ = partner.isString() && looksLikeID(partner.toString())
                     ? std::optional<QString>(partner.toString())
                     : std::nullopt;
    const QJsonValue avatar = row.value("avatar");
    const auto chosen =
        avatar.isString() ? DefaultCharacters::fromRaw(avatar.toString()) : std::nullopt;
    // Storing and signalling only on a real change spares the listeners an update at every sync.
    if (chosen != DefaultCharacters::partner()) {
        DefaultCharacters::setPartner(chosen);
        emit NotificationHub::shared().vendrixCharacterChanged();
    }
}
