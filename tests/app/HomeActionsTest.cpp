#include "app/AppDelegate.h"
#include "keepsakes/StampMoment.h"
#include "notes/Outbox.h"
#include "notes/Portal.h"
#include "platform/Layer.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "stage/SendGate.h"
#include "stage/Toast.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

Screen laptop() {
    Screen s;
    s.name = "fake";
    s.frame = QRectF(0, 0, 1440, 900);
    s.visibleFrame = QRectF(0, 0, 1440, 876);
    return s;
}

QtMessageHandler& previousHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

void quiet(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith("This plugin does not support")) return;
    if (previousHandler()) previousHandler()(type, context, message);
}

struct Desktop {
    VirtualTime vt;
    Desktop() {
        previousHandler() = qInstallMessageHandler(quiet);
        Screens::setFake(QList<Screen>{laptop()});
        StampMoment::menuBarAnchor().reset();
        SendGate::resetForTesting();
    }
    ~Desktop() {
        Screens::setFake(std::nullopt);
        qInstallMessageHandler(previousHandler());
    }
};

QString findText(const Layer& layer) {
    if (!layer.string().isEmpty()) return layer.string();
    for (const LayerPtr& sub : layer.sublayers()) {
        if (QString text = findText(*sub); !text.isEmpty()) return text;
    }
    return {};
}

QString toastText() {
    return Toast::current() ? findText(*Toast::current()->root()) : QString();
}

}  // namespace

TEST(HomeActionsEffects, EachSceneMomentIsGatedFlownToastedAndRecorded) {
    Desktop d;
    AppDelegate delegate({"zinvo"});
    const HomeActions actions = delegate.makeHomeActions();
    const struct {
        const char* name;
        HomeActions::Action HomeActions::*action;
        const char* key;
        const char* toast;
        OutItem::Kind kind;
    } rows[] = {
        {"heart", &HomeActions::heart, "heart", "Kalbin ona gitti ❤️", OutItem::Kind::heart},
        {"missYou", &HomeActions::missYou, "missYou", "Onu özlediğini söyledin 🥺",
         OutItem::Kind::missYou},
        {"goodnight", &HomeActions::goodnight, "goodnight", "İyi geceler dedin 🌙",
         OutItem::Kind::goodnight},
        {"peek", &HomeActions::peek, "peek", "Karakterin onun ekranının altından bakacak 👀",
         OutItem::Kind::peek},
        {"windowSit", &HomeActions::windowSit, "window",
         "Karakterin onun penceresine oturacak 🪟", OutItem::Kind::window},
        {"notch", &HomeActions::notch, "notch", "Karakterin onun notch'undan sarkacak 👋",
         OutItem::Kind::notch},
    };
    for (const auto& r : rows) {
        const int before = int(Outbox::shared().items().size());
        (actions.*(r.action))();
        RunLoop::advance(Portal::kFlightSeconds + 0.05);
        EXPECT_EQ(toastText(), QString(r.toast)) << r.name;
        ASSERT_EQ(int(Outbox::shared().items().size()), before + 1) << r.name;
        EXPECT_EQ(Outbox::shared().items().first().kind, r.kind) << r.name;
        EXPECT_FALSE(Outbox::shared().items().first().text) << r.name;

        // The same key is now cooling down: a second press sends nothing.
        (actions.*(r.action))();
        RunLoop::advance(Portal::kFlightSeconds + 0.05);
        EXPECT_EQ(int(Outbox::shared().items().size()), before + 1) << r.name << " twice";
        EXPECT_FALSE(SendGate::allow(r.key)) << r.name << " gated under " << r.key;
        RunLoop::advance(Portal::kSeconds + 2.5);
    }
}
