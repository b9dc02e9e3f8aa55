#include "BackendServer.h"

#include "Auth.h"
#include "CharacterFunction.h"
#include "Database.h"
#include "EventWriter.h"
#include "HttpListener.h"
#include "HttpReply.h"
#include "HttpRequest.h"
#include "ObjectStore.h"
#include "Procedures.h"
#include "Realtime.h"
#include "RestApi.h"
#include "Secrets.h"
#include "ServerCertificate.h"
#include "Timestamps.h"
#include "TokenSigner.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>

namespace {

const QString kWebsocketPath = QStringLiteral("/realtime/v1/websocket");

bool isEventInsert(const HttpRequest& request) {
    return request.method == QLatin1String("POST") &&
           request.path == QLatin1String("/rest/v1/events");
}

}  // namespace

BackendServer::BackendServer(BackendSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {}

BackendServer::~BackendServer() {
    stop();
}

bool BackendServer::start(QString* error) {
    // Created under the process's 077 umask; an existing folder keeps the
    // permissions its owner gave it.
    QDir dir(settings_.dataDir);
    if (!dir.mkpath(".")) {
        *error = QStringLiteral("cannot create the data folder %1").arg(settings_.dataDir);
        return false;
    }
    if (!lock_.take(settings_.dataDir, error)) return false;

    db_ = std::make_unique<Database>();
    if (!db_->open(dir.filePath("backend.sqlite"), settings_.syncFull, error)) return false;
    signer_ = std::make_unique<TokenSigner>();
    if (!signer_->load(dir.filePath("jwt-secret"), error)) return false;
    // Spent refresh tokens are kept a week to tell "already used" from
    // "unknown"; an account's newest stays, since no token of its older than
    // that may be taken again (Auth::unknownButOurs).
    db_->exec(
        "DELETE FROM refresh_tokens WHERE used_at IS NOT NULL AND used_at < ? AND "
        "created_at < (SELECT max(created_at) FROM refresh_tokens newest "
        "WHERE newest.user_id = refresh_tokens.user_id)",
        {Timestamps::text(clock_.now().addDays(-7))});

    auth_ = std::make_unique<Auth>(*db_, *signer_, clock_, settings_);
    objects_ = std::make_unique<ObjectStore>(*db_, clock_, settings_.storageQuotaBytes);
    if (!objects_->open(dir.filePath("objects"), error)) return false;
    realtime_ = std::make_unique<Realtime>(*auth_, clock_, settings_);
    procedures_ =
        std::make_unique<Procedures>(*db_, *auth_, *objects_, *realtime_, clock_, settings_);
    rest_ = std::make_unique<RestApi>(*db_, *realtime_, *procedures_, clock_);
    character_ = std::make_unique<CharacterFunction>(*db_, *objects_, clock_, settings_);

    // Uploads and photos for drawing are large; every other body is a
    // small JSON document, parsed on this thread, so it is held small.
    const qint64 uploadLimit = settings_.uploadLimitBytes;
    HttpListener::Limits limits{
        .bodyLimit =
            [uploadLimit](const QString& path) {
                const bool large =
                    path.startsWith("/storage/v1/object/") || path.startsWith("/functions/v1/");
                return large ? uploadLimit : std::min(uploadLimit, kMaxJsonBodyBytes);
            },
        .headTimeoutMs = settings_.headTimeoutMs,
        .idleTimeoutMs = settings_.idleTimeoutMs,
        .perAddress = settings_.connectionsPerAddress,
        // Reading, parsing and writing cost more than the work behind most
        // requests: a few threads take them off this one.
        .threads = std::clamp(QThread::idealThreadCount() / 2, 1, 4),
        .early = [this](const RequestHead& head) { return admitEarly(head); },
        // An insert's whole stay, its answer's wait for the connection's
        // thread included, shows a queue its turn alone may not.
        .sent =
            [this](const HttpRequest& request, qint64 tookNs) {
                // Counted out already, as it was answered.
                if (isEventInsert(request))
                    admission_.answered(tookNs, Admission::nowNs(),
                                        eventsInFlight_.load(std::memory_order_relaxed));
            },
    };
    publishableKey_ = settings_.publishableKey.toUtf8();
    auto listener = std::make_unique<HttpListener>(
        std::move(limits),
        [this](const HttpRequest& request, const HttpListener::Respond& respond) {
            dispatch(request, respond);
        });
    if (settings_.secure()) {
        const auto tls = ServerCertificate::load(settings_.tlsCert, settings_.tlsKey, error);
        if (!tls) return false;
        listener->setTls(*tls);
    }
    listener->setUpgrade(kWebsocketPath, [realtime = realtime_.get()](QTcpSocket* socket) {
        realtime->handOver(socket);
    });
    if (!listener->listen(settings_.host, settings_.port)) {
        *error = QStringLiteral("cannot listen on %1:%2")
                     .arg(settings_.host.toString())
                     .arg(settings_.port);
        return false;
    }
    port_ = listener->serverPort();
    http_ = std::move(listener);
    return true;
}

void BackendServer::stop() {
    if (realtime_) realtime_->shutdown();
    http_.reset();
    character_.reset();
    rest_.reset();
    procedures_.reset();
    realtime_.reset();
    objects_.reset();
    auth_.reset();
    signer_.reset();
    if (db_) db_->close();
    db_.reset();
}

bool BackendServer::reloadCertificate(QString* error) {
    if (!http_ || !settings_.secure()) {
        *error = QStringLiteral("the server does not serve TLS");
        return false;
    }
    const auto tls = ServerCertificate::load(settings_.tlsCert, settings_.tlsKey, error);
    if (!tls) return false;
    http_->setTls(*tls);
    return true;
}

QString BackendServer::address() const {
    QString host = settings_.host.toString();
    if (settings_.host.protocol() == QAbstractSocket::IPv6Protocol) host = '[' + host + ']';
    return QStringLiteral("%1://%2:%3").arg(settings_.secure() ? "https" : "http", host).arg(port_);
}

std::optional<HttpReply> BackendServer::admitEarly(const RequestHead& head) {
    const bool insert = head.method.compare("POST", Qt::CaseInsensitive) == 0 &&
                        head.path == QLatin1String("/rest/v1/events");
    if (!insert) return std::nullopt;
    if (admission_.takesArrival(head.receivedNs) && !rest_->eventsLagging()) {
        if (eventsInFlight_.fetch_add(1, std::memory_order_relaxed) < kMaxEventsInFlight)
            return std::nullopt;
        eventsInFlight_.fetch_sub(1, std::memory_order_relaxed);
    }
    // A request without the key learns that from dispatch(), like any other.
    if (!Secrets::equal(head.header("apikey"), publishableKey_)) {
        eventsInFlight_.fetch_add(1, std::memory_order_relaxed);
        return std::nullopt;
    }
    return EventWriter::busy();
}

void BackendServer::dispatch(const HttpRequest& request, const Done& given) {
    // Every insert admitEarly() let through is counted out once answered.
    const Done done = !isEventInsert(request) ? given : Done([this, given](const HttpReply& reply) {
        eventsInFlight_.fetch_sub(1, std::memory_order_relaxed);
        given(reply);
    });
    // The update feed is fetched by the updater, which sends no key.
    if (request.path == QLatin1String("/mac/version.json")) return done(updateFeed());
    if (request.path == kWebsocketPath) {
        return done(HttpReply::error(426, "This address takes websocket connections"));
    }

    if (!Secrets::equal(request.header("apikey"), publishableKey_)) {
        return done(HttpReply::error(401, "Invalid API key", "invalid_api_key"));
    }
    // Bodies beyond their limit never get here: HttpListener refuses them
    // from their head.

    // Refused before the token is even checked: a server that is behind
    // sheds inserts at the least cost.
    if (isEventInsert(request) &&
        (!admission_.takesTurn(request.receivedNs, Admission::nowNs(),
                               eventsInFlight_.load(std::memory_order_relaxed) - 1) ||
         !rest_->admitsEvents()))
        return done(EventWriter::busy());

    if (request.path == QLatin1String("/auth/v1/signup")) return done(auth_->signup(request));
    if (request.path == QLatin1String("/auth/v1/token")) return done(auth_->token(request));
    if (request.path == QLatin1String("/auth/v1/logout")) return done(auth_->logout(request));
    if (settings_.testClock && request.path == QLatin1String("/test/v1/clock"))
        return done(advanceClock(request));

    struct Area {
        QLatin1String prefix;
        std::function<void(const Caller&, const QString&)> handler;
    };
    const Area areas[] = {
        {QLatin1String("/rest/v1/"),
         [&](const Caller& c, const QString& rest) { rest_->handle(request, c, rest, done); }},
        {QLatin1String("/storage/v1/object/"),
         [&](const Caller& c, const QString& rest) { done(objects_->handle(request, c, rest)); }},
        {QLatin1String("/functions/v1/character"),
         [&](const Caller& c, const QString& rest) {
             if (!rest.isEmpty()) return done(HttpReply::error(404, "Unknown function"));
             character_->handle(request, c, done);
         }},
    };
    for (const Area& area : areas) {
        if (!request.path.startsWith(area.prefix)) continue;
        const Result<Caller> caller = auth_->caller(request);
        if (!caller) return done(caller.refusal());
        return area.handler(caller.value(), request.path.mid(area.prefix.size()));
    }
    done(HttpReply::error(404, QStringLiteral("Nothing at %1").arg(request.path), "not_found"));
}

HttpReply BackendServer::advanceClock(const HttpRequest& request) {
    const auto body = request.jsonBody();
    const QJsonValue seconds = body ? body->toObject().value("advance_seconds") : QJsonValue();
    if (request.method != "POST" || !seconds.isDouble() || seconds.toDouble() < 0) {
        return HttpReply::error(400, "POST {\"advance_seconds\": N}");
    }
    clock_.advance(qint64(seconds.toDouble()));
    // What the move made overdue happens now, not at the next tick.
    realtime_->sweep();
    return HttpReply::json(QJsonObject{{"now", clock_.timestamp()}});
}

HttpReply BackendServer::updateFeed() const {
    QFile file(settings_.updateFeedFile);
    if (settings_.updateFeedFile.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return HttpReply::error(404, "No update feed is configured");
    }
    return HttpReply::bytes(file.readAll(), "application/json");
}
