/*
 * Keeps a row of gift windows in step with an ordered list and with the gift file. `items_` gives
 * the order and so each box's slot, while `windows_` holds the window and layers under the same
 * id; add() fills both and open() takes the gift out of both. Opening writes the file at once,
 * adding does so on request, and restore() feeds the file's gifts back through add() without
 * writing.
 */
#include "moments/GiftTray.h"

#include "moments/GiftBox.h"
#include "moments/SurpriseReveal.h"
#include "platform/DataFile.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Storage.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Shelf.h"
#include "stage/StageWindow.h"

#include <QCursor>
#include <QJsonArray>

GiftTray& GiftTray::shared() {
    return Services::get<GiftTray>();
}

GiftTray::~GiftTray() {
    for (const Parked& p : windows_) p.window->dismiss();
}

QString GiftTray::filePath() {
    return Storage::file("gifts");
}

std::optional<QUuid> GiftTray::firstID() const {
    if (items_.isEmpty()) return std::nullopt;
    return items_.first().id;
}

StageWindow* GiftTray::window(const QUuid& id) const {
    auto it = windows_.constFind(id);
    return it == windows_.constEnd() ? nullptr : it->window.get();
}

QRectF GiftTray::slot(int index) const {
    return QRectF(Shelf::giftsX() + index * kSlotWidth, Shelf::bottom() - 6, kSlotWidth,
                  kSlotHeight);
}

void GiftTray::add(const Surprise& gift, bool save) {
    if (windows_.contains(gift.id)) return;
    // Counted before the append below, so the newcomer gets the next free slot: with two gifts
    // parked it is index 2, which starts 140 points right of the first.
    const int i = count();
    auto window = StageWindow::make(slot(i), WindowLevel::floating, true);
    auto [box, lid] = GiftBox::make(Geo::primary().backingScale);
    box->setAnchorPoint(QPointF(0.5, 0));
    // 35 is the middle of the 70-point slot, and -56 is the box's own height below the window's
    // lower edge, so it starts out of sight and the move below lifts it in.
    box->setPosition(QPointF(35, -56));
    window->root()->addSublayer(box);

    StageView& view = window->stageView();
    view.setHitArea([](QPointF) { return true; });
    view.setHoverCursor(QCursor(Qt::PointingHandCursor));
    const QUuid id = gift.id;
    // The tray lives as long as the program's services; the window goes first.
    view.onClick = [this, id](QPointF) { open(id); };
    window->show();
    move(*box, QPointF(35, 6), 0.3, Timing::EaseInEaseOut, Spring::soft);

    windows_.insert(id, Parked{window, box, lid});
    items_.append(gift);
    if (save) this->save();
    Shelf::relayout();
    emit NotificationHub::shared().vendrixArrived();
}

void GiftTray::open(const QUuid& id) {
    qsizetype index = -1;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_[i].id == id) {
            index = i;
            break;
        }
    }
    // The window stays up for 0.8 s after a gift is opened; a second click in that time finds no
    // entry and ends here.
    if (index < 0 || !windows_.contains(id)) return;
    const Surprise gift = items_.takeAt(index);
    const Parked parked = windows_.take(id);
    save();

    const QRectF f = parked.window->frame();
    const QPointF at(f.center().x(), f.y() + 40);
    GiftBox::pop(*parked.lid, *parked.box, Geo::primary(), at);
    wait(0.35, [gift, at] { SurpriseReveal::open(gift, at); });
    // The tray lives as long as the program's services.
    wait(0.8, [this, window = parked.window] {
        // The gift left `items_` at the click, so relayout() now gives each gift behind it the
        // slot one further left.
        window->dismiss();
        relayout();
        Shelf::relayout();
    });
}

void GiftTray::restore() {
    const auto text = DataFile::read(filePath());
    if (!text) return;
    const auto json = Json::parse(*text);
    const auto gifts = json ? Surprise::listFromJson(*json) : std::nullopt;
    if (!gifts) {
        // The only copy of the gifts in it: kept for recovery, never overwritten.
        DataFile::keepAside(filePath());
        return;
    }
    // Saving inside this loop would hand the file a list of one gift after the first round, while
    // the others were not yet in `items_`.
    for (const Surprise& gift : *gifts) add(gift, false);
}

void GiftTray::relayout() {
    for (int i = 0; i < count(); ++i) {
        auto it = windows_.constFind(items_[i].id);
        if (it != windows_.constEnd()) it->window->setFrame(slot(i));
    }
}

void GiftTray::save() const {
    QJsonArray array;
    for (const Surprise& gift : items_) array.append(gift.toJson());
    // Written whole into a new file that then replaces the old one.
    DataFile::writeSoon(filePath(), Json::serialize(array));
}
