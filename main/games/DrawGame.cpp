/*
 * Holds a quick-draw topic number and up to two drawings, and converts them to and from JSON.
 */
#include "games/DrawGame.h"

#include "games/GameContent.h"
#include "games/RecordReader.h"
#include "platform/GameNumbers.h"

QString DrawGame::prompt() const {
    const QStringList& all = GameContent::drawPrompts();
    // The index wraps round the 12 topics: 13 gives the second one, "kalp".
    return all[GameNumbers::remainder(index, all.size())];
}

void DrawGame::submit(const QList<GameLine>& lines, Side side) {
    (side == Side::me ? me : partner) = lines;
}

void DrawGame::next() {
    index = GameNumbers::plusOne(index);
    me.reset();
    partner.reset();
}

QJsonObject DrawGame::toJson() const {
    QJsonObject o{{"index", index}};
    // A missing key means not drawn yet; an empty drawing is still written.
    if (me) o["me"] = GameLine::toJson(*me);
    if (partner) o["partner"] = GameLine::toJson(*partner);
    return o;
}

std::optional<DrawGame> DrawGame::fromJson(const QJsonValue& value) {
    RecordReader r(value);
    DrawGame g{r.integer("index"), r.optionalLines("me"), r.optionalLines("partner")};
    if (!r.ok()) return std::nullopt;
    return g;
}
