#pragma once

#include "cloud/CloudBackend.h"
#include "cloud/CloudCore.h"
#include "cloud/CloudProfile.h"
#include "cloud/CloudRequest.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// The anonymous session of one profile and every request signed with it:
// the stored session, one shared renewal at a time, and a new sign-up when
// the backend has forgotten the account of a client without a pair.
class CloudSessionKeeper : public QObject {
    Q_OBJECT
  public:
    CloudSessionKeeper(CloudBackend backend, CloudProfile profile, QObject* parent = nullptr);

    const std::optional<CloudSession>& session() const { return session_; }
    // Reads the stored session. A file that is there but does not read is
    // moved aside, and the sign-up that follows counts as an account reset
    // when the pair was known.
    void load();
    // Forgets the session and removes its file.
    void clear();

    // A session that is not due for renewal, renewed or signed up if need be.
    Task<CloudResult<void>> ensure();
    Task<CloudResult<QByteArray>> request(CloudRequest request);
    // A request without body, read as JSON (a bare value allowed).
    Task<CloudResult<QJsonValue>> json(QString method, QString path);
    // The same, when the answer must be a list of objects.
    Task<CloudResult<QList<QJsonObject>>> jsonRows(QString method, QString path);

    // Whether the pair was complete when last seen: a sign-up that replaces
    // a lost account is then reported as an account reset.
    std::function<bool()> believedPaired;
    // Every adopted session, once saved.
    std::function<void(const CloudSession&)> onAdopted;
    // After every exchange with the backend that tells how the connection
    // stands: none once it answered, else what kept it from answering. A
    // refused renewal is told only once it is known for what it is.
    std::function<void(CloudTrouble trouble)> onReach;

  private:
    Task<CloudResult<void>> renew();
    Task<CloudResult<CloudSession>> authenticate(QString path, QJsonObject fields);
    void adopt(const CloudSession& session);
    QNetworkAccessManager& network();

    CloudBackend backend_;
    CloudProfile profile_;
    // The client's HTTP session; what it still awaits goes with it.
    QNetworkAccessManager network_;
    std::optional<CloudSession> session_{};
    std::optional<Task<CloudResult<void>>> renewal_{};
    bool lost_ = false;  // the stored session was damaged: its account is gone
};
