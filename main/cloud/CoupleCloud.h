#pragma once

#include "cloud/CloudBackend.h"
#include "cloud/CloudChannel.h"
#include "cloud/CloudCore.h"
#include "cloud/CloudPairing.h"
#include "cloud/CloudProfile.h"
#include "cloud/CloudRequest.h"
#include "cloud/CloudSendQueue.h"
#include "cloud/CloudSessionKeeper.h"
#include "cloud/PairStatus.h"
#include "cloud/SendOutcome.h"
#include "platform/RunLoop.h"
#include "platform/Storage.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The one backend client: the pairing status and the calls built on it, in
// front of its session keeper, send queue, realtime channel and pairing
// calls. Everything runs on the main thread; asynchronous operations are
// Tasks.
class CoupleCloud : public QObject {
    Q_OBJECT
  public:
    using Status = PairStatus;

    // One queued outgoing event.
    using Pending = CloudSendQueue::Pending;

    static CoupleCloud& shared();
    // Does no input or output; the profile prefix must already be set.
    explicit CoupleCloud(CloudBackend backend = CloudBackend::configured(),
                         QObject* parent = nullptr);
    CoupleCloud(CloudBackend backend, CloudProfile profile, QObject* parent = nullptr);
    ~CoupleCloud() override;

    // Observable state, written only by the client.
    const Status& status() const { return status_; }
    const std::optional<QString>& partnerName() const { return partnerName_; }
    const std::optional<QDateTime>& inviteExpires() const { return inviteExpires_; }
    bool live() const { return channel_.live(); }
    // The backend answered the last exchange with it; false from a failed
    // connection until it answers again.
    bool reachable() const { return trouble_ == CloudTrouble::none; }
    // What kept the last exchange from working, until one works again.
    CloudTrouble trouble() const { return trouble_; }
    // Live, and caught up since the join: pushed rows are handled as they come.
    bool inStep() const { return channel_.inStep(); }

    bool isPaired() const { return status_.value == Status::Case::paired; }
    std::optional<QString> myID() const;
    const std::optional<QString>& coupleID() const { return coupleID_; }
    const std::optional<CloudSession>& session() const { return keeper_.session(); }
    // Whether this user created the current pair; none until the backend has
    // said so for this pair. Nothing shared may be uploaded or applied while
    // it is unknown: the other partner's values must be converted first.
    std::optional<bool> isCreator() const;
    int ticks() const { return ticks_; }
    // The realtime message counter; every adopted session advances it.
    int ref() const { return channel_.ref(); }
    double reconnectDelay() const { return channel_.reconnectDelay(); }
    const CloudBackend& backend() const { return backend_; }
    const CloudProfile& profile() const { return profile_; }
    // The id of the last event seen, 0 for none.
    qint64 lastEventID() const;

    // Installed by the shell before start().
    std::function<void(const CloudEvent&)> onEvent;
    std::function<Task<void>()> onConnected;
    std::function<void()> onCoupleChanged;
    std::function<void()> onPartnerLeft;
    // The character exchange behind syncPartnerCharacter(); nothing happens
    // while it is not installed.
    std::function<Task<void>(bool force)> partnerCharacterSync;

    // Loads the session and the send queue, runs the first refresh as a task
    // and starts the 60 s fallback timer. Returns at once; later calls do
    // nothing.
    void start();
    // Step one of start(): the stored session, if it reads.
    void loadSession();
    // Re-reads membership and pair and sets the status; never fails.
    Task<void> refresh();
    // Checks that the known pair still exists; refreshes when it does not.
    Task<void> verifyMembership();
    // One firing of the fallback timer.
    Task<void> fallbackTick();

    // Requests and the session.
    Task<CloudResult<QByteArray>> request(CloudRequest request);
    // A request without body, read as JSON (a bare value allowed).
    Task<CloudResult<QJsonValue>> json(QString method, QString path);
    // The same, when the answer must be a list of objects.
    Task<CloudResult<QList<QJsonObject>>> jsonRows(QString method, QString path);
    // ISO 8601 internet date-time, with or without fractional seconds.
    static std::optional<QDateTime> parseDate(const QString& text);
    Task<CloudResult<void>> ensureSessionPublic() { return ensureSession(); }

    // Account, report and device calls; they never fail, they answer false.
    Task<bool> report(QString kind, QString reason, std::optional<QString> excerpt = std::nullopt);
    Task<bool> deleteAccount();
    void resetLocal();
    Task<bool> registerDevice(QString token, bool sandbox,
                              std::optional<QString> live = std::nullopt);

    // Send queue and event delivery. send() keeps the event only while the
    // pair is complete or was last known to be, and says what became of it.
    // The kind's wire name is written here, once.
    SendOutcome send(EventKind kind, const CloudPayload& payload = {},
                     std::optional<QByteArray> photo = std::nullopt,
                     std::optional<QByteArray> audio = std::nullopt);
    // What send() would do now: queued, waiting for the backend, or nothing
    // for want of a pair.
    SendOutcome sendOutcome() const;
    Task<void> flush();
    Task<void> catchUp();
    // Downloads an attachment of the pair, then deletes it on the server;
    // none on failure or for a path that is not one of the pair's.
    Task<std::optional<QByteArray>> takePhoto(QString path);
    bool canSend() const;
    int pendingCount() const { return int(queue_.entries().size()); }
    const QList<Pending>& queue() const { return queue_.entries(); }
    void loadQueue();
    void saveQueue();

    // Realtime channel. Callers inside this class must spell QObject's own
    // connect/disconnect with their class name.
    void connect();
    void disconnect();
    // One received text frame.
    void process(const QString& text);
    // The intake of one event row, pushed or caught up.
    void handle(const QJsonObject& row);

    // Pairing and membership.
    Task<CloudResult<QString>> createInvite(QString name);
    Task<CloudResult<void>> join(QString text, QString name);
    Task<CloudResult<QString>> renewInvite();
    // The invite code in a pasted link or a typed code: the last "/" piece,
    // upper case, letters and digits only.
    static QString code(const QString& from);
    Task<void> leave();
    void setMyName(const QString& name);
    static bool accountWasReset();
    static bool partnerLeft();
    bool waitingPollActive() const { return pairing_.waiting(); }

    // Shared-state rows.
    Task<CloudResult<void>> putState(QString key, QByteArray value);
    struct StateRow {
        QByteArray value;
        QDateTime updatedAt;
    };
    Task<std::optional<StateRow>> getState(QString key);

    // Partner's character, through partnerCharacterSync.
    Task<void> syncPartnerCharacter(bool force);
    // The pair was complete when last seen: events may still be queued while
    // offline. Kept under the profile's "pairedKnown" setting, which the
    // character store reads as well.
    bool pairedKnown() const;
    static constexpr const char* kPairedKnownKey = "pairedKnown";

  signals:
    void statusChanged();
    void partnerNameChanged();
    void inviteExpiresChanged();
    void liveChanged();
    // Also when only the kind of trouble changed.
    void reachableChanged();

  private:
    friend class CloudPairing;

    Task<CloudResult<void>> ensureSession() { return keeper_.ensure(); }
    void setStatus(Status status);
    void setPartnerName(std::optional<QString> name);
    void setInviteExpires(std::optional<QDateTime> date);
    void refreshFailed(const CloudError& error);
    void rememberCreator(const QString& coupleID, bool creator);
    void setPairedKnown(bool known);
    Task<void> skipHistory();
    Task<void> reconnect();
    void setTrouble(CloudTrouble trouble);
    // Entries wait and the backend is out of reach: try again soon rather
    // than after the channel's back-off or the fallback timer.
    void retrySoon();
    void setLastEventID(qint64 id);
    bool ownAttachment(const QString& path) const;

    CloudBackend backend_;
    CloudProfile profile_;
    bool started_ = false;
    Status status_{};
    std::optional<QString> partnerName_{};
    std::optional<QDateTime> inviteExpires_{};
    int ticks_ = 0;
    std::optional<QString> coupleID_{};
    Timer fallback_;
    Timer retry_;
    CloudTrouble trouble_ = CloudTrouble::none;
    const QString lastKey_;
    // The creator flag as read for one pair, kept across launches.
    std::optional<QString> creatorOf_{};
    bool creator_ = false;
    CloudSessionKeeper keeper_;
    CloudSendQueue queue_;
    CloudChannel channel_;
    CloudPairing pairing_;
};
