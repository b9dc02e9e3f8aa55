/*
 * Picks a question by a running index, holds each side's answer to it and converts the whole to
 * and from JSON.
 */
#include "games/DailyQuestion.h"

#include "games/GameContent.h"
#include "games/RecordReader.h"
#include "platform/GameNumbers.h"
#include "platform/RunLoop.h"

qint64 DailyQuestion::today() {
    const int day = RunLoop::now().toLocalTime().date().dayOfYear();
    // An invalid date gives 0.
    return day > 0 ? day : 0;
}

QString DailyQuestion::question() const {
    const QStringList& all = GameContent::daily();
    // The index may outgrow the list; with 20 questions, 21 picks entry 1.
    return all[GameNumbers::remainder(index, all.size())];
}

void DailyQuestion::set(const QString& text, Side side) {
    (side == Side::me ? me : partner) = text;
}

// Both answers belong to the old question, so they go with it.
void DailyQuestion::next() {
    index = GameNumbers::plusOne(index);
    me.reset();
    partner.reset();
}

QJsonObject DailyQuestion::toJson() const {
    QJsonObject o{{"index", index}};
    if (me) o["me"] = *me;
    if (partner) o["partner"] = *partner;
    return o;
}

std::optional<DailyQuestion> DailyQuestion::fromJson(const QJsonValue& value) {
    RecordReader r(value);
    DailyQuestion q{r.integer("index"), r.optionalText("me"), r.optionalText("partner")};
    // Checked once, after all fields are read: one failure rejects the whole record.
    if (!r.ok()) return std::nullopt;
    return q;
}
