#include "stage/SendGate.h"

#include "platform/EventKind.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "stage/Geo.h"
#include "stage/Toast.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace SendGate {

namespace {

Memory& memory() {
    return Services::get<Memory>();
}

}  // namespace

double cooldown(const QString& kind) {
    return EventKinds::coolDownSeconds(kind);
}

bool allow(const QString& kind) {
    Memory& m = memory();
    const double now = RunLoop::uptime();
    const auto last = m.last.constFind(kind);
    if (last != m.last.cend() && now - *last < cooldown(kind)) {
        if (now - m.lastWarning > kWarningInterval) {
            m.lastWarning = now;
            const double left = cooldown(kind) - (now - *last);
            const QString seconds = QString::number(qint64(std::floor(left)) + 1);
            const Screen primary = Geo::primary();
            QPointF above;
            if (const auto& anchor = Geo::menuBarAnchor()) {
                above = QPointF(anchor->x(), anchor->y() - 70);
            } else {
                above = QPointF(primary.frame.center().x(),
                                primary.frame.y() + primary.frame.height() - 90);
            }
            Toast::show(T("Az önce gönderdin 💕 %@ sn sonra tekrar", seconds), above, primary);
        }
        return false;
    }
    m.last.insert(kind, now);
    return true;
}

void resetForTesting() {
    memory() = Memory{};
}

}  // namespace SendGate
