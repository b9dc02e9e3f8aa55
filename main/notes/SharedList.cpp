#include "notes/SharedList.h"

#include "cloud/TextLimits.h"
#include "notes/StampBook.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <algorithm>

std::function<void()>& SharedList::tickedHook() {
    return Services::get<Hooks>().ticked;
}

SharedList& SharedList::shared() {
    return Services::get<SharedList>();
}

namespace {

// Removals are remembered this long: a computer that syncs less often than
// that could bring a removed entry back.
constexpr qint64 kRemovalMemoryDays = 365;

std::optional<ListState> parse(const QByteArray& text) {
    const auto json = Json::parse(text);
    return json ? ListState::fromJson(*json) : std::nullopt;
}

}  // namespace

SharedList::SharedList(QString key) : key_(std::move(key)) {
    // Read once: the text that passes the check is the one kept.
    std::optional<ListState> read;
    const auto text = DataFile::readRecovering(filePath(), [&read](const QByteArray& data) {
        read = parse(data);
        return read.has_value();
    });
    if (text) {
        if (read) state_ = std::move(*read);
        return;
    }
    // Older builds kept the list in the settings, rewritten whole per entry.
    if (!Settings::contains(key_)) return;
    if (auto state = parse(Settings::bytes(key_))) state_ = *state;
    if (DataFile::write(filePath(), Json::serialize(state_.toJson()))) Settings::remove(key_);
}

QString SharedList::fileFor(const QString& key) {
    return Storage::folder() + "/" + key + ".json";
}

QList<ListItem> SharedList::open() const {
    QList<ListItem> result;
    for (const ListItem& item : state_.items) {
        if (!item.done) result.append(item);
    }
    return result;
}

ListItem SharedList::add(const QString& text, bool byPartner) {
    ListItem item{.text = TextLimits::cut(text, TextLimits::listEntry),
                  .byPartner = byPartner,
                  .added = RunLoop::now()};
    state_.items.prepend(item);
    save(true);
    // The partner simulator's entries stay on this computer's list.
    if (!byPartner && onOwnEntry) onOwnEntry(item);
    return item;
}

void SharedList::setDone(const QUuid& id, bool done) {
    // The tick, its counter and any stamp it earns are one change.
    NotificationHub::Batch batch;
    for (ListItem& item : state_.items) {
        if (item.id != id) continue;
        if (item.done == done) return;
        item.done = done;
        save(true);
        if (done) {
            if (tickedHook()) tickedHook()();
            StampBook::shared().count("listDone");
        }
        return;
    }
}

void SharedList::remove(const QUuid& id) {
    // The removal is kept: the partner's copy goes only because of it.
    state_.items.removeIf([&](const ListItem& item) {
        if (item.id == id) state_.removed.insert(id, RunLoop::now());
        return item.id == id;
    });
    save(true);
}

void SharedList::clearDone() {
    state_.items.removeIf([&](const ListItem& item) {
        if (item.done) state_.removed.insert(item.id, RunLoop::now());
        return item.done;
    });
    save(true);
}

std::optional<ListItem> SharedList::insertRemote(const QUuid& id, const QString& text) {
    for (const ListItem& item : state_.items) {
        if (item.id == id) return item;
    }
    ListItem item{.id = id,
                  .text = TextLimits::cut(text, TextLimits::listEntry),
                  .byPartner = true,
                  .added = RunLoop::now()};
    // An entry already removed here stays removed when its event comes late.
    if (state_.removed.contains(id)) return item;
    if (state_.items.size() >= kMostItems) {
        if (onFull) onFull();
        return std::nullopt;
    }
    state_.items.prepend(item);
    save(false);
    return item;
}

void SharedList::applyRemote(const ListState& state) {
    state_ = state;
    state_.items = state_.items.first(std::min<qsizetype>(state_.items.size(), kMostItems));
    for (ListItem& item : state_.items)
        item.text = TextLimits::cut(item.text, TextLimits::listEntry);
    save(false);
}

void SharedList::save(bool sync) {
    state_.forgetRemovalsBefore(RunLoop::now().addDays(-kRemovalMemoryDays));
    // The snapshot is serialised on the writer thread, not on the main loop.
    DataFile::writeSoonBy(filePath(), [path = filePath(), state = state_] {
        return DataFile::write(path, Json::serialize(state.toJson()));
    });
    NotificationHub::shared().postDataChanged();
    if (sync && onLocalChange) onLocalChange();
}
