/*
 * Ties the games to the shared-state row, which holds the creator's view: the other side swaps the
 * state on the way out and again on the way in.
 */
#include "games/GamesSync.h"

SharedState GamesSync::of(std::function<GamesState()> read,
                          std::function<bool(const GamesState&)> merge) {
    return SharedState{
        .key = GamesSync::kKey,
        .encode =
            [read](bool asCreator) {
                const GamesState state = read();
                return QJsonValue((asCreator ? state : state.swapped()).toJson());
            },
        .merge =
            [merge](const SharedState::Received& row) {
                const auto state = GamesState::fromJson(row.value);
                // An unreadable row leaves the local games alone and reports nothing newer here.
                if (!state) return false;
                return merge(row.asCreator ? *state : state->swapped());
            },
    };
}
