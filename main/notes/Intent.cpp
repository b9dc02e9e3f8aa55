/*
 * Maps each intent to its stored text and chip title, and finds an intent by that text. A new
 * value needs an entry in all() as well as in both switches, because fromRaw() searches only that
 * list.
 */
#include "notes/Intent.h"

const QList<Intent>& Intent::all() {
    static const QList<Intent> intents{partner, remind, list, mine};
    return intents;
}

QString Intent::rawValue() const {
    switch (value_) {
        case partner:
            return "partner";
        case remind:
            return "remind";
        case list:
            return "list";
        case mine:
            return "mine";
    }
    return {};
}

std::optional<Intent> Intent::fromRaw(const QString& raw) {
    for (Intent i : all()) {
        // The match is exact, including case: "Mine" finds nothing.
        if (i.rawValue() == raw) return i;
    }
    return std::nullopt;
}

// Chip titles are shown as they stand, in every language.
QString Intent::title() const {
    switch (value_) {
        case partner:
            return "💌 Ona";
        case remind:
            return "⏰ Hatırlat";
        case list:
            return "🛒 Liste";
        case mine:
            return "📝 Kendime";
    }
    return {};
}
