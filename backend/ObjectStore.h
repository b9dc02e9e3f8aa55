#pragma once

#include "Caller.h"
#include "HttpReply.h"
#include "HttpRequest.h"

#include <QString>

class Database;
struct BackendSettings;

// Object storage: one file per object under <data>/objects/<bucket>/<name>,
// a row per object in the database. Files are written to a temporary file
// and renamed, so a killed server leaves either the old or the new object.
//
// Buckets: "surprises" holds a pair's attachments under "<couple>/...", for
// its members only; "characters" holds drawn sheets under "<user>/...",
// readable by the user and the partner and written by the server alone.
class ObjectStore {
public:
    ObjectStore(Database& db, const BackendSettings& settings);

    bool open(const QString& root, QString* error);

    // Everything under /storage/v1/object/; `rest` is the path after it.
    HttpReply handle(const HttpRequest& request, const Caller& caller, const QString& rest);

    // Server-side writes and clean-up. The row changes belong to the
    // caller's transaction; files of removed rows go with removeFiles()
    // once it committed.
    bool put(const QString& bucket, const QString& name, const QByteArray& data,
             const QString& contentType);
    bool removeRows(const QString& bucket, const QString& folder);
    void removeFiles(const QString& bucket, const QString& folder);

    // Non-empty segments of safe characters, no "." or "..".
    static bool validName(const QString& name);

private:
    HttpReply upload(const HttpRequest& request, const Caller& caller, const QString& bucket,
                     const QString& name);
    HttpReply download(const Caller& caller, const QString& bucket, const QString& name);
    HttpReply remove(const HttpRequest& request, const Caller& caller, const QString& bucket);
    HttpReply list(const HttpRequest& request, const Caller& caller, const QString& bucket);

    bool mayRead(const Caller& caller, const QString& bucket, const QString& name) const;
    bool mayWrite(const Caller& caller, const QString& bucket, const QString& name) const;
    QString filePath(const QString& bucket, const QString& name) const;
    void sweepOrphans();

    Database& db_;
    const BackendSettings& settings_;
    QString root_;
};
