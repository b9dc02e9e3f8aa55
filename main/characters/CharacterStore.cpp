/*
 * Keeps each owner's character as a folder of PNG files plus an id in the settings, and treats the
 * character as installed only while the id exists. Installing fills a staging folder beside the
 * real one, swaps the two by renaming, then records the id and notifies listeners. Lookups hold no
 * cache, so a listener that reads after the signal gets the new state.
 */
#include "characters/CharacterStore.h"

#include "platform/DataFile.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString idKey(CharacterStore::Owner owner) {
    return Storage::key("character." + CharacterStore::rawValue(owner));
}

// Pose names become file names: nothing that could leave the folder.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\\') && !name.contains(QChar(0));
}

}  // namespace

QString CharacterStore::rawValue(Owner owner) {
    return owner == Owner::partner ? "partner" : "mine";
}

std::optional<CharacterStore::Owner> CharacterStore::fromRaw(const QString& raw) {
    if (raw == "partner") return Owner::partner;
    if (raw == "mine") return Owner::mine;
    return std::nullopt;
}

bool CharacterStore::pairedKnown() {
    return Settings::boolean(Storage::key("pairedKnown"));
}

void CharacterStore::setPairedKnown(bool known) {
    Settings::set(Storage::key("pairedKnown"), known);
}

CharacterStore::Owner CharacterStore::shownOwner() {
    return pairedKnown() || installedID(Owner::partner) ? Owner::partner : Owner::mine;
}

std::optional<QString> CharacterStore::installedID(Owner owner) {
    return Settings::optionalString(idKey(owner));
}

QString CharacterStore::folder(Owner owner) {
    return Storage::folder() + "/" + Storage::key("characters") + "/" + rawValue(owner);
}

std::optional<QString> CharacterStore::sprite(const QString& pose, Owner owner) {
    // The id is checked before the disk, so files without a recorded id are not shown.
    if (!installedID(owner) || Settings::boolean(Storage::key("personalHidden")) ||
        !isPlainName(pose)) {
        return std::nullopt;
    }
    const QString path = folder(owner) + "/" + pose + ".png";
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return path;
}

std::optional<QString> CharacterStore::install(const Poses& poses, const QString& id, Owner owner) {
    const QString target = folder(owner);
    const QString staging = target + ".new";
    QDir(staging).removeRecursively();  // a leftover of a failed installation
    DataFile::makeFolder(QFileInfo(staging).absolutePath());
    if (!DataFile::makeFolder(staging)) return "cannot create " + staging;
    for (auto it = poses.begin(); it != poses.end(); ++it) {
        // Returning here leaves the staging folder behind; the next installation for this owner
        // clears it first.
        if (!isPlainName(it.key())) return "invalid pose name " + it.key();
        const QString file = staging + "/" + it.key() + ".png";
        if (!DataFile::write(file, it.value())) return "cannot write " + file;
    }
    // Only a complete set replaces the installed character, and the old one
    // is deleted only once the new one is in place.
    const QString previous = target + ".old";
    // A rename does not replace an existing folder, so an old backup has to go before the current
    // one can be moved there.
    QDir(previous).removeRecursively();
    const bool hadPrevious = QDir(target).exists();
    if (hadPrevious && !QDir().rename(target, previous)) return "cannot move " + target + " aside";
    if (!QDir().rename(staging, target)) {
        // Moves the former character back, so a failed swap does not leave the owner without a
        // folder.
        if (hadPrevious) QDir().rename(previous, target);
        return "cannot move " + staging + " to " + target;
    }
    QDir(previous).removeRecursively();
    // The id is written after the files are in place and before the signal, so listeners find
    // both.
    Settings::set(idKey(owner), id);
    emit NotificationHub::shared().vendrixCharacterChanged();
    return std::nullopt;
}

void CharacterStore::remove(Owner owner) {
    QDir(folder(owner)).removeRecursively();
    Settings::remove(idKey(owner));
    emit NotificationHub::shared().vendrixCharacterChanged();
}
