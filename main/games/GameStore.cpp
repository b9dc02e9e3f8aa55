/*
 * Applies moves to the games state, stores it as JSON and tells listeners, the upload hook and the
 * user about it. A local move goes through changedBy(), which bumps the game's revision, saves,
 * and announces the move if it was the partner's; restarts and next rounds bump and save without
 * announcing. State from the other computer enters through applyRemote(), which stores it without
 * calling onLocalChange. Mismatched memory pairs are turned back later by timers, with settling_
 * letting settleStrandedMiss() see that one is already pending.
 */
#include "games/GameStore.h"

#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/NotificationHub.h"
#include "platform/PlainText.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"

#include <QPointer>

namespace {

// The partner's line after a move of theirs, or none.
std::optional<QString> partnerLine(const GamesState& s, GameKind kind) {
    // Read after the move has been applied, so the cases describe its result. A win is tested
    // before a full board, so a winning last move isn't called a draw.
    const QString name = GameStore::partnerName();
    switch (kind) {
        case GameKind::xox:
            if (s.xox.winner == Side::partner) return T("⭕️ XOX: %@ kazandı", name);
            if (s.xox.full()) return QString("⭕️ XOX: berabere");
            if (s.xox.turn == Side::me) return T("⭕️ XOX: sıra sende");
            return std::nullopt;
        case GameKind::daily:
            if (s.daily.revealed()) return T("💬 Günün sorusu: cevaplar açıldı");
            return T("💬 %@ günün sorusunu cevapladı", name);
        case GameKind::quiz:
            if (!s.quiz.revealed()) return T("🧩 %@ çift testini cevapladı", name);
            if (s.quiz.matched()) return T("🧩 Çift testi: aynı cevap! 🎉");
            return T("🧩 Çift testi: cevaplar açıldı");
        case GameKind::draw:
            if (s.draw.revealed()) return T("✏️ Hızlı çizim: çizimler yan yana");
            return T("✏️ %@ çizdi, sıra sende", name);
        case GameKind::memory:
            if (s.memory.finished()) return T("🃏 Hafıza kartları bitti");
            if (s.memory.turn == Side::me && s.memory.open.isEmpty()) {
                return T("🃏 Hafıza kartları: sıra sende");
            }
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

GameStore& GameStore::shared() {
    return Services::get<GameStore>();
}

GameStore::GameStore(const QString& key) : key_(key) {
    // If nothing is stored, or it can't be parsed or read as a state, state_ keeps its default
    // value.
    if (auto stored = Json::parse(Settings::bytes(key_))) {
        if (auto state = GamesState::fromJson(*stored)) state_ = *state;
    }
    settleStrandedMiss();
}

QList<GameKind> GameStore::needsYou(Side side) const {
    const Side other = Sides::other(side);
    const GamesState& s = state_;
    QList<GameKind> waiting;
    // The turn alone isn't enough: the other side must also have made the last move, so a game is
    // not listed just because `side` may start it.
    if (!s.xox.finished() && s.xox.turn == side && s.xox.lastMover == other) {
        waiting << GameKind::xox;
    }
    if (!s.daily.answer(side) && s.daily.answer(other)) waiting << GameKind::daily;
    if (!s.quiz.choice(side) && s.quiz.choice(other)) waiting << GameKind::quiz;
    if (!s.draw.drawing(side) && s.draw.drawing(other)) waiting << GameKind::draw;
    // While cards lie open the turn isn't settled yet, so memory counts as waiting only once they
    // are closed.
    if (!s.memory.finished() && s.memory.turn == side && s.memory.open.isEmpty() &&
        s.memory.lastMover == other) {
        waiting << GameKind::memory;
    }
    return waiting;
}

QString GameStore::status(GameKind kind, Side side) const {
    const QString other = name(Sides::other(side), side);
    const GamesState& s = state_;
    switch (kind) {
        case GameKind::xox:
            if (s.xox.winner)
                return *s.xox.winner == side ? T("Kazandın 🎉") : T("%@ kazandı", other);
            if (s.xox.full()) return T("Berabere");
            return s.xox.turn == side ? T("Sıra sende") : T("%@ oynuyor", other);
        case GameKind::daily:
            if (s.daily.revealed()) return T("Cevaplar açıldı");
            if (s.daily.answer(side)) return T("%@ cevaplayınca açılır", other);
            return T("Cevabını bekliyor");
        case GameKind::quiz:
            if (s.quiz.revealed())
                return s.quiz.matched() ? T("Aynı cevap 🎉") : T("Cevaplar açıldı");
            if (s.quiz.choice(side)) return T("%@ cevaplayınca açılır", other);
            return T("Cevabını bekliyor");
        case GameKind::draw:
            if (s.draw.revealed()) return T("Çizimler yan yana");
            if (s.draw.drawing(side)) return T("%@ çizince açılır", other);
            return T("Konu: %@", T(s.draw.prompt()));
        case GameKind::memory:
            if (s.memory.finished()) {
                const auto winner = s.memory.winner();
                if (!winner) return T("Berabere");
                return *winner == side ? T("Kazandın 🎉") : T("%@ kazandı", other);
            }
            return s.memory.turn == side ? T("Sıra sende") : T("%@ oynuyor", other);
    }
    return {};
}

void GameStore::xox(int cell, Side side) {
    if (state_.xox.play(cell, side)) changedBy(GameKind::xox, side);
}

void GameStore::restartXOX() {
    state_.xox.restart();
    state_.bump(GameKind::xox);
    save();
}

void GameStore::answerDaily(const QString& text, Side side) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || state_.daily.answer(side)) return;
    // Cut by graphemes rather than code units, so that an emoji at the limit isn't split.
    state_.daily.set(PlainText::leftGraphemes(trimmed, kMaxAnswer), side);
    changedBy(GameKind::daily, side);
}

void GameStore::nextDaily() {
    state_.daily.next();
    state_.bump(GameKind::daily);
    save();
}

void GameStore::quiz(int option, Side side) {
    if (state_.quiz.choose(option, side)) changedBy(GameKind::quiz, side);
}

void GameStore::nextQuiz() {
    state_.quiz.next();
    state_.bump(GameKind::quiz);
    save();
}

void GameStore::submitDrawing(const QList<GameLine>& lines, Side side) {
    if (state_.draw.drawing(side)) return;
    state_.draw.submit(lines, side);
    changedBy(GameKind::draw, side);
}

void GameStore::nextDraw() {
    state_.draw.next();
    state_.bump(GameKind::draw);
    save();
}

void GameStore::flip(int position, Side side) {
    switch (state_.memory.flip(position, side)) {
        case MemoryGame::FlipResult::none:
            return;
        case MemoryGame::FlipResult::first:
        case MemoryGame::FlipResult::matched:
            changedBy(GameKind::memory, side);
            return;
        case MemoryGame::FlipResult::missed:
            break;
    }
    // The pair is stored face up first, so both screens show what was turned.
    state_.bump(GameKind::memory);
    save();
    // Set before the wait so that a merge arriving meanwhile, which calls settleStrandedMiss(),
    // doesn't start a second timer for the same pair.
    settling_ = true;
    // The store may be gone when the timer fires; the guarded pointer is then null and the
    // callback does nothing.
    QPointer<GameStore> self(this);
    wait(kMissSeconds, [self, side] {
        if (!self) return;
        self->settling_ = false;
        self->state_.memory.settleMiss();
        // A second bump for the same miss: the first published the open pair, this one publishes
        // the closed pair, and only now is a partner's move announced.
        self->changedBy(GameKind::memory, side);
    });
}

void GameStore::restartMemory() {
    state_.memory.restart();
    state_.bump(GameKind::memory);
    save();
}

bool GameStore::applyRemote(const GamesState& received) {
    // Answers from the other side get the limit of one typed here.
    GamesState remote = received;
    for (std::optional<QString>* answer : {&remote.daily.me, &remote.daily.partner}) {
        if (*answer) **answer = PlainText::leftGraphemes(answer->value(), kMaxAnswer);
    }
    // Taken before the merge, so that only games that start waiting because of it are announced
    // and not those that already were.
    const QList<GameKind> before = needsYou(Side::me);
    const bool localNewer = state_.merge(remote);
    emit changed();
    // store() and not save(), because save() would call onLocalChange and hand the received state
    // on again.
    store();
    for (GameKind kind : needsYou(Side::me)) {
        if (before.contains(kind)) continue;
        announce(T("%@ %@: sıra sende", GameKinds::emoji(kind), GameKinds::title(kind)));
        break;
    }
    // The merge may have brought in a face-up pair that has no timer here.
    settleStrandedMiss();
    return localNewer;
}

void GameStore::reset() {
    state_ = GamesState();
    emit changed();
    store();
}

void GameStore::announce(const QString& text) {
    emit NotificationHub::shared().vendrixArrived();
    if (announcer()) announcer()(text);
}

// Returned by reference so that the caller can assign the function; announce() skips it while it
// is empty.
std::function<void(const QString&)>& GameStore::announcer() {
    return Services::get<Hooks>().announcer;
}

QString GameStore::partnerName() {
    return Settings::optionalString("partnerName").value_or(T("Sevgilin"));
}

QString GameStore::name(Side side, Side viewer) {
    if (side == viewer) return T("Sen");
    // partnerName() is this user's name for the partner, so it fits only when this user is the
    // viewer. Seen from the partner's side, the other player gets the general word.
    return viewer == Side::me ? partnerName() : T("Sevgilin");
}

void GameStore::store() {
    Settings::set(key_, Json::serialize(state_.toJson()));
}

void GameStore::save() {
    // Listeners hear of the change first, then it is stored, and the upload hook comes last so
    // that it finds the new state already stored.
    emit changed();
    store();
    if (onLocalChange) onLocalChange();
}

void GameStore::changedBy(GameKind kind, Side side) {
    state_.bump(kind);
    save();
    // A user's own move needs no announcement; only the partner's goes on to partnerLine(), which
    // may still have nothing to say.
    if (side == Side::me) return;
    if (auto line = partnerLine(state_, kind)) announce(*line);
}

void GameStore::settleStrandedMiss() {
    if (settling_ || state_.memory.open.size() != 2) return;
    settling_ = true;
    // Remembers the revision so that the callback can tell whether the game changed during the
    // wait. The 5 seconds are longer than the 1.2 of a normal miss, which leaves the other
    // computer time to close its pair first.
    const GamesState::Rev seen = state_.rev(GameKind::memory);
    QPointer<GameStore> self(this);
    wait(kStrandedMissSeconds, [self, seen] {
        if (!self) return;
        // Cleared before the check below, since the repeated call would otherwise return at once.
        // That call starts a new wait only if two cards are still open.
        self->settling_ = false;
        // The computer that missed usually turns its pair back first.
        if (self->state_.rev(GameKind::memory) != seen) {
            self->settleStrandedMiss();
            return;
        }
        // Compared with the list after settling: closing the pair can make it this user's turn,
        // and that is announced only if memory wasn't waiting already.
        const bool waited = self->needsYou(Side::me).contains(GameKind::memory);
        self->state_.memory.settleMiss();
        self->state_.bump(GameKind::memory);
        self->save();
        if (!waited && self->needsYou(Side::me).contains(GameKind::memory)) {
            announce(T("%@ %@: sıra sende", GameKinds::emoji(GameKind::memory),
                       GameKinds::title(GameKind::memory)));
        }
    });
}
