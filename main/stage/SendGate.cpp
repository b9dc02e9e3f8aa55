/*
 * Decides whether a kind may be sent by comparing the time since its last send with its cool-down.
 * The last send comes from memory, or from the settings when this run has none yet. An allowed
 * send is written to both, while partner kinds stay in memory only.
 */
#include "stage/SendGate.h"

#include "platform/EventKind.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "stage/Geo.h"
#include "stage/Toast.h"

#include <QHash>

#include <cmath>
#include <optional>

namespace SendGate {

namespace {

const QString kStoredPrefix = "lastSent.";

Memory& memory() {
    return Services::get<Memory>();
}

bool isStored(const QString& kind) {
    return !kind.startsWith("partner.");
}

void store(const QString& kind, const QDateTime& at) {
    if (isStored(kind)) Settings::set(storedKey(kind), at);
}

// The kind's last send: this run's, else the one stored by an earlier run.
std::optional<QDateTime> lastSend(Memory& m, const QString& kind) {
    // Memory goes first; a stored time is copied into it below, so later checks of that kind skip
    // the settings.
    if (const auto found = m.last.constFind(kind); found != m.last.cend()) return *found;
    if (!isStored(kind)) return std::nullopt;
    const std::optional<QDateTime> stored = Settings::date(storedKey(kind));
    if (stored) m.last.insert(kind, *stored);
    return stored;
}

void warn(double left) {
    // Floor plus one keeps the countdown from showing 0: 12.3 s left reads 13, and 0.4 s reads 1.
    const QString seconds = QString::number(qint64(std::floor(left)) + 1);
    const Screen primary = Geo::primary();
    QPointF above;
    if (const auto& anchor = Geo::menuBarAnchor()) {
        above = QPointF(anchor->x(), anchor->y() - 70);
    } else {
        above =
            QPointF(primary.frame.center().x(), primary.frame.y() + primary.frame.height() - 90);
    }
    Toast::show(T("Az önce gönderdin 💕 %@ sn sonra tekrar", seconds), above, primary);
}

}  // namespace

double cooldown(const QString& kind) {
    return EventKinds::coolDownSeconds(kind);
}

QString storedKey(const QString& kind) {
    return Storage::key(kStoredPrefix + kind);
}

bool allow(const QString& kind) {
    Memory& m = memory();
    const QDateTime now = RunLoop::now();
    if (std::optional<QDateTime> last = lastSend(m, kind)) {
        // Example with a 20 s cool-down: a last send stamped 12:10:00 and a clock at 12:00:00
        // restart the count at 12:00:00, so this call is refused and sending opens again at
        // 12:00:20.
        if (*last > now) {
            // Sent "later" than now: the clock went back. Counting from now
            // waits one cool-down, not until the clock catches up.
            last = now;
            m.last.insert(kind, now);
            store(kind, now);
        }
        const double since = double(last->msecsTo(now)) / 1000;
        // Exactly one full cool-down counts as over.
        if (since < cooldown(kind)) {
            const double uptime = RunLoop::uptime();
            // The stored start value of minus infinity lets the first refusal warn at once.
            if (uptime - m.lastWarning > kWarningInterval) {
                m.lastWarning = uptime;
                warn(cooldown(kind) - since);
            }
            return false;
        }
    }
    // Only allowed sends get here, so repeated refused tries do not lengthen the wait.
    m.last.insert(kind, now);
    store(kind, now);
    return true;
}

void resetForTesting() {
    memory() = Memory{};
    const QString stored = Storage::key(kStoredPrefix);
    for (const QString& key : Settings::keys()) {
        if (key.startsWith(stored)) Settings::remove(key);
    }
}

}  // namespace SendGate
