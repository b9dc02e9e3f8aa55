#pragma once

#include "Caller.h"
#include "HttpReply.h"
#include "HttpRequest.h"
#include "RateLimiter.h"

#include <QJsonObject>

#include <optional>

class Auth;
class Clock;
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
               const Clock& clock, const BackendSettings& settings);

    HttpReply call(const QString& name, const HttpRequest& request, const Caller& caller);

    // A display name, in characters; the hosted database and the program keep the same.
    static constexpr int kMaxNameLength = 100;

  private:
    // One call's arguments, its caller and where it came from.
    struct Call {
        const QJsonObject& args;
        const Caller& caller;
        const QString& address;
    };

    HttpReply createCouple(const Call& call);
    HttpReply joinCouple(const Call& call);
    HttpReply renewInvite(const Call& call);
    HttpReply leaveCouple(const Call& call);
    HttpReply myCouple(const Call& call);
    HttpReply deleteMyAccount(const Call& call);
    HttpReply registerDevice(const Call& call);
    HttpReply activateCharacter(const Call& call);
    HttpReply deactivateCharacter(const Call& call);

    // A fresh code, unique among the stored ones.
    std::optional<QString> newInviteCode();
    QString inviteExpiry() const;
    // Removes a pair's rows inside the caller's transaction; afterwards,
    // once committed, dissolved() removes its files and ends its channels.
    bool dissolveRows(const QString& coupleId);
    void dissolved(const QString& coupleId);

    void noteFailedJoin(const Call& call);

    Database& db_;
    Auth& auth_;
    ObjectStore& objects_;
    Realtime& realtime_;
    const Clock& clock_;
    const BackendSettings& settings_;
    RateLimiter failedJoinsByUser_;
    RateLimiter failedJoinsByAddress_;
};
