#include "BackendServer.h"

#include "Auth.h"
#include "CharacterFunction.h"
#include "Database.h"
#include "HttpReply.h"
#include "HttpRequest.h"
#include "ObjectStore.h"
#include "Procedures.h"
#include "Realtime.h"
#include "RestApi.h"
#include "Timestamps.h"
#include "TokenSigner.h"

#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QWebSocket>


namespace {

const QString kWebsocketPath = QStringLiteral("/realtime/v1/websocket");

bool sameText(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= uchar(a.at(i)) ^ uchar(b.at(i));
    return diff == 0;
}

}  // namespace

BackendServer::BackendServer(BackendSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {}

BackendServer::~BackendServer() { stop(); }

bool BackendServer::start(QString* error) {
    // Created under the process's 077 umask; an existing folder keeps the
    // permissions its owner gave it.
    QDir dir(settings_.dataDir);
    if (!dir.mkpath(".")) {
        *error = QStringLiteral("cannot create the data folder %1").arg(settings_.dataDir);
        return false;
    }

    db_ = std::make_unique<Database>();
    if (!db_->open(dir.filePath("backend.sqlite"), settings_.syncFull, error)) return false;
    signer_ = std::make_unique<TokenSigner>();
    if (!signer_->load(dir.filePath("jwt-secret"), error)) return false;
    // Spent refresh tokens are kept a week to tell "already used" from "unknown".
    db_->exec("DELETE FROM refresh_tokens WHERE used_at IS NOT NULL AND used_at < ?",
              {Timestamps::text(QDateTime::currentDateTimeUtc().addDays(-7))});

    auth_ = std::make_unique<Auth>(*db_, *signer_, settings_);
    objects_ = std::make_unique<ObjectStore>(*db_, settings_);
    if (!objects_->open(dir.filePath("objects"), error)) return false;
    realtime_ = std::make_unique<Realtime>(*auth_, settings_);
    procedures_ = std::make_unique<Procedures>(*db_, *auth_, *objects_, *realtime_, settings_);
    rest_ = std::make_unique<RestApi>(*db_, *realtime_, *procedures_);
    character_ = std::make_unique<CharacterFunction>(*db_, *objects_);

    http_ = std::make_unique<QHttpServer>();
    // Qt 6.4 hands an upgrade to the websocket side only when a route
    // matches its path, and only after running that route: the handler must
    // stay silent for an upgrade, or its answer would precede the handshake.
    http_->route(kWebsocketPath, [](const QHttpServerRequest& request,
                                    QHttpServerResponder&& responder) {
        if (request.value("upgrade").toLower() == "websocket") return;
        responder.write(QJsonDocument(QJsonObject{{"message", "This address takes websocket connections"}}),
                        QHttpServerResponder::StatusCode::UpgradeRequired);
    });
    http_->setMissingHandler([this](const QHttpServerRequest& request,
                                    QHttpServerResponder&& responder) {
        respond(request, std::move(responder));
    });
    connect(http_.get(), &QHttpServer::newWebSocketConnection, this, [this] {
        while (http_->hasPendingWebSocketConnections()) {
            realtime_->accept(http_->nextPendingWebSocketConnection());
        }
    });
    port_ = http_->listen(settings_.host, settings_.port);
    if (port_ == 0) {
        *error = QStringLiteral("cannot listen on %1:%2")
                     .arg(settings_.host.toString())
                     .arg(settings_.port);
        return false;
    }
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

QString BackendServer::address() const {
    QString host = settings_.host.toString();
    if (settings_.host.protocol() == QAbstractSocket::IPv6Protocol) host = '[' + host + ']';
    return QStringLiteral("http://%1:%2").arg(host).arg(port_);
}

void BackendServer::respond(const QHttpServerRequest& raw, QHttpServerResponder&& responder) {
    const HttpRequest request = HttpRequest::from(raw);
    const HttpReply reply = dispatch(request);
    QList<QPair<QByteArray, QByteArray>> headers = reply.headers;
    if (!reply.contentType.isEmpty()) headers.append({"Content-Type", reply.contentType});
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    for (const auto& [name, value] : headers) responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

HttpReply BackendServer::dispatch(const HttpRequest& request) {
    // The update feed is fetched by the updater, which sends no key.
    if (request.path == "/mac/version.json") return updateFeed();

    if (!sameText(request.header("apikey"), settings_.publishableKey.toUtf8())) {
        return HttpReply::error(401, "Invalid API key", "invalid_api_key");
    }
    if (request.body.size() > settings_.uploadLimitBytes) {
        return HttpReply::error(413, "The request body is too large", "payload_too_large");
    }

    if (request.path == "/auth/v1/signup") return auth_->signup(request);
    if (request.path == "/auth/v1/token") return auth_->token(request);

    struct Area {
        QString prefix;
        std::function<HttpReply(const Caller&, const QString&)> handler;
    };
    const Area areas[] = {
        {"/rest/v1/", [&](const Caller& c, const QString& rest) { return rest_->handle(request, c, rest); }},
        {"/storage/v1/object/",
         [&](const Caller& c, const QString& rest) { return objects_->handle(request, c, rest); }},
        {"/functions/v1/character",
         [&](const Caller& c, const QString& rest) {
             if (!rest.isEmpty()) return HttpReply::error(404, "Unknown function");
             return character_->handle(request, c);
         }},
    };
    for (const Area& area : areas) {
        if (!request.path.startsWith(area.prefix)) continue;
        const Result<Caller> caller = auth_->caller(request);
        if (!caller) return caller.refusal();
        return area.handler(caller.value(), request.path.mid(area.prefix.size()));
    }
    return HttpReply::error(404, QStringLiteral("Nothing at %1").arg(request.path), "not_found");
}

HttpReply BackendServer::updateFeed() const {
    QFile file(settings_.updateFeedFile);
    if (settings_.updateFeedFile.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return HttpReply::error(404, "No update feed is configured");
    }
    return HttpReply::bytes(file.readAll(), "application/json");
}
