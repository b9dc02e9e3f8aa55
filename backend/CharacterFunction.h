#pragma once

#include "Caller.h"
#include "HttpReply.h"
#include "HttpRequest.h"
#include "RateLimiter.h"
#include "platform/JpegScans.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <optional>

class Clock;
class Database;
class ObjectStore;
struct BackendSettings;

// /functions/v1/character: "create" draws a character from a photo,
// "redo" draws one of its sheets again. The sheets land in the characters
// bucket as "<user>/<id>/sheet1.png" and "sheet2.png"; a new character is
// ready and active at once.
//
// Reading a photo and drawing take most of a second, so they run on worker
// threads while the server goes on answering everyone else; the stores are
// touched on the server's thread only. One drawing per user at a time. The
// drawing itself is the drawing module's (CharacterDrawer).
class CharacterFunction : public QObject {
  public:
    using Done = std::function<void(const HttpReply&)>;

    CharacterFunction(Database& db, ObjectStore& objects, const Clock& clock,
                      const BackendSettings& settings);
    // Cancels drawings under way; their answers are dropped.
    ~CharacterFunction() override;

    // Answers through `done`, later, on the server's thread.
    void handle(const HttpRequest& request, const Caller& caller, Done done);

    static constexpr qint64 kMaxPhotoBytes = 10 * 1024 * 1024;
    static constexpr int kMaxScans = JpegScans::kMax;

    // What a worker made of a request: a refusal, or what to store.
    struct Drawing {
        std::optional<HttpReply> refusal;
        QString action;  // "create" or "redo"
        QString id;      // redo: the character
        int sheet = 0;   // redo: its sheet to draw again
        QJsonObject look;
        QMap<int, QByteArray> sheets;  // sheet number -> PNG
    };

  private:
    void run(std::function<Drawing()> work, std::function<void(const Drawing&)> then);
    void redo(const Caller& caller, const Drawing& request, const Done& finish);
    HttpReply storeCreated(const Caller& caller, const Drawing& drawing);
    HttpReply storeRedrawn(const Caller& caller, const Drawing& drawing);

    Database& db_;
    ObjectStore& objects_;
    const Clock& clock_;
    QThreadPool pool_;
    QSet<QString> drawing_;  // users with a drawing under way
    std::atomic<bool> stopping_{false};
    RateLimiter perMinute_;
};
