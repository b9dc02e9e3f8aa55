/*
 * Keeps the countdown in memory and writes it to the settings as JSON on each change. What is
 * loaded, typed here or received from the partner passes through shortened() first. set() and
 * clear() save and then call onLocalChange; applyRemote() saves without that call, so a change
 * from the partner is not reported as the user's own.
 */
#include "keepsakes/CountdownStore.h"

#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/NotificationHub.h"
#include "platform/PlainText.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

namespace {

// The title as typed here would be kept: trimmed and cut to kMaxTitle.
std::optional<Countdown> shortened(std::optional<Countdown> countdown) {
    if (countdown) {
        // Trimmed before the cut, so leading spaces do not use up the 40 characters. The cut
        // counts graphemes, which keeps a joined emoji whole.
        countdown->title =
            PlainText::leftGraphemes(countdown->title.trimmed(), CountdownStore::kMaxTitle);
    }
    return countdown;
}

// The start of today in local time.
QDateTime startOfToday() {
    return RunLoop::now().toLocalTime().date().startOfDay();
}

}  // namespace

CountdownStore& CountdownStore::shared() {
    return Services::get<CountdownStore>();
}

CountdownStore::CountdownStore()
    : CountdownStore(Storage::key("countdown"), Storage::key("countdownCelebrated")) {}

CountdownStore::CountdownStore(QString key, QString celebratedKey)
    : key_(std::move(key)), celebratedKey_(std::move(celebratedKey)) {
    auto stored = Json::parse(Settings::bytes(key_));
    // Missing or unreadable data leave the store without a countdown; the settings are not touched
    // until the next save.
    if (!stored) return;
    if (auto state = CountdownState::fromJson(*stored)) countdown_ = shortened(state->countdown);
}

std::optional<int> CountdownStore::daysLeft() const {
    if (!countdown_) return std::nullopt;
    // Calendar days, so a daylight-saving change does not shift the count.
    const qint64 days =
        RunLoop::now().toLocalTime().date().daysTo(countdown_->date.toLocalTime().date());
    // A meeting yesterday counts -1 and gives none, not a negative number.
    if (days < 0) return std::nullopt;
    return int(days);
}

std::optional<QString> CountdownStore::label() const {
    auto days = daysLeft();
    if (!days) return std::nullopt;
    if (*days == 0) return T("Bugün görüşüyorsunuz! 🎉");
    if (*days == 1) return T("Yarın görüşüyorsunuz 💕");
    // A day count exists only with a countdown, so countdown_ can be read here. The title "Tatil"
    // five days ahead reads "Tatil · 5 gün".
    const QString name = countdown_->title.isEmpty() ? T("Görüşmeye") : countdown_->title;
    return TN("%@ · %@ gün", *days, name, QString::number(*days));
}

void CountdownStore::set(const QDateTime& date, const QString& title) {
    countdown_ = shortened(Countdown{date, title});
    save();
    if (onLocalChange) onLocalChange();
}

void CountdownStore::clear() {
    countdown_.reset();
    save();
    if (onLocalChange) onLocalChange();
}

bool CountdownStore::applyRemote(const CountdownState& state) {
    const std::optional<Countdown> remote = shortened(state.countdown);
    if (remote == countdown_) return false;
    countdown_ = remote;
    save();
    return countdown_.has_value();
}

bool CountdownStore::takeCelebration() {
    if (daysLeft() != 0) return false;
    const QDateTime today = startOfToday();
    auto celebrated = Settings::date(celebratedKey_);
    // The start of the celebrated day is what is stored. A second call that day finds an equal
    // value and returns false; on a later meeting day the stored value is older, so it celebrates
    // again.
    if (celebrated && *celebrated >= today) return false;
    Settings::set(celebratedKey_, today);
    return true;
}

void CountdownStore::save() {
    // Written before the signals go out, so a listener that reads the settings finds the new
    // state.
    Settings::set(key_, Json::serialize(state().toJson()));
    emit NotificationHub::shared().vendrixDataChanged();
    emit changed();
}
