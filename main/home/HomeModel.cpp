/*
 * Holds the window's copies of settings, counts and lists, and announces changes with a signal
 * that carries no detail, so listeners re-read what they show. The counts are refreshed by
 * reload(), which runs at construction and on each data notice from the hub; it also drops the
 * cached letter list, to be rebuilt when next asked for. The tally of new letters lives in a
 * shared service outside the model, so the window's count and the static badge count draw on the
 * same one.
 */
#include "home/HomeModel.h"

#include "games/GameStore.h"
#include "games/Side.h"
#include "home/HomeOwners.h"
#include "notes/DeliveryPolicy.h"
#include "notes/PinBoard.h"
#include "notes/ReminderStore.h"
#include "notes/ReminderTally.h"
#include "notes/SealedTray.h"
#include "notes/SharedList.h"
#include "notes/TimeLabel.h"
#include "platform/Lang.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "stage/Pose.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <climits>
#include <cmath>

namespace {

const char* const kPartnerNameKey = "partnerName";

QString seenKey() {
    return Storage::key("incomingSeenAt");
}

// A letter still in its envelope is counted and shown as sealed only.
bool stillSealed(const Reminder& r) {
    // An unset flag reads as not sealed.
    return r.sealed.value_or(false);
}

// Does not look at delivered: newestIncoming() tests that itself, as it walks the whole store.
bool isIncoming(const Reminder& r) {
    return r.kind == Reminder::Kind::partner && !stillSealed(r);
}

QList<Reminder> partnerLetters() {
    QList<Reminder> out;
    for (const Reminder& r : ReminderStore::shared().letters()) {
        if (isIncoming(r)) out.append(r);
    }
    return out;
}

// A partner letter that came after the inbox was last looked at; one still
// sealed counts as sealed, one already read (put away) or answered on its
// card is not new, whenever it came. One whose card left by itself unread
// counts until it is read, however often the inbox was looked at.
bool isNewSince(const Reminder& r, const QDateTime& seen) {
    // With the inbox seen at 09:00, a letter due at 10:00 is new and one due at exactly 09:00 is
    // not. The unread flag overrides date, done and reply, but not the sealed or delivered tests.
    return r.delivered && r.kind == Reminder::Kind::partner && !stillSealed(r) &&
           ((r.due > seen && !r.done && !r.reply) || r.unread.value_or(false));
}

// The new letters, counted against the seen date they were counted for.
struct UnseenLetters {
    QDateTime seen;
    ReminderTally tally;

    explicit UnseenLetters(const QDateTime& at)
        : seen(at),
          tally(ReminderStore::shared(), [at](const Reminder& r) { return isNewSince(r, at); }) {}

    // Letters are tested again only when the seen date has moved; otherwise the running tally
    // answers. The lambda copies the date, so it does not depend on the caller's reference.
    int count(const QDateTime& at) {
        if (at != seen) {
            seen = at;
            tally.retest([at](const Reminder& r) { return isNewSince(r, at); });
        }
        return tally.count();
    }
};

bool clipboardHasSomething() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return false;
    const QStringList formats = data->formats();
    // Only format names are compared, no content is fetched. A clipboard that offers nothing but
    // text/html counts as empty.
    for (const char* type : {"text/plain", "text/uri-list", "image/tiff", "image/png"}) {
        if (formats.contains(QString::fromLatin1(type))) return true;
    }
    return false;
}

// Day and month in the language's own order and month names.
QString dayAndMonth(const QDate& date) {
    // For 3 March: "March 3" in English, "3. März" in German, "3 de marzo" in Spanish. The Spanish
    // "de" is quoted because a bare d in a Qt format is the day number.
    const QString code = Lang::code();
    QString format = "d MMMM";
    if (code == "en")
        format = "MMMM d";
    else if (code == "de")
        format = "d. MMMM";
    else if (code == "es")
        format = "d 'de' MMMM";
    else if (code == "ja" || code == "zh-Hant")
        format = "M月d日";
    else if (code == "ko")
        format = "M월 d일";
    return Lang::locale().toString(date, format);
}

}  // namespace

HomeModel::HomeModel(QObject* parent) : QObject(parent) {
    const HomeOwners& owners = HomeOwners::shared();
    partnerName_ = Settings::optionalString(kPartnerNameKey).value_or(T("Sevgilin"));
    // Calling an empty std::function throws, so each owner is tested first and a default stands in
    // for it.
    nightQuiet_ = owners.nightQuiet ? owners.nightQuiet() : true;
    alwaysSeal_ = owners.alwaysSeal ? owners.alwaysSeal() : false;
    loginItem_ = owners.loginItem ? owners.loginItem() : false;
    animation_ = DeliveryPolicy::animation();
    sizeIndex_ = sizeIndexFor(Sprites::scale());
    sound_ = Sfx::enabled();
    theme_ = PanelThemes::current();
    edgeBadge_ = owners.edgeBadge ? owners.edgeBadge() : true;

    avatar_ = headshot();
    reload();
    connect(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged, this,
            &HomeModel::reload);
    // reload() does not touch the avatar, so a change of character has to cut it anew here.
    connect(&NotificationHub::shared(), &NotificationHub::vendrixCharacterChanged, this, [this] {
        avatar_ = headshot();
        emit changed();
    });
}

void HomeModel::setPage(HomePage page) {
    page_ = page;
    emit changed();
}

// The model does not clear this itself; whoever opens the game sets it back to none.
void HomeModel::setPendingGame(std::optional<GameKind> game) {
    pendingGame_ = game;
    emit changed();
}

// The copy keeps the name as typed while the settings get it trimmed: " abc " is shown with its
// blanks and stored as "abc". A name of blanks only removes the key, so the next model starts with
// the default.
void HomeModel::setPartnerName(const QString& name) {
    partnerName_ = name;
    // Only blanks and tabs at the ends; a line break stays.
    qsizetype start = 0, end = name.size();
    while (start < end && name[start].isSpace() && name[start] != '\n' && name[start] != '\r')
        ++start;
    while (end > start && name[end - 1].isSpace() && name[end - 1] != '\n' && name[end - 1] != '\r')
        --end;
    const QString trimmed = name.mid(start, end - start);
    if (trimmed.isEmpty()) {
        Settings::remove(kPartnerNameKey);
    } else {
        Settings::set(kPartnerNameKey, trimmed);
    }
    emit changed();
}

// The copy changes and is announced before the owner is told, so a listener should read the value
// from the model. The same holds for the other switches passed to an owner.
void HomeModel::setNightQuiet(bool on) {
    nightQuiet_ = on;
    emit changed();
    if (auto& set = HomeOwners::shared().setNightQuiet) set(on);
}

void HomeModel::setAlwaysSeal(bool on) {
    alwaysSeal_ = on;
    emit changed();
    if (auto& set = HomeOwners::shared().setAlwaysSeal) set(on);
}

void HomeModel::setLoginItem(bool on) {
    // Lasts until the next reload(), which takes the owner's reading if there is one.
    loginItem_ = on;
    emit changed();
}

void HomeModel::setAnimation(AnimationStyle style) {
    animation_ = style;
    emit changed();
    DeliveryPolicy::setAnimation(style);
}

void HomeModel::setSizeIndex(int index) {
    const auto& sizes = Sprites::sizes();
    // An index outside the presets is ignored without a signal, and never reaches the lookup
    // below.
    if (index < 0 || index >= sizes.size()) return;
    sizeIndex_ = index;
    emit changed();
    Sprites::setScale(sizes[index].scale);
}

void HomeModel::setSound(bool on) {
    sound_ = on;
    emit changed();
    // enabled() returns a reference, so this assignment sets the flag itself.
    Sfx::enabled() = on;
}

void HomeModel::setTheme(PanelTheme theme) {
    theme_ = theme;
    // Set before the signals, so listeners that ask PanelThemes already get the new theme.
    PanelThemes::setCurrent(theme);
    emit themeChanged();
    emit changed();
}

void HomeModel::setEdgeBadge(bool on) {
    edgeBadge_ = on;
    emit changed();
    if (auto& set = HomeOwners::shared().setEdgeBadge) set(on);
}

void HomeModel::reload() {
    QStringList open;
    for (const ListItem& item : SharedList::shared().open()) open.append(item.text);
    listPreview_ = preview(open);
    pinned_ = PinBoard::shared().count();
    sealed_ = SealedTray::shared().count();
    const HomeOwners& owners = HomeOwners::shared();
    quietLabel_ = owners.quietLabel ? owners.quietLabel() : std::nullopt;
    hasClipboard_ = clipboardHasSomething();
    if (owners.loginItem) loginItem_ = owners.loginItem();
    // Takes over a name stored elsewhere, or the trimmed form of one typed with blanks. A missing
    // key leaves the shown name alone.
    if (auto stored = Settings::optionalString(kPartnerNameKey); stored && *stored != partnerName_)
        setPartnerName(*stored);
    incoming_.reset();
    // Sealed letters are left out of the tally, so adding them counts none twice: 2 new and 1
    // sealed give 3.
    unseen_ = Services::get<UnseenLetters>().count(seenDate()) + sealed_;
    emit changed();
}

// The reference points into the cache, so it must not be kept across a reload().
const QList<Reminder>& HomeModel::incoming() const {
    if (!incoming_) incoming_ = partnerLetters();
    return *incoming_;
}

std::optional<Reminder> HomeModel::newestIncoming() const {
    if (incoming_) {
        if (incoming_->isEmpty()) return std::nullopt;
        return incoming_->first();
    }
    // As letters() orders them: the latest due first, the earlier stored of
    // two equal ones, a letter without a date last.
    const Reminder* newest = nullptr;
    qint64 newestDue = 0;
    for (const Reminder& r : ReminderStore::shared().items()) {
        if (!r.delivered || !r.isLetter() || !isIncoming(r)) continue;
        // An undated letter ranks lowest, yet still wins when it is the only one, through the
        // !newest test. The strict comparison keeps the first of two equal dates.
        const qint64 due = r.due.isValid() ? r.due.toMSecsSinceEpoch() : LLONG_MIN;
        if (!newest || due > newestDue) {
            newest = &r;
            newestDue = due;
        }
    }
    if (!newest) return std::nullopt;
    return *newest;
}

void HomeModel::markSeen() {
    // Stored first, because seenDate() reads it back for the recount. Sealed letters and those
    // flagged unread go on counting.
    Settings::set(seenKey(), RunLoop::now());
    unseen_ = Services::get<UnseenLetters>().count(seenDate()) + sealed_;
    emit changed();
}

QDateTime HomeModel::seenDate() {
    // A missing or unreadable date counts as the distant past. In UTC, as
    // the letters' dates are: a local date is turned into UTC through the C
    // library's mktime() on every comparison, once per letter.
    return Settings::date(seenKey()).value_or(
        QDateTime::fromSecsSinceEpoch(-62135596800LL, Qt::UTC));
}

// Emits nothing itself; a model's counts follow at its next reload().
void HomeModel::deleteLetter(const QUuid& id) {
    SealedTray::shared().remove(id);
    PinBoard::shared().remove(id);
    ReminderStore::shared().remove(id);
}

int HomeModel::unseenCount() {
    // Reads the tray afresh rather than a model's copy, so it works with no window built. Games
    // are counted here but not in unseen().
    return Services::get<UnseenLetters>().count(seenDate()) + SealedTray::shared().count() +
           int(GameStore::shared().needsYou(Side::me).size());
}

Services::Maker HomeModel::unseenState() {
    // Starts with the date stored when the maker runs, so a first count with that same date needs
    // no retest.
    return Services::maker<UnseenLetters>([] { return new UnseenLetters(seenDate()); });
}

QString HomeModel::greeting() {
    // The hours left over, 23 to 4, fall through to the last greeting.
    const int hour = RunLoop::now().toLocalTime().time().hour();
    if (hour >= 5 && hour <= 11) return T("Günaydın");
    if (hour >= 12 && hour <= 17) return T("İyi günler");
    if (hour >= 18 && hour <= 22) return T("İyi akşamlar");
    return T("İyi geceler");
}

QString HomeModel::when(const QDateTime& date) {
    // Compares local calendar days, not hours passed: at 00:10 a letter from 23:50 is already
    // yesterday's. Later days take the dated form too, which shows no year.
    const QDate day = date.toLocalTime().date();
    const QDate today = RunLoop::now().toLocalTime().date();
    const QString clock = TimeLabel::clock(date);
    if (day == today) return T("Bugün %@", clock);
    if (day == today.addDays(-1)) return T("Dün %@", clock);
    return dayAndMonth(day) + " " + clock;
}

QImage HomeModel::headshot() {
    const QImage pose = Sprites::image(Pose::peek);
    if (pose.isNull()) return {};
    const int side = std::min(pose.width(), pose.height());
    if (side <= 0) return {};
    // Centred across, flush with the top: a 300 x 200 pose gives the 200 square starting at x 50.
    return pose.copy((pose.width() - side) / 2, 0, side, side);
}

QString HomeModel::preview(const QStringList& open) {
    if (open.isEmpty()) return {};
    // Five texts a to e give "a · b · c · +2"; three or fewer get no count.
    QString text = open.mid(0, 3).join(QStringLiteral(" · "));
    if (open.size() > 3) text += QStringLiteral(" · +") + QString::number(open.size() - 3);
    return text;
}

int HomeModel::sizeIndexFor(double scale) {
    const auto& sizes = Sprites::sizes();
    for (int i = 0; i < sizes.size(); ++i) {
        // Scales are doubles, so they are matched with a tolerance instead of for equality.
        if (std::abs(sizes[i].scale - scale) < 0.001) return i;
    }
    return 1;
}
