#include "home/DailyQuestionCard.h"

#include "cloud/Side.h"
#include "games/GameStore.h"
#include "home/HomeKit.h"
#include "platform/Lang.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QPainter>

DailyQuestionCard::DailyQuestionCard(QWidget* parent) : PressStyle(false, parent) {
    setAccessibleName(T("Günün sorusu"));
    setFixedHeight(76);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&GameStore::shared(), &GameStore::changed, this, [this] { update(); });
}

bool DailyQuestionCard::highlighted() const {
    return GameStore::shared().needsYou(Side::me).contains(GameKind::daily);
}

void DailyQuestionCard::paintContent(QPainter& p, const QRectF& rect) {
    const bool d = dark();
    const bool on = highlighted();
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(on ? Palette::accentSoft().resolve(d) : Palette::card().resolve(d));
    p.setPen(QPen(on ? Palette::accent().resolve(d) : Palette::line().resolve(d), 1));
    p.drawRoundedRect(box, 14, 14);
    const QRectF inner = box.adjusted(16, 12, -16, -12);
    const QColor accent = Palette::accent().resolve(d);
    const QColor muted = Palette::muted().resolve(d);
    // The game's own icon once the games bring it.
    const QString game = GameKinds::icon(GameKind::daily);
    const QString icon = AppIcons::hasIcon(game) ? game : "calendar";
    AppIcons::paint(p, QRectF(inner.left(), inner.center().y() - 17, 34, 34), icon, accent, accent);
    AppIcons::paint(p, QRectF(inner.right() - 11, inner.center().y() - 5.5, 11, 11),
                    "chevron.right", muted, muted);
    const double left = inner.left() + 34 + 12;
    const double w = inner.right() - 11 - 8 - left;
    const GameStore& games = GameStore::shared();
    double y = inner.top();
    y += 2 + HomeKit::drawText(p, QRectF(left, y, w, 16), T("Günün sorusu"),
                               PanelKit::font(11, QFont::DemiBold), muted, 1);
    y += 2 + HomeKit::drawText(p, QRectF(left, y, w, 20), T(games.state().daily.question()),
                               PanelKit::font(14, QFont::DemiBold), Palette::ink().resolve(d), 1);
    HomeKit::drawText(p, QRectF(left, y, w, 18), games.status(GameKind::daily, Side::me),
                      PanelKit::font(12, QFont::DemiBold), on ? accent : muted, 1);
}
