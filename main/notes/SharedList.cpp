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

#include <QHash>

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

std::optional<ListState> parse(const std::optional<QList<QByteArray>>& elements) {
    return elements ? ListState::fromElements(*elements) : std::nullopt;
}

QByteArray encode(const ListItem& item) {
    return Json::serialize(item.toJson());
}

QByteArray encodeRemoval(const QUuid& id, const QDateTime& at) {
    return Json::serialize(ListState::removalToJson(id, at));
}

// The file: the entries newest first (their texts are kept the other way
// round), then the removals. Joined on the writer thread.
QByteArray joined(const ChunkedTexts& entries, const QMap<QString, QByteArray>& removals) {
    qsizetype bytes = 2 + entries.size() + removals.size();
    for (qsizetype i = 0; i < entries.size(); ++i) bytes += entries.at(i).size();
    for (const QByteArray& text : removals) bytes += text.size();
    QByteArray out;
    out.reserve(bytes);
    out.append('[');
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (out.size() > 1) out.append(',');
        out.append(entries.at(i));
    }
    for (const QByteArray& text : removals) {
        if (out.size() > 1) out.append(',');
        out.append(text);
    }
    out.append(']');
    return out;
}

}  // namespace

SharedList::SharedList(QString key) : key_(std::move(key)) {
    // Read once: the text that passes the check is the one kept.
    std::optional<ListState> read;
    const auto text = DataFile::readRecovering(filePath(), [this, &read](const QByteArray& data) {
        read_ = Json::splitArray(data);
        read = parse(read_);
        return read.has_value();
    });
    if (text) {
        if (read) state_ = std::move(*read);
        return;
    }
    read_.reset();
    // Older builds kept the list in the settings, rewritten whole per entry.
    if (!Settings::contains(key_)) return;
    if (auto state = parse(Json::splitArray(Settings::bytes(key_)))) state_ = *state;
    const QByteArray moved = Json::serialize(state_.toJson());
    read_ = Json::splitArray(moved);
    if (DataFile::write(filePath(), moved)) Settings::remove(key_);
}

void SharedList::keepAsRead() const {
    if (!read_) return;
    const QList<QByteArray> elements = std::move(*read_);
    read_.reset();
    const QList<ListItem>& items = state_.items;
    QList<QUuid> removals = state_.removed.keys();
    std::sort(removals.begin(), removals.end(),
              [](const QUuid& a, const QUuid& b) { return a.toString() < b.toString(); });
    // As this class writes it: the entries, then the removals in that order.
    // An element is taken only where it names the id it stands for.
    const bool asRead = elements.size() == items.size() + removals.size();
    const auto readFor = [&](qsizetype at, const QUuid& id) {
        if (!asRead) return QByteArray();
        const QByteArray& element = elements[at];
        return element.contains(Json::uuidText(id).toLatin1()) ? element : QByteArray();
    };
    texts_ = ChunkedTexts();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const QByteArray kept = readFor(i, items[i].id);
        texts_.append(kept.isNull() ? encode(items[i]) : kept);
    }
    removedTexts_.clear();
    oldestRemoval_ = QDateTime();
    for (qsizetype k = 0; k < removals.size(); ++k) {
        const QUuid& id = removals[k];
        const QDateTime at = state_.removed.value(id);
        const QByteArray kept = readFor(items.size() + k, id);
        removedTexts_.insert(id.toString(), kept.isNull() ? encodeRemoval(id, at) : kept);
        if (!oldestRemoval_.isValid() || at < oldestRemoval_) oldestRemoval_ = at;
    }
}

void SharedList::reencode(const QList<ListItem>& before) {
    QHash<QUuid, qsizetype> at;
    at.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) at.insert(before[i].id, i);
    const ChunkedTexts old = std::move(texts_);
    texts_ = ChunkedTexts();
    for (qsizetype i = state_.items.size() - 1; i >= 0; --i) {
        const ListItem& item = state_.items[i];
        const qsizetype j = at.value(item.id, -1);
        const bool same = j >= 0 && before[j] == item;
        texts_.append(same ? old.at(old.size() - 1 - j) : encode(item));
    }
}

void SharedList::setRemoval(const QUuid& id, const QDateTime& at) {
    state_.removed.insert(id, at);
    removedTexts_.insert(id.toString(), encodeRemoval(id, at));
    if (!oldestRemoval_.isValid() || at < oldestRemoval_) oldestRemoval_ = at;
}

QString SharedList::fileFor(const QString& key) {
    return Storage::folder() + "/" + key + ".json";
}

QByteArray SharedList::row(bool swapped) const {
    keepAsRead();
    if (!swapped) return joined(texts_, removedTexts_);
    // In the texts this class encodes, a quote in an entry's text is
    // escaped, so the key is the only match; another layout is encoded anew.
    static const QByteArray kMine = "\"byPartner\":false", kTheirs = "\"byPartner\":true";
    ChunkedTexts flipped;
    for (qsizetype k = 0; k < texts_.size(); ++k) {
        QByteArray text = texts_.at(k);
        const ListItem& item = state_.items[textAt(k)];
        const QByteArray& from = item.byPartner ? kTheirs : kMine;
        const qsizetype at = text.indexOf(from);
        if (at >= 0)
            text.replace(at, from.size(), item.byPartner ? kMine : kTheirs);
        else
            text = encode(item.swapped());
        flipped.append(std::move(text));
    }
    return joined(flipped, removedTexts_);
}

QList<ListItem> SharedList::open() const {
    QList<ListItem> result;
    for (const ListItem& item : state_.items) {
        if (!item.done) result.append(item);
    }
    return result;
}

ListItem SharedList::add(const QString& text, bool byPartner) {
    keepAsRead();
    ListItem item{.text = TextLimits::cut(text, TextLimits::listEntry),
                  .byPartner = byPartner,
                  .added = RunLoop::now()};
    state_.items.prepend(item);
    texts_.append(encode(item));
    save(true);
    // The partner simulator's entries stay on this computer's list.
    if (!byPartner && onOwnEntry) onOwnEntry(item);
    return item;
}

void SharedList::setDone(const QUuid& id, bool done) {
    keepAsRead();
    // The tick, its counter and any stamp it earns are one change.
    NotificationHub::Batch batch;
    for (qsizetype i = 0; i < state_.items.size(); ++i) {
        if (state_.items[i].id != id) continue;
        if (state_.items[i].done == done) return;
        ListItem& item = state_.items[i];
        item.done = done;
        texts_.set(textAt(i), encode(item));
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
    removeWhere([&](const ListItem& item) { return item.id == id; });
    save(true);
}

void SharedList::clearDone() {
    removeWhere([](const ListItem& item) { return item.done; });
    save(true);
}

void SharedList::removeWhere(const std::function<bool(const ListItem&)>& gone) {
    keepAsRead();
    if (std::none_of(state_.items.cbegin(), state_.items.cend(), gone)) return;
    // The texts kept are gathered anew; they are shared, not copied.
    ChunkedTexts kept;
    const QDateTime now = RunLoop::now();
    for (qsizetype i = state_.items.size() - 1; i >= 0; --i) {
        if (gone(state_.items[i]))
            setRemoval(state_.items[i].id, now);
        else
            kept.append(texts_.at(textAt(i)));
    }
    texts_ = std::move(kept);
    state_.items.removeIf(gone);
}

std::optional<ListItem> SharedList::insertRemote(const QUuid& id, const QString& text) {
    keepAsRead();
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
    texts_.append(encode(item));
    save(false);
    return item;
}

void SharedList::applyRemote(const ListState& state) {
    keepAsRead();
    const QList<ListItem> before = state_.items;
    state_.items = state.items.first(std::min<qsizetype>(state.items.size(), kMostItems));
    for (ListItem& item : state_.items)
        item.text = TextLimits::cut(item.text, TextLimits::listEntry);
    reencode(before);
    // A merge mostly brings the removals this side already keeps.
    if (state.removed != state_.removed) {
        const QHash<QUuid, QDateTime> removed = state.removed;
        state_.removed.clear();
        removedTexts_.clear();
        oldestRemoval_ = QDateTime();
        for (auto it = removed.begin(); it != removed.end(); ++it) setRemoval(it.key(), it.value());
    }
    save(false);
}

void SharedList::save(bool sync) {
    keepAsRead();
    // Only the oldest removal is looked at per change; the rest wait their turn.
    const QDateTime forgetBefore = RunLoop::now().addDays(-kRemovalMemoryDays);
    if (oldestRemoval_.isValid() && oldestRemoval_ < forgetBefore) {
        state_.forgetRemovalsBefore(forgetBefore);
        oldestRemoval_ = QDateTime();
        for (auto it = removedTexts_.begin(); it != removedTexts_.end();) {
            const auto at = state_.removed.constFind(QUuid::fromString(it.key()));
            if (at == state_.removed.cend()) {
                it = removedTexts_.erase(it);
                continue;
            }
            if (!oldestRemoval_.isValid() || *at < oldestRemoval_) oldestRemoval_ = *at;
            ++it;
        }
    }
    // Written whole through a temporary file; only what changed was encoded
    // here, the rest is joined on the writer thread from texts it shares.
    DataFile::writeSoonBy(filePath(),
                          [path = filePath(), texts = texts_, removals = removedTexts_] {
                              return DataFile::write(path, joined(texts, removals));
                          });
    NotificationHub::shared().postDataChanged();
    if (sync && onLocalChange) onLocalChange();
}
