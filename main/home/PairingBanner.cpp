/*
 * Paints a card with an icon on the left, two texts in the middle and a capsule on the right, all
 * as one button. The two flags are set at construction and pick the wording. The capsule's wording
 * sets its width, and textWidth() gives the texts what remains. heightForWidth() and
 * paintContent() both measure with that width and the same fonts, so the height asked for fits
 * what is drawn.
 */
#include "home/PairingBanner.h"

#include "home/HomeKit.h"
#include "platform/Lang.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QPainter>

#include <cmath>

PairingBanner::PairingBanner(bool waiting, bool partnerLeft, QWidget* parent)
    : PressStyle(false, parent), waiting_(waiting), partnerLeft_(partnerLeft) {
    setAccessibleName(title());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString PairingBanner::title() const {
    // `waiting_` is tested first, so `partnerLeft_` counts only when it is false.
    if (waiting_) return T("Davetin gönderildi, sevgilin bekleniyor");
    return partnerLeft_ ? T("Sevgilin eşleşmeyi sonlandırdı") : T("Önce sevgilinle eşleş");
}

QString PairingBanner::subtitle() const {
    return waiting_ ? T("Linki ona gönderdin mi? Kodu tekrar görmek için tıkla.")
                    : T("Davet linki oluştur ve ona gönder. Eşleştikten sonra gönderdiklerin ona "
                        "gider.");
}

QString PairingBanner::capsule() const {
    return waiting_ ? T("Kodu gör") : T("Eşleş");
}

double PairingBanner::textWidth(double width) const {
    const double capsuleW = HomeKit::textWidth(capsule(), PanelKit::font(13, QFont::DemiBold)) + 28;
    // Takes off the border inset, the padding, the icon and its gap, 4 and 12 before the capsule,
    // and the capsule itself. At width 460 with capsule text 60 wide, capsuleW is 88 and 280
    // remains.
    return width - 2 - 24 - 38 - 12 - 4 - 12 - capsuleW;
}

int PairingBanner::heightForWidth(int width) const {
    const double w = textWidth(width);
    const double h = HomeKit::textHeight(title(), PanelKit::font(14, QFont::DemiBold), w, 2) + 2 +
                     HomeKit::textHeight(subtitle(), PanelKit::font(12), w, 2);
    // The 38 px icon sets the least height: texts 30 high give 38 + 24 + 2 = 64, texts 50 high
    // give 76.
    return int(std::ceil(std::max(h, 38.0) + 24 + 2));
}

void PairingBanner::paintContent(QPainter& p, const QRectF& rect) {
    const bool d = dark();
    const QRectF box = rect.adjusted(1, 1, -1, -1);
    p.setBrush(Palette::accentSoft().resolve(d));
    p.setPen(QPen(Palette::accent().resolve(d), 1.5));
    p.drawRoundedRect(box, 14, 14);
    const QRectF inner = box.adjusted(12, 12, -12, -12);
    AppIcons::paint(p, QRectF(inner.left(), inner.center().y() - 19, 38, 38), "nav_together",
                    Palette::accent().resolve(d), Palette::accent().resolve(d));

    const QFont capFont = PanelKit::font(13, QFont::DemiBold);
    const double capW = HomeKit::textWidth(capsule(), capFont) + 28;
    const QRectF cap(inner.right() - capW, inner.center().y() - 15, capW, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::accent().resolve(d));
    p.drawRoundedRect(cap, 15, 15);
    p.setFont(capFont);
    p.setPen(Qt::white);
    p.drawText(cap, Qt::AlignCenter, capsule());

    // Must agree with the terms in textWidth(): at width 460 the texts run from 63 to 343, and a
    // capsule 88 wide starts at 359.
    const double left = inner.left() + 38 + 12;
    const double w = textWidth(rect.width());
    const QFont titleFont = PanelKit::font(14, QFont::DemiBold);
    const QFont subFont = PanelKit::font(12);
    const double h = HomeKit::textHeight(title(), titleFont, w, 2) + 2 +
                     HomeKit::textHeight(subtitle(), subFont, w, 2);
    double y = inner.center().y() - h / 2;
    y += 2 + HomeKit::drawText(p, QRectF(left, y, w, 40), title(), titleFont,
                               Palette::ink().resolve(d), 2);
    HomeKit::drawText(p, QRectF(left, y, w, 40), subtitle(), subFont, Palette::muted().resolve(d),
                      2);
}
