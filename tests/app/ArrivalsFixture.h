#pragma once

#include "app/AppDelegate.h"
#include "app/Quiet.h"
#include "app/RateLimit.h"
#include "app/Shield.h"
#include "cloud/CoupleCloud.h"
#include "notes/DeliveryPolicy.h"
#include "notes/NoteDeliveryScene.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/Camera.h"
#include "platform/FrontWindow.h"
#include "platform/Microphone.h"
#include "platform/NotificationHub.h"
#include "platform/PowerProfile.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/KindNamed.h"

#include <QFile>
#include <QList>

#include <memory>
#include <optional>

// A launched delegate on the test reminder file, with every busy signal a
// fake that starts idle, no snooze, no hourly deliveries and default settings.
struct LaunchedDelegate {
    std::shared_ptr<FakeCamera> camera = std::make_shared<FakeCamera>();
    std::shared_ptr<FakeMicrophone> microphone = std::make_shared<FakeMicrophone>();
    std::shared_ptr<FakeFrontWindow> window = std::make_shared<FakeFrontWindow>();
    std::shared_ptr<FakePowerProfile> power = std::make_shared<FakePowerProfile>();
    // "-test" keeps the first-run check away.
    AppDelegate delegate{{"zinvo", "--cloud-test"}};
    // Every note delivery scene that started, in order.
    QList<std::shared_ptr<NoteDeliveryScene>> scenes;
    QMetaObject::Connection watch;

    // `fresh` false keeps what an earlier launch left on disk.
    explicit LaunchedDelegate(bool fresh = true) {
        Settings::set("backendURL", "http://127.0.0.1:9");  // never a live server
        Camera::use(camera);
        Microphone::use(microphone);
        FrontWindow::use(window);
        PowerProfile::use(power);
        Shield::simulated() = false;
        for (const char* key : {"snoozeUntil", "alwaysSeal", "animationStyle"}) {
            Settings::remove(key);
        }
        Settings::remove(Storage::key("lastFull.partner"));
        RateLimit::reset();
        if (fresh) {
            QFile::remove(Storage::file("held-back"));
            ReminderStore& store = ReminderStore::shared();
            while (!store.items().isEmpty()) store.remove(store.items().first().id);
        }

        // A note scene posts vendrixArrived as it starts, while it is the director's current.
        watch =
            QObject::connect(&NotificationHub::shared(), &NotificationHub::vendrixArrived, [this] {
                auto scene =
                    std::dynamic_pointer_cast<NoteDeliveryScene>(delegate.director().current());
                if (scene && !scenes.contains(scene)) scenes << scene;
            });
    }
    ~LaunchedDelegate() {
        QObject::disconnect(watch);
        Camera::use(nullptr);
        Microphone::use(nullptr);
        FrontWindow::use(nullptr);
        PowerProfile::use(nullptr);
        Shield::simulated() = false;
        Shield::setAlwaysSeal(false);
        Quiet::wake();
        RateLimit::reset();
    }

    void launch(bool test = true) { delegate.setupNotes(test); }

    // Launches signed in with `session` on the backend at `address`; each
    // event the cloud client hands to the shell is also added to `handed`.
    // False when an earlier test of this process fixed the client's backend.
    // The cloud client, made by the launch from this test's settings, talks
    // to `address`; false when something made it earlier.
    bool launchOn(const QString& address, const CloudSession& session, QList<CloudEvent>& handed) {
        // Set after the constructor pointed it nowhere.
        Settings::set("backendURL", address);
        SessionStore::save(session);
        launch();
        CoupleCloud& cloud = CoupleCloud::shared();
        if (cloud.backend().url != address) return false;
        cloud.onEvent = [&handed, shell = cloud.onEvent](const CloudEvent& e) {
            handed << e;
            shell(e);
        };
        return true;
    }

    CloudEvent event(const QString& kind, CloudPayload payload = {}) {
        return CloudEvent{.id = ++lastID, .kind = kindNamed(kind), .payload = std::move(payload)};
    }
    void receive(const QString& kind, const QString& text = {}) {
        CloudPayload p;
        if (!text.isEmpty()) p.text = text;
        delegate.arrivals().receive(event(kind, p));
    }

    QList<DeliveryPolicy::Style> styles() const {
        QList<DeliveryPolicy::Style> result;
        for (const auto& s : scenes) result << s->style().value_or(DeliveryPolicy::Style::quick);
        return result;
    }
    std::optional<Reminder> stored(const QString& text) const {
        for (const Reminder& r : ReminderStore::shared().items()) {
            if (r.text == text) return r;
        }
        return std::nullopt;
    }
    bool sealed(const QString& text) const {
        auto r = stored(text);
        return r && r->sealed.value_or(false) && SealedTray::shared().order().contains(r->id);
    }

    qint64 lastID = 0;
};
