#pragma once

#include "cloud/CoupleCloud.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "support/BackendClient.h"
#include "support/LocalBackend.h"
#include "support/SendStates.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <list>
#include <memory>

// Cloud clients of a test's own, each with a profile of its own, to see what
// a send does and tells in every state: one that finds no backend, with or
// without a pair known from before (SendStates), and one paired through a
// local backend, whose sends are delivered. Their settings go with them.
class SendClients {
  public:
    SendClients() = default;
    SendClients(const SendClients&) = delete;
    SendClients& operator=(const SendClients&) = delete;
    ~SendClients() {
        clouds_.clear();
        for (const CloudProfile& p : profiles_)
            Settings::remove(p.key(CoupleCloud::kPairedKnownKey));
    }

    // Nothing answers at its address.
    CoupleCloud& in(const SendState& state) { return offline(state.pairedKnown); }
    CoupleCloud& offline(bool pairedKnown) {
        const CloudProfile profile = next();
        Settings::set(profile.key(CoupleCloud::kPairedKnownKey), pairedKnown);
        return add(CloudBackend{"http://127.0.0.1:9", CloudConfig::kDefaultKey}, profile);
    }

    // Signed in on `server` as one of two users paired there; null when it
    // did not come up paired.
    CoupleCloud* paired(const LocalBackend& server) {
        address_ = server.address();
        BackendClient backend(address_);
        const BackendClient::User me = backend.signUp();
        partner_ = backend.signUp();
        if (backend.pair(me, partner_).isEmpty()) return nullptr;
        const CloudProfile profile = next();
        SessionStore::save(CloudSession{me.token, me.refresh, me.id, RunLoop::now().addSecs(3600)},
                           profile.file("session"));
        CoupleCloud& cloud = add(CloudBackend{server.address(), kBackendKey}, profile);
        cloud.start();
        return waitUntil([&] { return cloud.isPaired(); }) ? &cloud : nullptr;
    }
    // The kinds of the events that partner can read, oldest first.
    QStringList partnerEvents() {
        QStringList kinds;
        const QJsonValue rows =
            BackendClient(address_).call(&partner_, "GET", "/rest/v1/events?select=kind&order=id");
        for (const QJsonValue& row : rows.toArray()) kinds << row.toObject()["kind"].toString();
        return kinds;
    }

  private:
    // A prefix never used before in this process, so no setting is shared.
    CloudProfile next() {
        static int made = 0;
        profiles_ << CloudProfile{QString("send-client-%1.").arg(++made), folder_.path()};
        return profiles_.last();
    }
    CoupleCloud& add(CloudBackend backend, CloudProfile profile) {
        clouds_.push_back(std::make_unique<CoupleCloud>(std::move(backend), std::move(profile)));
        return *clouds_.back();
    }

    QTemporaryDir folder_;
    QString address_;
    BackendClient::User partner_;
    QList<CloudProfile> profiles_;
    std::list<std::unique_ptr<CoupleCloud>> clouds_;
};
