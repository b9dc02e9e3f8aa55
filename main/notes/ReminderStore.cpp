#include "notes/ReminderStore.h"

#include "platform/DataFile.h"
#include "platform/Log.h"
#include "platform/NotificationHub.h"
#include "platform/Services.h"
#include "platform/Storage.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

ReminderStore& ReminderStore::shared() {
    return Services::get<ReminderStore>();
}

ReminderStore::ReminderStore() = default;

QString ReminderStore::filePath() const {
    return Storage::folder() + "/" + fileName_;
}

void ReminderStore::useTestStore() {
    fileName_ = "reminders-test.json";
    DataFile::remove(filePath());
}

void ReminderStore::start() {
    // Read once: the text that passes the check is the one kept.
    std::optional<QList<Reminder>> loaded;
    std::optional<QList<QByteArray>> elements;
    auto readable = [&loaded, &elements](const QByteArray& text) {
        // Each item is parsed on its own: the file holds every letter ever
        // received, and one document that size costs three times as much to
        // parse, most of it growing a single buffer.
        loaded.reset();
        elements = Json::splitArray(text);
        if (!elements) return false;
        QList<Reminder> items;
        items.reserve(elements->size());
        for (const QByteArray& element : *elements) {
            auto item = Reminder::fromText(element);
            if (!item) return false;
            items.append(std::move(*item));
        }
        loaded = std::move(items);
        return true;
    };
    // A damaged file is kept aside and its previous copy read instead.
    if (auto text = DataFile::readRecovering(filePath(), readable); text && loaded) {
        items_ = std::move(*loaded);
        // What was read is written back as it stands until it changes.
        const bool asRead = elements && elements->size() == items_.size();
        encoded_ = ChunkedTexts();
        dirty_.clear();
        for (qsizetype i = 0; i < items_.size(); ++i)
            appendEncoded(asRead ? (*elements)[i] : QByteArray());
        changed(nullptr, nullptr);
    }
    scheduleCheck(kStartDelay);
}

void ReminderStore::add(const Reminder& reminder) {
    // An arrival read twice (the record of the first reading lost) is one item.
    if (this->reminder(reminder.id)) return;
    items_.append(reminder);
    appendEncoded(QByteArray());
    changed(nullptr, &items_.last());
    save();
    // One check for a burst of items (the partner's notes arriving one by
    // one): each check writes the file again.
    if (addCheckDue_) return;
    addCheckDue_ = true;
    std::weak_ptr<bool> alive = alive_;
    wait(kAddCheckDelay, [this, alive] {
        if (!alive.lock()) return;
        addCheckDue_ = false;
        check();
    });
}

void ReminderStore::update(const QUuid& id, const std::function<void(Reminder&)>& edit) {
    for (qsizetype i = 0; i < items_.size(); ++i) {
        Reminder& r = items_[i];
        if (r.id == id) {
            if (watchers_.empty()) {
                edit(r);
            } else {
                const Reminder before = r;
                edit(r);
                changed(&before, &r);
            }
            touch(i);
            save();
            return;
        }
    }
}

void ReminderStore::remove(const QUuid& id) {
    removeWhere([&](const Reminder& r) { return r.id == id; });
    save();
}

void ReminderStore::markDone(const QUuid& id) {
    update(id, [](Reminder& r) { r.done = true; });
}

std::optional<Reminder> ReminderStore::reminder(const QUuid& id) const {
    for (const Reminder& r : items_) {
        if (r.id == id) return r;
    }
    return std::nullopt;
}

QList<Reminder> ReminderStore::pinned() const {
    QList<Reminder> open;
    for (const Reminder& r : items_) {
        if (isPinned(r)) open.append(r);
    }
    return open;
}

QList<Reminder> ReminderStore::letters() const {
    // Each date read once: comparing local times asks the time zone every time,
    // and moving whole reminders while sorting costs more than moving indices.
    QList<std::pair<qint64, qsizetype>> order;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const Reminder& r = items_[i];
        if (!r.delivered || !r.isLetter()) continue;
        order.append({r.due.isValid() ? r.due.toMSecsSinceEpoch() : LLONG_MIN, i});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Reminder> result;
    result.reserve(order.size());
    for (const auto& [due, i] : order) result.append(items_[i]);
    return result;
}

void ReminderStore::touch(qsizetype i) {
    encoded_.set(i, QByteArray());
    dirty_.push_back(i);
}

void ReminderStore::appendEncoded(QByteArray text) {
    if (text.isNull()) dirty_.push_back(encoded_.size());
    encoded_.append(std::move(text));
}

void ReminderStore::changed(const Reminder* before, const Reminder* after) const {
    for (const Watcher& watcher : watchers_) watcher(before, after);
}

qsizetype ReminderStore::removeWhere(const std::function<bool(const Reminder&)>& gone) {
    // Rare (a letter deleted, notices purged): the texts are gathered anew.
    if (std::none_of(items_.cbegin(), items_.cend(), gone)) return 0;
    const ChunkedTexts before = std::move(encoded_);
    encoded_ = ChunkedTexts();
    dirty_.clear();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (gone(items_[i])) {
            changed(&items_[i], nullptr);
            continue;
        }
        if (kept != i) items_[kept] = std::move(items_[i]);
        appendEncoded(before.at(i));
        ++kept;
    }
    const qsizetype removed = items_.size() - kept;
    items_.resize(kept);
    return removed;
}

void ReminderStore::save() {
    if (savesHeld_ > 0) return;  // the check saves once its hooks are done
    // Written whole through a temporary file, so a crash never leaves half a
    // list. Only what changed is encoded here; the rest is joined on the
    // writer thread from texts shared with the list, not copied.
    for (const qsizetype i : dirty_) {
        if (encoded_.at(i).isNull()) encoded_.set(i, Json::serialize(items_[i].toJson()));
    }
    dirty_.clear();
    DataFile::writeSoonBy(filePath(), [path = filePath(), texts = encoded_] {
        return DataFile::write(path, texts.joinedArray());
    });
    NotificationHub::shared().postDataChanged();
}

void ReminderStore::scheduleCheck(double seconds) {
    std::weak_ptr<bool> alive = alive_;
    timer_.startOnce(std::max(seconds, kMinDelay), [this, alive] {
        if (alive.lock()) check();
    });
}

Reminder ReminderStore::nextInstance(const Reminder& r, const QDateTime& now) {
    const QUuid series = r.seriesID.value_or(r.id);
    // A new occurrence replaces the previous one still open on screen.
    QList<QUuid> closed;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        Reminder& other = items_[i];
        if (other.id != r.id && other.seriesID.value_or(other.id) == series && other.delivered &&
            !other.done) {
            const Reminder before = other;
            other.done = true;
            touch(i);
            changed(&before, &other);
            closed.append(other.id);
        }
    }
    for (const QUuid& id : closed) {
        if (expire) expire(id);
    }

    Reminder next = r;
    next.id = Json::newUuid();
    next.seriesID = series;
    next.delivered = false;
    next.done = false;
    next.stamp.reset();
    next.reply.reset();
    if (r.hasInterval()) {
        // A late delivery never schedules a burst of catch-up repeats.
        next.due = std::max(r.due.addMSecs(qint64(*r.repeatEvery * 1000)), now.addSecs(10));
    } else {
        // Whole calendar days in local time keep the wall-clock time across DST.
        QDateTime local = r.due.toLocalTime();
        do {
            local = local.addDays(1);
        } while (local <= now);
        next.due = local.toUTC();
    }
    items_.append(next);
    appendEncoded(QByteArray());
    changed(nullptr, &items_.last());
    return next;
}

void ReminderStore::check() {
    const QDateTime now = RunLoop::now();
    // Asked only when an own item is due: the answer polls the camera, the
    // microphone and the windows, and most checks have nothing to deliver.
    std::optional<bool> heldNow;
    auto held = [&] {
        if (!heldNow) heldNow = holdDeliveries && holdDeliveries();
        return *heldNow;
    };

    QList<Reminder> due;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        Reminder& r = items_[i];
        if (r.delivered || r.done || r.due > now) continue;
        if (r.kind != Reminder::Kind::partner && held()) continue;
        const Reminder before = r;
        r.delivered = true;
        touch(i);
        changed(&before, &r);
        due.append(r);
    }

    // The hooks may call back into the store; this walks its own copies.
    // What they change is written once, with the rest of the check.
    ++savesHeld_;
    for (const Reminder& r : due) {
        if (r.repeats()) nextInstance(r, now);
        if (deliver) deliver(r);
    }
    --savesHeld_;

    QList<QUuid> expired;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        Reminder& r = items_[i];
        if (r.delivered && !r.done && r.expires && *r.expires <= now) {
            const Reminder before = r;
            r.done = true;
            touch(i);
            changed(&before, &r);
            expired.append(r.id);
        }
    }
    for (const QUuid& id : expired) {
        if (expire) expire(id);
    }

    // Finished notices leave a week after their due time; letters stay for good.
    const QDateTime purgeBefore = now.addSecs(-kPurgeAfterSeconds);
    const qsizetype purged = removeWhere(
        [&](const Reminder& r) { return r.done && !r.isLetter() && r.due < purgeBefore; });

    // Written only when this check changed something: the list holds every
    // letter ever received, and most checks find nothing to do.
    if (!due.isEmpty() || !expired.isEmpty() || purged > 0) save();

    double delay = kMaxDelay;
    bool waitingForHold = false;
    for (const Reminder& r : items_) {
        std::optional<QDateTime> next;
        if (!r.delivered && !r.done) {
            next = r.due;
            if (r.due <= now) waitingForHold = true;
        } else if (r.delivered && !r.done && r.expires) {
            next = r.expires;
        }
        if (next && *next > now) delay = std::min(delay, now.msecsTo(*next) / 1000.0);
    }
    if (waitingForHold && held()) delay = std::min(delay, kHeldRetry);
    scheduleCheck(std::min(delay, kMaxDelay));
    if (checked) checked();
}
