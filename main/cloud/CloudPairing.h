#pragma once

#include "cloud/CloudCore.h"
#include "platform/RunLoop.h"
#include "platform/Task.h"

#include <QJsonObject>
#include <QString>

class CoupleCloud;

// The pairing and membership calls of the client: opening, renewing and
// joining an invite, polling while the invite waits, leaving the pair, and
// confirming that the partner has left.
class CloudPairing {
  public:
    explicit CloudPairing(CoupleCloud& cloud);

    Task<CloudResult<QString>> createInvite(QString name);
    Task<CloudResult<void>> join(QString text, QString name);
    Task<CloudResult<QString>> renewInvite();
    // The invite code in a pasted link or a typed code: the last "/" piece,
    // upper case, letters and digits only.
    static QString code(const QString& from);
    Task<void> leave();
    void setMyName(const QString& name);

    // A partner's "left" row: refreshes a few times until the pair is gone.
    Task<void> confirmPartnerLeft();
    // The pair ended without this user leaving it.
    void partnerDidLeave();

    // Refreshes every 4 s while an invite waits.
    void startWaiting();
    void stopWaiting() { waitTimer_.stop(); }
    bool waiting() const { return waitTimer_.isActive(); }

    // Set while this user ends the pair, so that the end is not taken for
    // the partner's leaving.
    bool leaving = false;

  private:
    Task<CloudResult<QString>> rpc(QString name, QJsonObject args);

    CoupleCloud& cloud_;
    Timer waitTimer_;
};
