#pragma once

#include "Caller.h"
#include "HttpReply.h"
#include "HttpRequest.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>

class Auth;
class Database;
class ObjectStore;
class Realtime;
struct BackendSettings;

// The remote procedures under /rest/v1/rpc/. Pairing refusals carry the
// Turkish phrases the pairing window looks for: "kod bulunamadı", "süresi
// dolmuş", "dolu" and "zaten bir çiftin var".
class Procedures {
public:
    Procedures(Database& db, Auth& auth, ObjectStore& objects, Realtime& realtime,
               const BackendSettings& settings);

    HttpReply call(const QString& name, const HttpRequest& request, const Caller& caller);

private:
    HttpReply createCouple(const QJsonObject& args, const Caller& caller);
    HttpReply joinCouple(const QJsonObject& args, const Caller& caller);
    HttpReply renewInvite(const Caller& caller);
    HttpReply leaveCouple(const Caller& caller);
    HttpReply deleteMyAccount(const Caller& caller);
    HttpReply registerDevice(const QJsonObject& args, const Caller& caller);
    HttpReply activateCharacter(const QJsonObject& args, const Caller& caller);
    HttpReply deactivateCharacter(const Caller& caller);

    // A fresh code, unique among the stored ones.
    std::optional<QString> newInviteCode();
    QString inviteExpiry() const;
    // Removes a pair's rows inside the caller's transaction; afterwards,
    // once committed, dissolved() removes its files and ends its channels.
    bool dissolveRows(const QString& coupleId);
    void dissolved(const QString& coupleId);

    bool joinsBlocked(const QString& userId);
    void noteFailedJoin(const QString& userId);

    Database& db_;
    Auth& auth_;
    ObjectStore& objects_;
    Realtime& realtime_;
    const BackendSettings& settings_;
    QElapsedTimer clock_;
    QHash<QString, QList<qint64>> failedJoins_;  // user -> times (ms) of refused joins
};
