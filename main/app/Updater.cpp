/*
 * Fetches the feed document, compares its build number with the running one and offers the
 * download in an alert. start() schedules automatic checks, and each runs through check(), which
 * builds the address with feed(), validates the answer with read(), picks the language with
 * notes() and ends in offer(). The network access, the timer and the link opener share one service
 * object, so state() has to be registered before the others are used.
 */
#include "app/Updater.h"

#include "app/Alert.h"
#include "app/AppInfo.h"
#include "cloud/CloudCore.h"
#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cmath>
#include <limits>

namespace {

struct Checks {
    QNetworkAccessManager network;
    Timer timer;
    std::function<void(const QUrl&)> opener = [](const QUrl& url) {
        QDesktopServices::openUrl(url);
    };
};

QNetworkAccessManager& network() {
    return Services::get<Checks>().network;
}

// Accepts 41 and 41.0, since JSON numbers arrive as doubles, but not 41.5 or 3000000000. The range
// is tested before the cast because converting a double that does not fit an int is undefined.
std::optional<int> integer(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    if (d != std::floor(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return int(d);
}

void offer(const Updater::Feed& feed, const std::optional<QString>& notes) {
    const QString install =
        T("İndirip Uygulamalar klasöründeki Zinvo'nun yerine koy. Eşleşmen ve "
          "verilerin olduğu gibi kalır.");
    const int chosen = Alert::run({.message = T("Yeni Zinvo sürümü var: %@", feed.version),
                                   .informative = notes ? *notes + "\n\n" + install : install,
                                   .buttons = {T("İndir"), T("Sonra")}});
    // 0 is the first button, the download; any other answer leaves things as they are.
    if (chosen == 0) Updater::opener()(feed.url);
}

}  // namespace

namespace Updater {

Services::Maker state() {
    return Services::maker<Checks>([] { return new Checks; });
}

std::function<void(const QUrl&)>& opener() {
    return Services::get<Checks>().opener;
}

QUrl feed() {
    QString base = Settings::string(kServerSetting);
    if (base.trimmed().isEmpty()) base = CloudConfig::url();
    while (base.endsWith('/')) base.chop(1);
    // kFeedPath brings its own leading slash, which is why trailing ones are cut from the base
    // first.
    return QUrl(base + kFeedPath);
}

std::optional<Feed> read(int status, const QByteArray& body) {
    if (status != 200) return std::nullopt;
    const auto parsed = Json::parse(body);
    if (!parsed || !parsed->isObject()) return std::nullopt;
    const QJsonObject o = parsed->toObject();
    const auto build = integer(o.value("build"));
    if (!build || !o.value("version").isString() || !o.value("url").isString()) return std::nullopt;
    // Only a web link is ever handed to the browser: a feed that names a
    // file, a program or another scheme is no feed.
    const QUrl url(o.value("url").toString(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != "https" && url.scheme() != "http")) {
        return std::nullopt;
    }
    Feed feed{.build = *build, .version = o.value("version").toString(), .url = url};
    if (o.value("notes").isObject()) {
        QMap<QString, QString> notes;
        bool allText = true;
        const QJsonObject n = o.value("notes").toObject();
        for (auto it = n.begin(); it != n.end(); ++it) {
            allText = allText && it->isString();
            notes.insert(it.key(), it->toString());
        }
        // One value that is not text drops the whole set of notes, yet the feed itself stays valid
        // and is offered without them.
        if (allText) feed.notes = notes;
    }
    return feed;
}

std::optional<QString> notes(const Feed& feed, const QString& code) {
    if (!feed.notes) return std::nullopt;
    if (auto it = feed.notes->constFind(code); it != feed.notes->constEnd()) return *it;
    if (auto it = feed.notes->constFind("en"); it != feed.notes->constEnd()) return *it;
    return std::nullopt;
}

void start() {
    wait(kFirstCheckSeconds, [] { check(false); });
    // Counts from start(), not from the first check, so checks fall at 45 s, 6 h, 12 h and so on.
    Services::get<Checks>().timer.start(kIntervalSeconds, [] { check(false); });
}

Task<void> check(bool manual) {
    QNetworkRequest request(feed());
    // A cached feed could hide a newer build.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // In milliseconds, so 20000; Qt counts the time in which no bytes move, not the whole
    // transfer.
    request.setTransferTimeout(int(kTimeoutSeconds * 1000));
    // The backend's own feed is trusted as the backend is.
    if (request.url().scheme() == "https" && Settings::string(kServerSetting).trimmed().isEmpty())
        request.setSslConfiguration(CloudConfig::tls(CloudConfig::certificate()));
    QNetworkReply* reply = network().get(request);
    co_await ReplyFinished(reply, &network());
    // Without an HTTP answer, as after a timeout, the attribute is empty and becomes 0, which
    // read() refuses like any status other than 200.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();

    const auto found = read(status, body);
    if (!found) {
        if (manual) {
            Alert::run({.message = T("Güncelleme bilgisine ulaşılamadı. İnternet bağlantını "
                                     "kontrol et.")});
        }
        co_return;
    }
    // An equal build counts as up to date; the version text plays no part in the comparison.
    if (AppInfo::build() >= found->build) {
        if (manual) Alert::run({.message = T("Zinvo güncel (%@).", AppInfo::version())});
        co_return;
    }
    if (!manual) {
        const double now = double(RunLoop::now().toMSecsSinceEpoch()) / 1000;
        // If an offer is made at 45 s, the checks at 6, 12 and 18 h stay silent and the one at 24
        // h may offer again. A clock set back makes the difference negative, which also counts as
        // too soon. Manual checks neither read nor move this time.
        if (now - Settings::number("updateOfferedAt", 0) <= kOfferGapSeconds) co_return;
        // Stored before the alert opens, so the span runs from the offer and not from the user's
        // answer.
        Settings::set("updateOfferedAt", now);
    }
    offer(*found, notes(*found, Lang::code()));
}

}  // namespace Updater
