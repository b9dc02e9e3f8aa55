/*
 * Keeps the goals in memory, writes the whole list to the settings after each change and emits
 * `changed`. Local edits end in save(), which stores and then calls `onLocalChange`; a list
 * received from the partner ends in store() alone, so it is not sent back. Deposits are also
 * compared with the progress before them to announce a milestone.
 */
#include "keepsakes/GoalStore.h"

#include "games/GameStore.h"
#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/PlainText.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"

#include <QLocale>

#include <cmath>

namespace {

// Spaces and tabs only: a title that is a line break stays one.
QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.mid(start, end - start);
}

// The milestone a deposit carried the progress across, the highest first.
std::optional<int> crossedMilestone(double before, double after) {
    // Going down from 100 makes one deposit give one message: from 0.2 to 0.8 it passes 25, 50 and
    // 75 and reports 75. A withdrawal crosses none, as `after` is not above `before`.
    for (int percent : {100, 75, 50, 25}) {
        const double mark = percent / 100.0;
        if (before < mark && after >= mark) return percent;
    }
    return std::nullopt;
}

}  // namespace

GoalStore& GoalStore::shared() {
    return Services::get<GoalStore>();
}

GoalStore::GoalStore(QString key) : key_(std::move(key)) {
    auto stored = Json::parse(Settings::bytes(key_));
    // Nothing is emitted or written while loading; the stored data stays as it is until the next
    // change.
    if (!stored) return;
    if (auto goals = Goal::listFromJson(*stored)) goals_ = *goals;
}

const QStringList& GoalStore::emojis() {
    static const QStringList list{"🏖️", "✈️", "🚗", "🏠", "💍", "🎁", "🐶", "🎓", "💰"};
    return list;
}

QString GoalStore::currencySymbol() {
    const QString symbol = QLocale::system().currencySymbol(QLocale::CurrencySymbol);
    return symbol.isEmpty() ? QStringLiteral("₺") : symbol;
}

QString GoalStore::money(double amount) {
    const QString text = QLocale::system().toCurrencyString(amount, currencySymbol(), 0);
    if (!text.isEmpty()) return text;
    // The cast drops the fraction: 12.9 becomes 12.
    return "₺" + QString::number(qint64(amount));
}

void GoalStore::create(const QString& emoji, const QString& title, double target) {
    const QString trimmed = trimSpacesAndTabs(title);
    // A target that is not finite cannot be written as JSON: every later save would fail.
    if (trimmed.isEmpty() || !(target > 0) || !std::isfinite(target)) return;
    goals_.append(Goal{.emoji = emoji,
                       .title = PlainText::leftGraphemes(trimmed, kMaxTitle),
                       .target = target,
                       .created = RunLoop::now()});
    save();
}

void GoalStore::add(double amount, const QUuid& goalID, Side side) {
    if (amount == 0 || !std::isfinite(amount)) return;
    for (Goal& goal : goals_) {
        if (goal.id != goalID) continue;
        const double before = goal.progress();
        // Put in front to keep the entries newest first.
        goal.entries.prepend(Goal::Entry{.side = side, .amount = amount, .date = RunLoop::now()});
        const double after = goal.progress();
        // A copy, because save() runs callbacks that may replace `goals_` and leave the reference
        // dangling.
        const Goal reached = goal;
        save();
        if (const auto percent = crossedMilestone(before, after)) {
            if (*percent == 100) {
                GameStore::announce(T("%@ %@ tamamlandı! 🎉", reached.emoji, reached.title));
            } else {
                GameStore::announce(T("%@ %@ %%%@'e ulaştı 🎉", reached.emoji, reached.title,
                                      QString::number(*percent)));
            }
        } else if (side == Side::partner && amount > 0) {
            // Reached only when no milestone was crossed, so a partner's deposit gives one
            // message, not two.
            GameStore::announce(T("💰 %@ %@ için %@ ekledi", GameStore::partnerName(), reached.title,
                                  money(amount)));
        }
        return;
    }
}

void GoalStore::remove(const QUuid& goalID) {
    // An unknown id removes nothing but still saves and notifies.
    goals_.removeIf([&](const Goal& g) { return g.id == goalID; });
    save();
}

void GoalStore::applyRemote(const QList<Goal>& goals) {
    goals_ = goals;
    // The partner's titles get the limit of a title typed here.
    for (Goal& goal : goals_)
        goal.title = PlainText::leftGraphemes(trimSpacesAndTabs(goal.title), kMaxTitle);
    store();
}

void GoalStore::store() {
    // Written before the signal, so listeners find the settings up to date.
    Settings::set(key_, Json::serialize(Goal::toJson(goals_)));
    emit changed();
}

void GoalStore::save() {
    store();
    if (onLocalChange) onLocalChange();
}
