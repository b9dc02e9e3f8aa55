#include "moments/ClipShare.h"

#include "keepsakes/StampBook.h"
#include "moments/HandoffSession.h"
#include "moments/SharedDrawer.h"
#include "notes/Outbox.h"
#include "notes/Portal.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

std::optional<SharedItem> ClipShare::readClipboard() {
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    if (text.isEmpty()) return std::nullopt;
    return SharedItem{.sent = true, .text = text, .date = RunLoop::now()};
}

void ClipShare::sendCurrentClipboard() {
    auto item = readClipboard();
    if (!item) return;
    SharedDrawer::shared().add(*item);
    Outbox::shared().add(OutItem::Kind::clip, item->text);
    StampBook::shared().count("shares");
    // Global points are y-up from the primary screen's bottom-left corner.
    QScreen* primary = QGuiApplication::primaryScreen();
    const QPoint cursor = QCursor::pos();
    const QPointF from(cursor.x(), primary ? primary->geometry().height() - cursor.y() : 0);
    Portal::send(HandoffSession::card("paperplane.fill", 54), from, primary,
                 T("Panondaki ona gitti ✈️"));
}
