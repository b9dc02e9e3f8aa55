#pragma once

#include "platform/Services.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The update check: a feed document on our web server names the newest
// build; a newer one is offered as a download link in an alert. Nothing is
// downloaded or installed by the program itself.
namespace Updater {

// The web server's base address; without it, the backend's.
inline constexpr const char* kServerSetting = "updateServer";
inline constexpr const char* kFeedPath = "/mac/version.json";
inline constexpr double kFirstCheckSeconds = 45;
inline constexpr double kIntervalSeconds = 21600;  // 6 h
// An automatic offer comes at most once in this span (20 h).
inline constexpr double kOfferGapSeconds = 72000;
inline constexpr double kTimeoutSeconds = 20;

struct Feed {
    int build = 0;
    QString version;
    QUrl url;
    std::optional<QMap<QString, QString>> notes{};
};

QUrl feed();
// The feed from one answer: none unless the status is 200 and the body is
// an object with an integer "build", a text "version" and a text "url" that
// is an absolute http or https address.
std::optional<Feed> read(int status, const QByteArray& body);
// The notes in the language of `code`, else the English ones.
std::optional<QString> notes(const Feed& feed, const QString& code);

// The first automatic check after 45 s, then one every 6 hours.
void start();
// One check; a manual one always ends in an alert, an automatic one only
// with an offer.
Task<void> check(bool manual);

// Opens the download link in the user's browser; tests replace it.
std::function<void(const QUrl&)>& opener();
// The checks' network access, their timer and the opener: a service of the program.
Services::Maker state();

}  // namespace Updater
