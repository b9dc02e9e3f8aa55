#include "cloud/CloudSessionKeeper.h"

#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

namespace {

constexpr double kRenewMarginSeconds = 120;
constexpr double kAuthTimeoutSeconds = 60;
constexpr double kDefaultExpiresIn = 3600;
const QString kRefreshPath = QStringLiteral("/auth/v1/token?grant_type=refresh_token");
const QString kSignUpPath = QStringLiteral("/auth/v1/signup");

// What came back from one HTTP exchange, read before the reply goes away.
struct Response {
    bool http = false;  // false: transport failure or not an HTTP answer
    int status = 0;
    QByteArray body;
    QString transportError;
    bool certificate = false;  // the transport error is a refused certificate
};

Response readReply(QNetworkReply* reply) {
    Response r;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    r.http = status.isValid();
    r.status = status.toInt();
    r.body = reply->readAll();
    // A refused certificate gets its own text in the user's language: it is
    // something the user or the server's owner has to act on.
    if (!r.http && reply->error() != QNetworkReply::NoError) {
        r.transportError = reply->errorString();
        r.certificate = reply->error() == QNetworkReply::SslHandshakeFailedError;
    }
    return r;
}

CloudError transportFailure(const Response& response) {
    return response.certificate ? CloudError::certificate(response.transportError)
                                : CloudError::transport(response.transportError);
}

// The backend's refusal of the publishable key, ours or the hosted stack's
// words for it.
bool keyRefused(const Response& response) {
    if (response.status != 401) return false;
    const QByteArray body = response.body.toLower();
    return body.contains("invalid_api_key") || body.contains("invalid api key");
}

CloudTrouble troubleOf(const Response& response) {
    if (keyRefused(response)) return CloudTrouble::key;
    if (response.http || response.transportError.isEmpty()) return CloudTrouble::none;
    return transportFailure(response).trouble();
}

std::optional<QJsonValue> parseBare(const QByteArray& body, QString* error) {
    // QJsonDocument cannot read a bare top-level value, so wrap it.
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &parseError);
    if (parseError.error != QJsonParseError::NoError || doc.array().size() != 1) {
        *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                              : QStringLiteral("invalid JSON");
        return std::nullopt;
    }
    return doc.array().at(0);
}

// The backend's own words when it sent any, else the status fallback.
CloudError serverError(const QByteArray& body, int status) {
    QString ignored;
    if (auto value = parseBare(body, &ignored); value && value->isObject()) {
        const QJsonObject o = value->toObject();
        if (o.value("message").isString())
            return CloudError::server(o.value("message").toString(), status);
        if (o.value("error").isString())
            return CloudError::server(o.value("error").toString(), status);
    }
    return CloudError::server(T("Sunucu hatası (%@)", QString::number(status)), status);
}

QDateTime distantPast() {
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

bool dueForRenewal(const CloudSession& session) {
    return RunLoop::now().msecsTo(session.expiresAt) <= qint64(kRenewMarginSeconds * 1000);
}

}  // namespace

CloudSessionKeeper::CloudSessionKeeper(CloudBackend backend, CloudProfile profile, QObject* parent)
    : QObject(parent), backend_(std::move(backend)), profile_(std::move(profile)) {}

QNetworkAccessManager& CloudSessionKeeper::network() {
    return network_;
}

void CloudSessionKeeper::load() {
    const QString path = profile_.file("session");
    session_ = SessionStore::load(path);
    // The file held the account's only key; the next request signs up anew.
    if (!session_ && QFileInfo::exists(path)) {
        DataFile::keepAside(path);
        lost_ = true;
    }
}

void CloudSessionKeeper::clear() {
    SessionStore::clear(profile_.file("session"));
    session_.reset();
}

Task<CloudResult<QByteArray>> CloudSessionKeeper::request(CloudRequest r) {
    const auto ensured = co_await ensure();
    if (!ensured) co_return ensured.error();

    const QUrl address(backend_.url + r.path, QUrl::StrictMode);
    if (!address.isValid() || address.isRelative())
        co_return CloudError::address(T("Geçersiz adres"));

    QNetworkRequest http(address);
    if (address.scheme() == "https")
        http.setSslConfiguration(CloudConfig::tls(backend_.certificate));
    http.setTransferTimeout(int(r.timeout * 1000));
    http.setRawHeader("apikey", backend_.key.toUtf8());
    http.setRawHeader("Authorization",
                      "Bearer " + (session_ ? session_->accessToken.toUtf8() : QByteArray()));
    for (const auto& [name, value] : r.headers) http.setRawHeader(name, value);
    std::optional<QByteArray> data;
    if (r.raw) {
        http.setRawHeader("Content-Type", r.contentType.toUtf8());
        data = *r.raw;
    } else if (r.body) {
        http.setRawHeader("Content-Type", "application/json");
        data = Json::serialize(*r.body);
    }

    const QByteArray verb = r.method.toUtf8();
    QNetworkReply* reply = data ? network().sendCustomRequest(http, verb, *data)
                                : network().sendCustomRequest(http, verb);
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    co_await ReplyFinished(reply, this);
    const Response response = readReply(reply);
    const bool answered = response.http || response.transportError.isEmpty();
    if (onReach) onReach(troubleOf(response));

    if (!answered) co_return transportFailure(response);
    if (keyRefused(response)) co_return CloudError::keyRefused(T("Anahtar reddedildi"));
    // Sent in a session, always (ensure() above): one cleared while the
    // request was out (the account deleted, the pair forgotten) took the
    // request with it, and sending it again would sign up a new account only
    // for it.
    if (response.status == 401 && r.retry && session_) {
        session_->expiresAt = distantPast();
        r.retry = false;
        co_return co_await request(std::move(r));
    }
    if (response.status >= 200 && response.status <= 299) co_return response.body;
    co_return serverError(response.body, response.status);
}

Task<CloudResult<QJsonValue>> CloudSessionKeeper::json(QString method, QString path) {
    const CloudRequest call{.method = std::move(method), .path = std::move(path)};
    const auto body = co_await request(call);
    if (!body) co_return body.error();
    QString error;
    auto value = parseBare(*body, &error);
    if (!value) co_return CloudError::json(error);
    co_return *value;
}

Task<CloudResult<QList<QJsonObject>>> CloudSessionKeeper::jsonRows(QString method, QString path) {
    const auto value = co_await json(std::move(method), std::move(path));
    if (!value) co_return value.error();
    if (!value->isArray()) co_return CloudError::server(T("Beklenmeyen yanıt"));
    QList<QJsonObject> rows;
    for (const QJsonValue& row : value->toArray()) {
        if (!row.isObject()) co_return CloudError::server(T("Beklenmeyen yanıt"));
        rows.append(row.toObject());
    }
    co_return rows;
}

Task<CloudResult<void>> CloudSessionKeeper::ensure() {
    if (session_ && !dueForRenewal(*session_)) co_return {};
    if (renewal_) {
        const Task<CloudResult<void>> running = *renewal_;
        co_return co_await running;
    }
    const Task<CloudResult<void>> renewal = renew();
    renewal_ = renewal;
    const CloudResult<void> outcome = co_await renewal;
    if (renewal_ && renewal_->sameAs(renewal)) renewal_.reset();
    co_return outcome;
}

Task<CloudResult<void>> CloudSessionKeeper::renew() {
    const auto signUp = [this]() { return authenticate(kSignUpPath, {}); };
    if (!session_) {
        const bool reset = lost_ && believedPaired && believedPaired();
        const auto fresh = co_await signUp();
        if (!fresh) co_return fresh.error();
        // The pair went with the lost account: the user is told the account
        // was reset, not that the partner left.
        if (reset) Settings::set(profile_.key("accountReset"), true);
        lost_ = false;
        adopt(*fresh);
        co_return {};
    }

    const CloudSession old = *session_;
    const QJsonObject oldToken{{QStringLiteral("refresh_token"), old.refreshToken}};
    const auto refreshed = co_await authenticate(kRefreshPath, oldToken);
    if (refreshed) {
        adopt(*refreshed);
        co_return {};
    }
    if (refreshed.error().kind() != CloudError::Kind::authRejected) co_return refreshed.error();
    const QString refusal = refreshed.error().text();
    CloudTest::log("SESSION rejected: " + refusal.left(120));

    // Another copy of the program on this profile may have renewed first and
    // saved its session; the refresh token we hold was then used by it.
    if (const auto stored = SessionStore::load(profile_.file("session"));
        stored && stored->refreshToken != old.refreshToken) {
        if (!dueForRenewal(*stored)) {
            adopt(*stored);
            co_return {};
        }
        const QJsonObject storedToken{{QStringLiteral("refresh_token"), stored->refreshToken}};
        const auto again = co_await authenticate(kRefreshPath, storedToken);
        if (!again) co_return again.error();
        adopt(*again);
        co_return {};
    }

    const QString lower = refusal.toLower();
    static const QStringList gone{"not found", "not_found", "already used", "already_used",
                                  "revoked"};
    const bool accountGone =
        std::any_of(gone.begin(), gone.end(), [&](const QString& m) { return lower.contains(m); });
    if (!accountGone) co_return CloudError::server(T("Giriş yapılamadı"));

    // A new account would leave the pair behind for good, while the server
    // may yet be set right (a restore without its signing secret, another
    // data folder). The session is kept and tried again; the user is told,
    // and leaving the pair lets a new account be made.
    if (believedPaired && believedPaired()) {
        if (onReach) onReach(CloudTrouble::session);
        co_return CloudError::sessionRefused(refusal);
    }
    const auto fresh = co_await signUp();
    if (!fresh) co_return fresh.error();
    adopt(*fresh);
    co_return {};
}

Task<CloudResult<CloudSession>> CloudSessionKeeper::authenticate(QString path, QJsonObject fields) {
    QUrl address(backend_.url, QUrl::StrictMode);
    const qsizetype mark = path.indexOf('?');
    address.setPath(address.path() + (mark < 0 ? path : path.left(mark)));
    if (mark >= 0) address.setQuery(path.mid(mark + 1).section('?', 0, 0));
    if (!address.isValid() || address.isRelative())
        co_return CloudError::address(T("Geçersiz adres"));

    QNetworkRequest http(address);
    if (address.scheme() == "https")
        http.setSslConfiguration(CloudConfig::tls(backend_.certificate));
    http.setTransferTimeout(int(kAuthTimeoutSeconds * 1000));
    http.setRawHeader("apikey", backend_.key.toUtf8());
    http.setRawHeader("Content-Type", "application/json");
    QNetworkReply* reply = network().post(http, Json::serialize(fields));
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    co_await ReplyFinished(reply, this);
    const Response response = readReply(reply);
    const bool answered = response.http || response.transportError.isEmpty();
    // A refused renewal is told by renew(), which knows what it means.
    if (onReach && (!answered || response.status == 200 || keyRefused(response)))
        onReach(troubleOf(response));

    if (!answered) co_return transportFailure(response);
    if (keyRefused(response)) co_return CloudError::keyRefused(T("Anahtar reddedildi"));
    const int status = response.status;
    if (status == 400 || status == 401 || status == 403 || status == 404) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(response.body);
        co_return CloudError::authRejected(utf8.hasError() ? QString::number(status) : text);
    }
    if (status != 200) co_return CloudError::server(T("Giriş yapılamadı"));

    QString error;
    const auto value = parseBare(response.body, &error);
    if (!value) co_return CloudError::json(error);
    const QJsonObject o = value->toObject();
    const QJsonValue user = o.value("user");
    if (!value->isObject() || !o.value("access_token").isString() ||
        !o.value("refresh_token").isString() || !user.isObject() ||
        !user.toObject().value("id").isString()) {
        co_return CloudError::server(T("Giriş yapılamadı"));
    }
    const QJsonValue expiresIn = o.value("expires_in");
    const double seconds = expiresIn.isDouble() ? expiresIn.toDouble() : kDefaultExpiresIn;
    co_return CloudSession{o.value("access_token").toString(), o.value("refresh_token").toString(),
                           user.toObject().value("id").toString(),
                           RunLoop::now().addMSecs(qint64(seconds * 1000))};
}

void CloudSessionKeeper::adopt(const CloudSession& session) {
    session_ = session;
    SessionStore::save(session, profile_.file("session"));
    if (onAdopted) onAdopted(session);
}
