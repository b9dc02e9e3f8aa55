#pragma once

#include <QDateTime>
#include <QString>

// The signed-in user behind a request, with their pair as it stands now.
struct Caller {
    QString userId;
    QString coupleId;        // empty when not in a pair
    QString partnerId;       // empty while the pair waits for its second member
    QDateTime tokenExpires;  // of the access token that named the caller

    bool inPair() const { return !coupleId.isEmpty(); }
    bool hasPartner() const { return !partnerId.isEmpty(); }
};
