/*
 * Announces that the user is heading home: it asks the cloud client what would become of a send
 * and, only when that reaches the partner, flies a house card with the arrival time, awards a
 * stamp and hands the item to the outbox. The outcome is read once, before anything happens, and
 * that same value words the toast and goes back to the caller.
 */
#include "moments/OnMyWay.h"

#include "cloud/CoupleCloud.h"
#include "moments/JourneyScene.h"
#include "notes/Outbox.h"
#include "notes/Portal.h"
#include "notes/StampBook.h"
#include "notes/TimeLabel.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "stage/Geo.h"
#include "stage/HandoffSession.h"
#include "stage/Toast.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

SendOutcome OnMyWay::send(double minutes, const QString& note) {
    return send(CoupleCloud::shared(), minutes, note);
}

SendOutcome OnMyWay::send(CoupleCloud& cloud, double minutes, const QString& note) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPointF center = screen ? QRectF(screen->geometry()).center() : QPointF();
    const SendOutcome outcome = cloud.sendOutcome();
    // Without a pair nobody would ever hear of it: nothing flies or is kept.
    if (!outcome.reachesPartner()) {
        Toast::show(SendOutcome::pairFirstText(), Screens::fromQt(center), Geo::primary());
        return outcome;
    }
    // NaN or infinite minutes count as 0 and the rest are held between 0 and the journey's
    // longest, so the rounding below gets a finite number; 10 minutes become 600000 ms.
    const double bounded =
        std::isfinite(minutes) ? std::clamp(minutes, 0.0, JourneyScene::kLongestMinutes) : 0;
    const QDateTime eta = RunLoop::now().addMSecs(qint64(std::llround(bounded * 60 * 1000)));
    const QString suffix = note.isEmpty() ? QString() : " · " + note;
    Portal::send(
        HandoffSession::card("house.fill", 54), center, screen,
        outcome.toast(T("Ona haber verildi: %@'de evdesin 🏠", TimeLabel::clock(eta)) + suffix));
    StampBook::shared().award("on_my_way");
    Outbox::shared().send(cloud,
                          OutItem{.kind = EventKind::onMyWay, .text = note, .minutes = minutes});
    return outcome;
}
