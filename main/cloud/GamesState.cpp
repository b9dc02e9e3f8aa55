/*
 * Keeps the game records and reconciles two copies of them. A move is stored with setGame and
 * counted with bump; the whole state travels through toJson and fromJson, and merge picks the
 * later copy game by game. Records name the sides as seen from one computer, and merge does not
 * translate them, so a copy made from the other partner's view has to go through swapped first.
 */
#include "cloud/GamesState.h"

#include "platform/RunLoop.h"

#include <QJsonArray>
#include <QRandomGenerator>

#include <algorithm>

namespace {

const QString kMe = "me";
const QString kPartner = "partner";

QJsonArray nulls(int count) {
    QJsonArray array;
    for (int i = 0; i < count; ++i) array.append(QJsonValue::Null);
    return array;
}

// Six faces twice make twelve cards, one for each cell of the memory game's owner array. The deal
// is random, so two fresh states usually differ.
QJsonArray dealtCards() {
    QList<int> cards;
    for (int face = 0; face < 6; ++face) cards << face << face;
    std::shuffle(cards.begin(), cards.end(), *QRandomGenerator::global());
    QJsonArray array;
    for (int c : cards) array.append(c);
    return array;
}

QJsonValue swapSide(const QJsonValue& v) {
    if (v.toString() == kMe) return kPartner;
    if (v.toString() == kPartner) return kMe;
    return v;
}

QJsonObject swapKeys(QJsonObject o, const QString& a, const QString& b) {
    // Both are taken out before either is put back, so neither overwrites the other. A missing
    // side stays missing: {"me": 3} becomes {"partner": 3} alone.
    const QJsonValue va = o.take(a), vb = o.take(b);
    if (!vb.isUndefined()) o[a] = vb;
    if (!va.isUndefined()) o[b] = va;
    return o;
}

// Sides named in single members and in the cells of one array member.
QJsonObject swapSides(QJsonObject o, const QStringList& members, const QString& cells) {
    for (const QString& m : members) {
        if (o.contains(m)) o[m] = swapSide(o[m]);
    }
    QJsonArray array = o.value(cells).toArray();
    for (qsizetype i = 0; i < array.size(); ++i) array[i] = swapSide(array[i]);
    if (o.contains(cells)) o[cells] = array;
    return swapKeys(o, "scoreMe", "scorePartner");
}

bool isAbsent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// True for an empty array as well, so a record without its board or owners reads as finished in
// waitsFor.
bool allTaken(const QJsonArray& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const QJsonValue& v) { return !v.isNull(); });
}

}  // namespace

GamesState::GamesState() {
    games_["xox"] = QJsonObject{{"board", nulls(9)}, {"turn", kMe},        {"starter", kMe},
                                {"scoreMe", 0},     {"scorePartner", 0}};
    games_["daily"] = QJsonObject{{"index", 0}};
    games_["quiz"] = QJsonObject{{"index", 0}, {"matches", 0}, {"rounds", 0}};
    games_["draw"] = QJsonObject{{"index", 0}};
    games_["memory"] = QJsonObject{{"cards", dealtCards()}, {"owner", nulls(12)},
                                   {"open", QJsonArray{}},  {"turn", kMe},
                                   {"starter", kMe},        {"scoreMe", 0},
                                   {"scorePartner", 0}};
}

// Leaves the revision alone: without a bump, merging a copy with the same revision puts that
// copy's record in place of this one.
void GamesState::setGame(GameKind kind, const QJsonObject& record) {
    games_[GameKinds::rawValue(kind)] = record;
}

GamesState::Rev GamesState::rev(GameKind kind) const {
    return revs_ ? revs_->value(GameKinds::rawValue(kind)) : Rev{};
}

void GamesState::bump(GameKind kind) {
    if (!revs_) revs_.emplace();
    const double at = RunLoop::now().toMSecsSinceEpoch() / 1000.0;
    (*revs_)[GameKinds::rawValue(kind)] = Rev{rev(kind).n + 1, at};
}

bool GamesState::merge(const GamesState& received) {
    bool localNewer = false;
    QMap<QString, Rev> merged = revs_.value_or(QMap<QString, Rev>{});
    for (GameKind kind : GameKinds::all()) {
        // With mine at n 3, at 100: theirs at n 4, at 50 is taken, since the count goes before the
        // time; n 3, at 90 is not, and the result turns true. Games without a revision read as 0
        // and 0 on both sides, so the received record wins.
        const Rev mine = rev(kind), theirs = received.rev(kind);
        const QString key = GameKinds::rawValue(kind);
        // A tie goes to the received copy.
        if (theirs.n > mine.n || (theirs.n == mine.n && theirs.at >= mine.at)) {
            games_[key] = received.games_.value(key);
            merged[key] = theirs;
        } else {
            localNewer = true;
        }
    }
    revs_ = merged;
    return localNewer;
}

// Only what names a side changes; indexes, shared counts and revisions stay, so the result can
// still be compared in merge. Applying it twice gives the same state back.
GamesState GamesState::swapped() const {
    GamesState copy = *this;
    copy.games_["xox"] =
        swapSides(games_.value("xox"), {"turn", "starter", "winner", "lastMover"}, "board");
    copy.games_["memory"] =
        swapSides(games_.value("memory"), {"turn", "starter", "lastMover"}, "owner");
    for (const char* game : {"daily", "quiz", "draw"}) {
        copy.games_[game] = swapKeys(games_.value(game), kMe, kPartner);
    }
    return copy;
}

bool GamesState::waitsFor(GameKind kind, Side side) const {
    const QJsonObject g = game(kind);
    const QString self = Sides::rawValue(side);
    const QString other = Sides::rawValue(Sides::other(side));
    // Needs a last move by the other side, so a fresh game, which has no lastMover, waits for
    // nobody although its turn is set.
    const bool myTurnAfterOther =
        g.value("turn").toString() == self && g.value("lastMover").toString() == other;
    switch (kind) {
        case GameKind::xox: {
            const bool finished = !isAbsent(g.value("winner")) || allTaken(g.value("board").toArray());
            return !finished && myTurnAfterOther;
        }
        // While cards lie open the game does not yet wait, whoever has the turn.
        case GameKind::memory: {
            const bool finished = allTaken(g.value("owner").toArray());
            return !finished && myTurnAfterOther && g.value("open").toArray().isEmpty();
        }
        case GameKind::daily:
        case GameKind::quiz:
        case GameKind::draw:
            // These records have no turn: a side is waited for when only the other's entry is
            // there.
            return isAbsent(g.value(self)) && !isAbsent(g.value(other));
    }
    return false;
}

QJsonObject GamesState::toJson() const {
    QJsonObject o;
    for (auto it = games_.begin(); it != games_.end(); ++it) o[it.key()] = it.value();
    // Left out when there is no map, so that fromJson gives back a state without one and not with
    // an empty one.
    if (revs_) {
        QJsonObject revs;
        for (auto it = revs_->begin(); it != revs_->end(); ++it) {
            revs[it.key()] = QJsonObject{{"n", it.value().n}, {"at", it.value().at}};
        }
        o["revs"] = revs;
    }
    return o;
}

std::optional<GamesState> GamesState::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    GamesState state;
    for (GameKind kind : GameKinds::all()) {
        const QJsonValue g = o.value(GameKinds::rawValue(kind));
        if (!g.isObject()) return std::nullopt;
        state.setGame(kind, g.toObject());
    }
    const QJsonValue revs = o.value("revs");
    if (!isAbsent(revs)) {
        if (!revs.isObject()) return std::nullopt;
        QMap<QString, Rev> map;
        const QJsonObject r = revs.toObject();
        for (auto it = r.begin(); it != r.end(); ++it) {
            const QJsonObject rev = it.value().toObject();
            if (!rev.value("n").isDouble() || !rev.value("at").isDouble()) return std::nullopt;
            map[it.key()] = Rev{qint64(rev.value("n").toDouble()), rev.value("at").toDouble()};
        }
        state.revs_ = map;
    }
    return state;
}
