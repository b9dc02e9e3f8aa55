#include "notes/ListSync.h"

SharedState ListSync::of(std::function<ListState()> read,
                         std::function<void(const ListState&)> apply,
                         std::function<QByteArray(bool asCreator)> row) {
    return SharedState{
        .key = ListSync::kKey,
        .encode =
            [read](bool asCreator) {
                ListState state = read();
                if (!asCreator) {
                    for (ListItem& item : state.items) item = item.swapped();
                }
                return QJsonValue(state.toJson());
            },
        .row = std::move(row),
        .merge =
            [read, apply](const SharedState::Received& row) {
                auto pulled = ListState::fromJson(row.value);
                if (!pulled) return false;
                if (!row.asCreator) {
                    for (ListItem& item : pulled->items) item = item.swapped();
                }
                // Only a removal deletes: an entry the row lacks may be one
                // the other side never had, or lost in a crash. A tick not
                // yet uploaded stands.
                const ListState merged = ListState::merge(read(), *pulled, row.changedHere);
                apply(merged);
                // What the row lacks (an entry, a removal, a newer tick) goes up.
                return !ListState::sameContent(merged, *pulled);
            },
    };
}
