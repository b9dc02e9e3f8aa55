#pragma once

#include "cloud/CloudTrouble.h"
#include "cloud/PairStatus.h"
#include "cloud/SendOutcome.h"

#include <QString>

#include <functional>
#include <optional>

class CoupleCloud;
class QObject;

// The pair's connection as the home window shows it, read from the cloud
// client here so that no window includes the client. Leaving the pair is a
// HomeActions callback the shell fills in.
struct PairConnection {
    PairStatus status;
    std::optional<QString> partnerName;
    bool live = false;
    CloudTrouble trouble = CloudTrouble::none;
    // What a send would become now.
    SendOutcome sending;
    // The partner ended the pair since this computer last paired.
    bool partnerLeft = false;

    bool reachable() const { return trouble == CloudTrouble::none; }

    static PairConnection of(const CoupleCloud& cloud);
    // The shared client's.
    static PairConnection now();
    // Calls `changed` whenever the shared client's status, partner, channel
    // or reach changes, for as long as `context` lives.
    static void watch(QObject* context, const std::function<void()>& changed);
};
