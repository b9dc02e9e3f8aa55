/*
 * Counts the changes of each game, settles two copies of the state game by game, and carries the
 * state to and from JSON. bump gives a changed game a higher number and a time, and merge compares
 * these to decide which copy of that game stays. A received state must already be seen from this
 * side, because merge assigns its records as they are. A tie between different records is broken
 * by comparing texts that come out the same on both computers.
 */
#include "games/GamesState.h"

#include "platform/GameNumbers.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"

#include <algorithm>
#include <cmath>

GamesState::Rev GamesState::rev(GameKind kind) const {
    return revs ? revs->value(GameKinds::rawValue(kind)) : Rev{};
}

void GamesState::bump(GameKind kind) {
    const double at = RunLoop::now().toMSecsSinceEpoch() / 1000.0;
    // The count goes on from the revision held here, which merge may have raised to the other
    // computer's. After taking a game at n 4, the next local change is n 5 and wins over that 4
    // even if this clock runs behind.
    const Rev next{GameNumbers::plusOne(rev(kind).n), at};
    if (!revs) revs.emplace();
    (*revs)[GameKinds::rawValue(kind)] = next;
}

namespace {

// The same text on both computers, whichever point of view the record is in.
template <typename Record>
QByteArray sideless(const Record& r) {
    // Swapping a record exchanges the two candidate texts, so the smaller one is the same from
    // either side. This relies on swapped() undoing itself when applied twice.
    return std::min(Json::serialize(r.toJson()), Json::serialize(r.swapped().toJson()));
}

QByteArray sideless(const GamesState& s, GameKind kind) {
    switch (kind) {
        case GameKind::xox:
            return sideless(s.xox);
        case GameKind::daily:
            return sideless(s.daily);
        case GameKind::quiz:
            return sideless(s.quiz);
        case GameKind::draw:
            return sideless(s.draw);
        case GameKind::memory:
            return sideless(s.memory);
    }
    return {};
}

}  // namespace

bool GamesState::merge(const GamesState& received) {
    bool localNewer = false;
    // Work starts from the local revisions, so a game that stays because it is newer keeps its
    // entry without further steps.
    QMap<QString, Rev> merged = revs.value_or(QMap<QString, Rev>{});
    for (GameKind kind : GameKinds::all()) {
        const Rev mine = rev(kind), theirs = received.rev(kind);
        // The number decides first and the time matters between equal numbers. Local n 5 at 100
        // stays against received n 4 at 900, while local n 3 at 20 stays against n 3 at 10.
        if (theirs.n < mine.n || (theirs.n == mine.n && theirs.at < mine.at)) {
            localNewer = true;
            continue;
        }
        // Two different games under one revision (two fresh deals, or moves
        // in the same millisecond): both computers keep the same one instead
        // of each taking the other's, and the keeper sends it again.
        if (theirs == mine && sideless(received, kind) < sideless(*this, kind)) {
            merged[GameKinds::rawValue(kind)] = mine;
            localNewer = true;
            continue;
        }
        // Identical copies under one revision also arrive here, since neither text is smaller. The
        // result then stays false for that game, so equal copies give no reason to send it again.
        merged[GameKinds::rawValue(kind)] = theirs;
        switch (kind) {
            case GameKind::xox:
                xox = received.xox;
                break;
            case GameKind::daily:
                daily = received.daily;
                break;
            case GameKind::quiz:
                quiz = received.quiz;
                break;
            case GameKind::draw:
                draw = received.draw;
                break;
            case GameKind::memory:
                memory = received.memory;
                break;
        }
    }
    revs = merged;
    return localNewer;
}

GamesState GamesState::swapped() const {
    // Revisions belong to the game and not to a side, so they pass through unswapped. The values
    // must follow the order in which the fields are declared.
    return {xox.swapped(), daily.swapped(), quiz.swapped(), draw.swapped(), memory.swapped(), revs};
}

QJsonObject GamesState::toJson() const {
    QJsonObject o{{"xox", xox.toJson()},
                  {"daily", daily.toJson()},
                  {"quiz", quiz.toJson()},
                  {"draw", draw.toJson()},
                  {"memory", memory.toJson()}};
    if (revs) {
        QJsonObject map;
        for (auto it = revs->begin(); it != revs->end(); ++it) {
            map[it.key()] = QJsonObject{{"n", it.value().n}, {"at", it.value().at}};
        }
        o["revs"] = map;
    }
    return o;
}

std::optional<GamesState> GamesState::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    auto xox = XOXGame::fromJson(o.value("xox"));
    auto daily = DailyQuestion::fromJson(o.value("daily"));
    auto quiz = QuizGame::fromJson(o.value("quiz"));
    auto draw = DrawGame::fromJson(o.value("draw"));
    auto memory = MemoryGame::fromJson(o.value("memory"));
    // One unreadable game refuses the whole state, so a caller does not get a mixture of received
    // and default games.
    if (!xox || !daily || !quiz || !draw || !memory) return std::nullopt;
    GamesState state{*xox, *daily, *quiz, *draw, *memory, std::nullopt};

    const QJsonValue revs = o.value("revs");
    // A state without revisions is valid: each game then counts as n 0 at 0 and loses to a local
    // game with a higher number.
    if (revs.isUndefined() || revs.isNull()) return state;
    if (!revs.isObject()) return std::nullopt;
    QMap<QString, Rev> map;
    const QJsonObject r = revs.toObject();
    for (auto it = r.begin(); it != r.end(); ++it) {
        const QJsonObject rev = it.value().toObject();
        const auto n = Json::integer(rev.value("n"));
        // The shape is checked before the name, so a malformed entry refuses the state even under
        // a name that would have been skipped.
        if (!it.value().isObject() || !n || !rev.value("at").isDouble()) return std::nullopt;
        // Only the five games take part in a merge; other names are not kept.
        if (!GameKinds::fromRaw(it.key())) continue;
        const double at = rev.value("at").toDouble();
        // A NaN would be neither earlier than nor equal to another time in merge, so a time that
        // is not finite becomes 0.
        map[it.key()] = Rev{*n, std::isfinite(at) ? at : 0};
    }
    state.revs = map;
    return state;
}
