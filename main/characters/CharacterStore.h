#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The drawn characters installed per owner, as folders of pose images, and
// whose character the scenes show. Every read goes to the settings or disk.
class CharacterStore {
  public:
    enum class Owner { partner, mine };
    using Poses = QMap<QString, QByteArray>;  // pose name to PNG data

    static QString rawValue(Owner owner);
    static std::optional<Owner> fromRaw(const QString& raw);

    // Kept under Storage::key("pairedKnown"); false when absent.
    static bool pairedKnown();
    static void setPairedKnown(bool known);

    // `partner` when paired is known or a partner character is installed.
    static Owner shownOwner();
    static std::optional<QString> installedID(Owner owner);
    // "<characters>/<owner>" in the application-support folder; created by install.
    static QString folder(Owner owner);
    // The path of "<pose>.png" of the owner's installed character, unless the
    // drawn characters are hidden or the file is missing.
    static std::optional<QString> sprite(const QString& pose, Owner owner);

    // Writes the poses to a fresh folder that then replaces the owner's
    // folder, records the id and posts vendrixCharacterChanged. On failure
    // the description of what failed; a failed write leaves the installed
    // character untouched.
    [[nodiscard]] static std::optional<QString> install(const Poses& poses, const QString& id,
                                                        Owner owner);
    // Deletes the owner's folder and id and posts vendrixCharacterChanged.
    static void remove(Owner owner);
};
