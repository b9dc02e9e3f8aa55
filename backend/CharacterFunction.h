#pragma once

#include "Caller.h"
#include "HttpReply.h"
#include "HttpRequest.h"

#include <QJsonObject>

class Database;
class ObjectStore;
struct CharacterLook;

// /functions/v1/character: "create" draws a character from a photo,
// "redo" draws one of its sheets again. The sheets land in the characters
// bucket as "<user>/<id>/sheet1.png" and "sheet2.png"; a new character is
// ready and active at once.
class CharacterFunction {
public:
    CharacterFunction(Database& db, ObjectStore& objects);

    HttpReply handle(const HttpRequest& request, const Caller& caller);

    static constexpr qint64 kMaxPhotoBytes = 10 * 1024 * 1024;
    static constexpr int kMinSide = 32;
    static constexpr int kMaxSide = 8000;
    static constexpr qint64 kMaxPixels = 40'000'000;
    static constexpr int kMaxAspect = 8;  // longer side over shorter side

private:
    HttpReply create(const QJsonObject& args, const Caller& caller);
    HttpReply redo(const QJsonObject& args, const Caller& caller);
    bool storeSheet(const Caller& caller, const QString& id, const CharacterLook& look,
                    int sheet);

    Database& db_;
    ObjectStore& objects_;
};
