/*
 * Answers where the backend is and what its connections trust, turns failures into user texts and
 * retry decisions, and converts event payloads and the sign-in session to and from JSON. Address,
 * key and certificate path are read from the settings on each call, while the parsed pinned
 * certificates and the diagnostic switch stay in one Remembered object fetched through Services.
 * Decoding is all or nothing: a key of the wrong type gives no value instead of a partly filled
 * one. Loading a session chains file, parser and decoder, and stops with nothing at the first that
 * fails.
 */
#include "cloud/CloudCore.h"

#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSslCertificate>
#include <QUrlQuery>

namespace {

struct Remembered {
    // The pinned certificates, read again only when their file changed:
    // every request asks.
    struct Pinned {
        QString path;
        QDateTime modified;
        QList<QSslCertificate> certificates;
    } pinned;
    bool testActive = false;
};

}  // namespace

namespace CloudConfig {

Services::Maker memory() {
    // Remembered is local to this file, so this maker is how outside code can have one created
    // without knowing the type.
    return Services::maker<Remembered>([] { return new Remembered; });
}

QString url() {
    // scripts/run names the backend it started, over any setting.
    const QString launched = qEnvironmentVariable("ZINVO_RUN_BACKEND_URL");
    QString text = launched.isEmpty() ? Settings::string(kURLSetting, ZINVO_BACKEND_URL).trimmed()
                                      : launched.trimmed();
    while (text.endsWith('/')) text.chop(1);
    return text;
}

QString key() {
    return Settings::string(kKeySetting, ZINVO_BACKEND_KEY).trimmed();
}

QString certificate() {
    return Settings::string(kCertificateSetting, QString()).trimmed();
}

QSslConfiguration tls(const QString& pinnedFile) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    // Without a pinned file the default configuration keeps its own authorities; just the minimum
    // protocol version is raised.
    if (pinnedFile.isEmpty()) return config;
    Remembered::Pinned& pinned = Services::get<Remembered>().pinned;
    const QDateTime modified = QFileInfo(pinnedFile).lastModified();
    // Path and modification time together are the cache key: another file, or the same one
    // rewritten, is parsed again. The log line sits inside this branch so that an empty file is
    // reported per reading, not per request.
    if (pinned.path != pinnedFile || pinned.modified != modified) {
        pinned = {pinnedFile, modified, QSslCertificate::fromPath(pinnedFile, QSsl::Pem)};
        if (pinned.certificates.isEmpty())
            logLine("cloud: the pinned certificate file holds no certificate");
    }
    // This replaces the authority list instead of adding to it, which is what keeps the system's
    // authorities out once a file is pinned.
    config.setCaCertificates(pinned.certificates);
    return config;
}

QString certificateRefused() {
    return T("Sunucunun sertifikası doğrulanamadı; bağlantı kurulmadı.");
}

QUrl realtime() {
    return realtime(url(), key());
}

QUrl realtime(const QString& base, const QString& key) {
    const QUrl parsed(base);
    // Just a plain "http" base gives "ws"; any other scheme, or none, falls to the encrypted form.
    const bool plain = parsed.scheme() == "http";
    QString address = (plain ? "ws://" : "wss://") + parsed.host(QUrl::FullyEncoded);
    if (parsed.port() != -1) address += ":" + QString::number(parsed.port());
    address += "/realtime/v1/websocket?apikey=" + percentEncoded(key) + "&vsn=1.0.0";
    return QUrl(address, QUrl::StrictMode);
}

QString inviteLink(const QString& code) {
    return "vendrix://join/" + code;
}

}  // namespace CloudConfig

QString percentEncoded(const QString& value) {
    // The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing: "a&b/c" becomes
    // "a%26b%2Fc".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

namespace CloudTest {

bool& active() {
    // A reference into the shared object, so a caller turns the switch by assigning to the result.
    return Services::get<Remembered>().testActive;
}

void log(const QString& line) {
    if (active()) logLine(line);
}

}  // namespace CloudTest

QString CloudError::description() const {
    // The platform's and the JSON reader's texts are English and technical:
    // windows get the program's own, and text() keeps the cause for the log.
    switch (kind_) {
        case Kind::server:
        case Kind::address:
            return T(text_);
        case Kind::authRejected:
            return T("Giriş yapılamadı");
        case Kind::transport:
            return T("Sunucuya ulaşılamadı");
        case Kind::certificate:
            return CloudConfig::certificateRefused();
        case Kind::json:
            return T("Beklenmeyen yanıt");
        case Kind::keyRefused:
        case Kind::sessionRefused:
            // Goes through trouble() so that the error and the connection state it stands for are
            // worded from one source.
            return CloudTroubles::detail(trouble());
    }
    return T("Beklenmeyen yanıt");
}

CloudTrouble CloudError::trouble() const {
    switch (kind_) {
        case Kind::transport:
            return CloudTrouble::unreachable;
        case Kind::certificate:
            return CloudTrouble::certificate;
        case Kind::keyRefused:
            return CloudTrouble::key;
        case Kind::sessionRefused:
            return CloudTrouble::session;
        // Server, sign-in, JSON and address errors land here: they say nothing about the state of
        // the connection.
        default:
            return CloudTrouble::none;
    }
}

bool CloudError::refusedForGood() const {
    // An error raised without an HTTP status has status_ 0 and so counts as worth retrying. 404
    // gives true; 0, 429 and 503 give false.
    return status_ >= 400 && status_ <= 499 && status_ != 401 && status_ != 408 && status_ != 429;
}

namespace {

std::optional<QSizeF> sizeFromJson(const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    // The size test comes before the elements are looked at. [640, 480] passes; [640] and [640,
    // "480"] do not.
    if (!v.isArray() || a.size() != 2 || !a[0].isDouble() || !a[1].isDouble()) return std::nullopt;
    return QSizeF(a[0].toDouble(), a[1].toDouble());
}

// Reads one optional payload key; false when it is present with a wrong type.
template <typename T, typename Read>
bool readOptional(const QJsonObject& o, const char* key, std::optional<T>& out, Read read) {
    const QJsonValue v = o.value(key);
    // Absent and null both succeed and leave `out` empty, so an empty `out` alone does not mean
    // failure; the return value tells them apart.
    if (v.isUndefined() || v.isNull()) return true;
    out = read(v);
    return out.has_value();
}

}  // namespace

QJsonObject CloudPayload::toJson() const {
    QJsonObject o;
    // Presence decides, not content: an empty text or a zero number that is set is still written.
    // The key names must stay the same as in fromJson().
    if (text) o["text"] = *text;
    if (strokes) o["strokes"] = Stroke::toJson(*strokes);
    if (canvas) o["canvas"] = QJsonArray{canvas->width(), canvas->height()};
    if (minutes) o["minutes"] = *minutes;
    if (lines) o["lines"] = GameLine::toJson(*lines);
    if (ref) o["ref"] = *ref;
    if (seconds) o["seconds"] = *seconds;
    if (of) o["of"] = *of;
    return o;
}

std::optional<CloudPayload> CloudPayload::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto text = [](const QJsonValue& v) -> std::optional<QString> {
        if (!v.isString()) return std::nullopt;
        return v.toString();
    };
    const auto number = [](const QJsonValue& v) -> std::optional<double> {
        if (!v.isDouble()) return std::nullopt;
        return v.toDouble();
    };
    CloudPayload p;
    // The chain stops at the first bad key, and `p` is then discarded with whatever it had read.
    // {"minutes": null} gives a payload without minutes, {"minutes": "5"} gives none at all.
    const bool ok = readOptional(o, "text", p.text, text) &&
                    readOptional(o, "strokes", p.strokes, Stroke::listFromJson) &&
                    readOptional(o, "canvas", p.canvas, sizeFromJson) &&
                    readOptional(o, "minutes", p.minutes, number) &&
                    readOptional(o, "lines", p.lines, GameLine::listFromJson) &&
                    readOptional(o, "ref", p.ref, text) &&
                    readOptional(o, "seconds", p.seconds, number) &&
                    readOptional(o, "of", p.of, text);
    if (!ok) return std::nullopt;
    return p;
}

QJsonObject CloudSession::toJson() const {
    return {{"accessToken", accessToken},
            {"refreshToken", refreshToken},
            {"userID", userID},
            {"expiresAt", Json::fromDate(expiresAt)}};
}

std::optional<CloudSession> CloudSession::fromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    // A value that is not an object turns into an empty one above, so it is already refused here
    // at the first key.
    for (const char* key : {"accessToken", "refreshToken", "userID"}) {
        if (!o.value(key).isString()) return std::nullopt;
    }
    auto expires = Json::toDate(o.value("expiresAt"));
    if (!value.isObject() || !expires) return std::nullopt;
    // The expiry date has to be readable but is not compared with the clock, so an expired session
    // still loads with its refresh token.
    return CloudSession{o.value("accessToken").toString(), o.value("refreshToken").toString(),
                        o.value("userID").toString(), *expires};
}

namespace SessionStore {

QString file(const QString& name) {
    return Storage::file(name);
}

std::optional<CloudSession> load() {
    // The three short forms must name the same file, or clear() would leave behind what save()
    // wrote.
    return load(file("session"));
}
void save(const CloudSession& session) {
    save(session, file("session"));
}
void clear() {
    clear(file("session"));
}

std::optional<CloudSession> load(const QString& path) {
    const auto text = DataFile::read(path);
    // An unreadable file, broken JSON and a missing key all come back as no session; the caller
    // cannot tell which it was.
    if (!text) return std::nullopt;
    auto value = Json::parse(*text);
    if (!value) return std::nullopt;
    return CloudSession::fromJson(*value);
}

void save(const CloudSession& session, const QString& path) {
    DataFile::write(path, Json::serialize(session.toJson()));
}

void clear(const QString& path) {
    DataFile::remove(path);
}

}  // namespace SessionStore
