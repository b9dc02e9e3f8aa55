#include "keepsakes/CountdownStore.h"

#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QTextBoundaryFinder>

namespace {

QString leftGraphemes(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() >= 0) ++seen;
    return seen < count ? text : text.left(finder.position());
}

// The start of today in local time.
QDateTime startOfToday() {
    return RunLoop::now().toLocalTime().date().startOfDay();
}

}  // namespace

CountdownStore& CountdownStore::shared() {
    return Services::get<CountdownStore>([] { return new CountdownStore; });
}

CountdownStore::CountdownStore()
    : CountdownStore(Storage::key("countdown"), Storage::key("countdownCelebrated")) {}

CountdownStore::CountdownStore(QString key, QString celebratedKey)
    : key_(std::move(key)), celebratedKey_(std::move(celebratedKey)) {
    auto stored = Json::parse(Settings::bytes(key_));
    if (!stored) return;
    if (auto state = CountdownState::fromJson(*stored)) countdown_ = state->countdown;
}

std::optional<int> CountdownStore::daysLeft() const {
    if (!countdown_) return std::nullopt;
    // Calendar days, so a daylight-saving change does not shift the count.
    const qint64 days =
        RunLoop::now().toLocalTime().date().daysTo(countdown_->date.toLocalTime().date());
    if (days < 0) return std::nullopt;
    return int(days);
}

std::optional<QString> CountdownStore::label() const {
    auto days = daysLeft();
    if (!days) return std::nullopt;
    if (*days == 0) return T("Bugün görüşüyorsunuz! 🎉");
    if (*days == 1) return T("Yarın görüşüyorsunuz 💕");
    const QString name = countdown_->title.isEmpty() ? T("Görüşmeye") : countdown_->title;
    return TN("%@ · %@ gün", *days, name, QString::number(*days));
}

void CountdownStore::set(const QDateTime& date, const QString& title) {
    countdown_ = Countdown{date, leftGraphemes(title.trimmed(), kMaxTitle)};
    save();
    if (onLocalChange) onLocalChange();
}

void CountdownStore::clear() {
    countdown_.reset();
    save();
    if (onLocalChange) onLocalChange();
}

bool CountdownStore::applyRemote(const CountdownState& state) {
    if (state.countdown == countdown_) return false;
    countdown_ = state.countdown;
    save();
    return countdown_.has_value();
}

bool CountdownStore::takeCelebration() {
    if (daysLeft() != 0) return false;
    const QDateTime today = startOfToday();
    auto celebrated = Settings::date(celebratedKey_);
    if (celebrated && *celebrated >= today) return false;
    Settings::set(celebratedKey_, today);
    return true;
}

void CountdownStore::save() {
    Settings::set(key_, Json::serialize(state().toJson()));
    emit NotificationHub::shared().vendrixDataChanged();
    emit changed();
}
