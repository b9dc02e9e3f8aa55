#pragma once

#include "cloud/CloudCore.h"
#include "cloud/CloudProfile.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

class CoupleCloud;

// The persisted queue of outgoing events and their delivery through the
// client: one entry after the other, its attachment uploaded before its row
// is inserted; an entry leaves once the backend has it or has refused it for
// good.
class CloudSendQueue {
  public:
    // One queued outgoing event.
    struct Pending {
        QUuid id{};
        QString kind;
        CloudPayload payload{};
        std::optional<QByteArray> photo{};
        std::optional<QByteArray> audio{};
        QDateTime created{};
        // An insert of this entry was sent; its row may exist although no
        // answer said so, which the next attempt checks first.
        bool attempted = false;

        bool operator==(const Pending&) const = default;

        // {"id", "kind", "payload", "photo", "audio", "created"}, and
        // "attempted" once true; the attachments in Base64 and left out when
        // absent.
        QJsonObject toJson() const;
        static std::optional<Pending> fromJson(const QJsonValue& value);
    };

    // The payload member of a delivered row that names its queue entry, so
    // that a row whose insert went unanswered can be recognised.
    static constexpr const char* kEntryMember = "qid";

    // Does no input or output.
    CloudSendQueue(CoupleCloud& cloud, CloudProfile profile);

    const QList<Pending>& entries() const { return entries_; }
    // Reads the file, leaving out entries a week old. A damaged file is kept
    // aside; its readable entries and those of the previous copy are kept.
    void load();
    // Writes the queue; false when the disk refused it (the entries stay
    // here, and the next change or delivery run writes them again).
    bool save();
    // Queues the entry; false when it could not be written.
    bool append(Pending entry);
    void clear();
    // The last write of the queue failed.
    bool unsaved() const { return unsaved_; }
    // Delivers the entries while the pair is complete; one run at a time.
    Task<void> flush();

  private:
    Task<CloudResult<void>> deliver(Pending entry, QString couple, QString me);
    Task<CloudResult<bool>> alreadyDelivered(QUuid entry, QString couple, QString me);
    void remove(const QUuid& id);

    // "send-queue.json" of the profile.
    QString path() const;

    CoupleCloud& cloud_;
    CloudProfile profile_;
    QList<Pending> entries_{};
    // Each entry's JSON as last written, with its attempted mark.
    QHash<QUuid, std::pair<bool, QByteArray>> encoded_{};
    bool flushing_ = false;
    bool unsaved_ = false;
};
