#pragma once

#include "characters/CharacterSlicer.h"
#include "characters/CharacterStore.h"
#include "characters/Outcome.h"
#include "cloud/CloudCore.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class CoupleCloud;

// The character side of the cloud client: has the backend draw a character
// from a photo, downloads, slices and installs its sheets, lists and
// activates the user's drawn characters, keeps the partner's drawn character
// and both built-in choices in step. Runs on the main thread; only the
// slicing runs on a pool thread.
class CharacterExchange : public QObject {
    Q_OBJECT
  public:
    // One drawn character as the backend lists it.
    struct CharacterInfo {
        QString id;
        QString userID;
        bool active = false;
        QDateTime created;
        bool operator==(const CharacterInfo&) const = default;
    };

    // Why a character call failed; `description()` is what the user sees.
    class CharacterError {
      public:
        enum class Kind { failed, cloud, slice, files };

        // A message of the exchange itself, or the backend's, shown through T.
        static CharacterError failed(const QString& message, int status = 0);
        CharacterError(const CloudError& error);
        CharacterError(const CharacterSlicer::SliceError& error);
        static CharacterError files(const QString& what);

        Kind kind() const { return kind_; }
        const QString& description() const { return description_; }
        // The HTTP status of a backend refusal, 0 otherwise.
        int status() const { return status_; }

      private:
        CharacterError(Kind kind, QString description, int status = 0)
            : kind_(kind), description_(std::move(description)), status_(status) {}
        Kind kind_;
        QString description_;
        int status_ = 0;
    };

    template <typename T>
    using Result = Outcome<T, CharacterError>;

    static CharacterExchange& shared();
    explicit CharacterExchange(CoupleCloud& cloud, QObject* parent = nullptr);

    // Draws a character from the photo and installs it for `mine`; its id.
    Task<Result<QString>> createCharacter(QByteArray photoJPEG);
    // The user's ready characters, newest first; empty on any failure.
    Task<QList<CharacterInfo>> myCharacters();
    // With an id: makes it active and installs it for `mine`. Without: no
    // drawn character is active and the one of `mine` is removed.
    Task<Result<void>> activateCharacter(std::optional<QString> id);
    // Installs the partner's active drawn character when it differs from
    // the installed one (always when forced), removes it when there is none.
    // Never fails; does nothing until the pair is confirmed.
    Task<void> syncPartnerCharacter(bool force);
    // Writes the user's built-in choice once per pair and choice, then
    // announces it with a "character" event; reads the partner's choice.
    Task<void> syncAvatars();
    // Draws one sheet (1 or 2) of a character again and reinstalls it.
    Task<Result<void>> redoCharacterSheet(QString id, int sheet);

    // The character function; the reply's "id".
    Task<Result<QString>> callCharacter(QJsonObject body);
    // Lists, downloads, slices and installs the character's two sheets.
    Task<Result<void>> installCharacter(QString id, QString userID, CharacterStore::Owner owner);
    // One row of the characters table; none without a usable id and user id.
    static std::optional<CharacterInfo> characterInfo(const QJsonObject& row);
    // Ids are put into storage paths and queries: letters, digits, "-" and "_".
    static bool looksLikeID(const QString& text);
    // The first listed names of the two sheets: "sheet1." or "sheet2."
    // followed by a plain extension.
    static std::optional<QPair<QString, QString>> sheetNames(const QStringList& listed);

  private:
    std::optional<QString> me() const;
    // Tells the partner that the user's drawn character changed.
    void announce(const std::optional<QString>& created);

    CoupleCloud& cloud_;
    // The partner's user id as the members table last gave it; characters
    // of any other user are never installed as the partner's.
    std::optional<QString> partnerID_;
};
