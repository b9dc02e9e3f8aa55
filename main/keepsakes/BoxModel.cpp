#include "keepsakes/BoxModel.h"

#include "notes/ReminderStore.h"
#include "notes/SharedDrawer.h"
#include "notes/SharedList.h"
#include "notes/StampBook.h"
#include "platform/NotificationHub.h"
#include "platform/Services.h"

#include <algorithm>
#include <climits>

namespace {

// Letters are listed newest first, one without a date last.
qint64 dueKey(const Reminder& r) {
    return r.due.isValid() ? r.due.toMSecsSinceEpoch() : LLONG_MIN;
}

bool kept(const Reminder* r) {
    return r && r->delivered && r->isLetter();
}

}  // namespace

BoxModel& BoxModel::shared() {
    return Services::get<BoxModel>();
}

BoxModel::BoxModel(QObject* parent) : QObject(parent) {
    start();
}

BoxModel::BoxModel(Deferred, QObject* parent) : QObject(parent) {}

void BoxModel::start() {
    if (started_) return;
    started_ = true;
    std::weak_ptr<bool> alive = alive_;
    ReminderStore::shared().watch([this, alive](const Reminder* before, const Reminder* after) {
        if (alive.lock()) letterChanged(before, after);
    });
    update(true);
    connect(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged, this,
            [this] { update(false); });
}

void BoxModel::reload() {
    update(true);
}

void BoxModel::update(bool all) {
    // Each part tells its views only when it changed, so a tick on the list
    // leaves the letters alone. An equal part takes the store's copy again,
    // so that the next comparison is of one pointer.
    const auto take = [](auto& mine, auto fresh) {
        const bool same = mine == fresh;
        mine = std::move(fresh);
        return !same;
    };
    const bool list = take(list_, SharedList::shared().items());
    const bool drawer = take(drawer_, SharedDrawer::shared().items());
    if (all) {
        QList<Reminder> fresh = ReminderStore::shared().letters();
        if (fresh != letters_) {
            letters_ = std::move(fresh);
            markLetters(0);
        }
    }
    const bool earned = take(earned_, StampBook::shared().earned());
    const bool letters = lettersDirty_.has_value();
    if (letters) {
        lettersFrom_ = *lettersDirty_;
        lettersDirty_.reset();
    }
    if (list) emit listChanged();
    if (drawer) emit drawerChanged();
    if (letters) emit lettersChanged();
    if (earned) emit earnedChanged();
    emit changed();
}

void BoxModel::markLetters(qsizetype from) {
    lettersDirty_ = std::min(lettersDirty_.value_or(from), from);
}

void BoxModel::letterChanged(const Reminder* before, const Reminder* after) {
    if (!before && !after) {  // the store read its file anew
        letters_ = ReminderStore::shared().letters();
        markLetters(0);
        return;
    }
    const bool was = kept(before), is = kept(after);
    if (!was && !is) return;
    qsizetype at = -1;
    if (was) {
        // Among the letters due when it was, else anywhere.
        const qint64 key = dueKey(*before);
        auto it = std::partition_point(letters_.cbegin(), letters_.cend(),
                                       [key](const Reminder& r) { return dueKey(r) > key; });
        for (; it != letters_.cend() && dueKey(*it) == key; ++it) {
            if (it->id == before->id) {
                at = it - letters_.cbegin();
                break;
            }
        }
        if (at < 0) {
            const auto found = std::find_if(letters_.cbegin(), letters_.cend(),
                                            [&](const Reminder& r) { return r.id == before->id; });
            if (found != letters_.cend()) at = found - letters_.cbegin();
        }
    }
    if (at >= 0 && is && dueKey(letters_[at]) == dueKey(*after)) {
        letters_[at] = *after;
        markLetters(at);
        return;
    }
    if (at >= 0) {
        letters_.remove(at);
        markLetters(at);
    }
    if (is) {
        // After the letters due at the same moment: the newest to arrive last.
        const qint64 key = dueKey(*after);
        const auto it = std::partition_point(letters_.cbegin(), letters_.cend(),
                                             [key](const Reminder& r) { return dueKey(r) >= key; });
        const qsizetype to = it - letters_.cbegin();
        letters_.insert(to, *after);
        markLetters(to);
    }
}
