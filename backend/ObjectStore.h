#pragma once

#include "Caller.h"
#include "HttpReply.h"
#include "HttpRequest.h"

#include <QString>

#include <optional>

class Clock;
class Database;

// Object storage: one file per object under <data>/objects/<bucket>/<name>,
// a row per object in the database. Files are written beside their place
// first and moved in once the row is committed, so a failed or killed write
// leaves the old object as it was.
//
// Buckets: "surprises" holds a pair's attachments under "<couple>/...", for
// its members only; "characters" holds drawn sheets under "<user>/...",
// readable by the user and the partner and written by the server alone.
class ObjectStore {
  public:
    // An object's new contents, written beside its place: publish() moves
    // them in; dropped unpublished, the file is deleted.
    class Staged {
      public:
        Staged(QString temp, QString target) : temp_(std::move(temp)), target_(std::move(target)) {}
        Staged(Staged&& other) noexcept;
        Staged(const Staged&) = delete;
        Staged& operator=(const Staged&) = delete;
        Staged& operator=(Staged&&) = delete;
        ~Staged();

        bool publish();

      private:
        QString temp_;
        QString target_;
    };

    // `quotaBytes`: what one owner's folder of a bucket users write may hold.
    ObjectStore(Database& db, const Clock& clock, qint64 quotaBytes);

    // Also clears what unfinished writes left behind.
    bool open(const QString& root, QString* error);

    // Everything under /storage/v1/object/; `rest` is the path after it.
    HttpReply handle(const HttpRequest& request, const Caller& caller, const QString& rest);

    // Server-side writes and clean-up. Row changes belong to the caller's
    // transaction: publish what stage() returns, and call removeFiles() for
    // removed rows, once it committed.
    std::optional<Staged> stage(const QString& bucket, const QString& name, const QByteArray& data,
                                const QString& contentType);
    bool removeRows(const QString& bucket, const QString& folder);
    void removeFiles(const QString& bucket, const QString& folder);

    // Non-empty segments of safe characters, each a valid file name: no "."
    // or "..", at most 255 bytes.
    static bool validName(const QString& name);
    // `given` as a bare "type/subtype" of token characters, or
    // "application/octet-stream".
    static QByteArray safeContentType(const QByteArray& given);

  private:
    HttpReply upload(const HttpRequest& request, const Caller& caller, const QString& bucket,
                     const QString& name);
    HttpReply download(const Caller& caller, const QString& bucket, const QString& name);
    HttpReply remove(const HttpRequest& request, const Caller& caller, const QString& bucket);
    HttpReply list(const HttpRequest& request, const Caller& caller, const QString& bucket);

    bool mayRead(const Caller& caller, const QString& bucket, const QString& name) const;
    bool mayWrite(const Caller& caller, const QString& bucket, const QString& name) const;
    // A refusal when `name` would need a file where a folder is or the
    // other way round.
    std::optional<HttpReply> collision(const QString& bucket, const QString& name);
    QString filePath(const QString& bucket, const QString& name) const;
    void sweepOrphans();

    Database& db_;
    const Clock& clock_;
    qint64 quotaBytes_;
    QString root_;
    QString staging_;  // new contents wait here, on the same file system
};
