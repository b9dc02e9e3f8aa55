#pragma once

#include "cloud/CloudTrouble.h"
#include "cloud/GameLine.h"
#include "cloud/Stroke.h"
#include "platform/EventKind.h"
#include "platform/Services.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSizeF>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <utility>
#include <variant>

// Where the backend lives. The base address and the publishable key are
// settings, which the cloud client reads as it is made (once per run);
// without them the program uses the ones it was built with, by default the
// local backend's.
namespace CloudConfig {

// The pinned certificates last read and the diagnostic switch: a service of
// the program.
Services::Maker memory();

inline constexpr const char* kURLSetting = "backendURL";
inline constexpr const char* kKeySetting = "backendKey";
inline constexpr const char* kCertificateSetting = "backendCertificate";
// The local backend's own address and default key.
inline constexpr const char* kDefaultURL = "http://127.0.0.1:8741";
inline constexpr const char* kDefaultKey = "zinvo_local_pk_DevelopmentOnlyKeyForLoopback01";

// The base address without a trailing slash; paths are appended as text.
QString url();
// Sent as "apikey" with every request. Never logged.
QString key();
// The pinned certificate file's path; empty when none is set.
QString certificate();
// What HTTPS and WSS connections to the backend trust: the system's
// certificate store, or only the certificates in `pinnedFile` when one is
// given. A pinned file that does not read trusts nothing, so the connection
// fails instead of falling back.
QSslConfiguration tls(const QString& pinnedFile);
// The user's text for a refused server certificate.
QString certificateRefused();
// The realtime channel's address for the configured backend.
QUrl realtime();
// An https base gives "wss://<host>/realtime/v1/websocket?apikey=<key>&vsn=1.0.0",
// with the base's port when it names one; an http base uses "ws", which is
// how the local backend is reached.
QUrl realtime(const QString& base, const QString& key);
// "vendrix://join/" followed by the code exactly as given.
QString inviteLink(const QString& code);

}  // namespace CloudConfig

// A value put into a request's path or query: percent-encoded, so that it can
// neither add query parameters nor leave its path segment.
QString percentEncoded(const QString& value);

// The switch, set by the developer cloud self-test, that turns on the cloud
// client's diagnostic lines.
namespace CloudTest {
bool& active();
// Prints `line` only while active.
void log(const QString& line);
}  // namespace CloudTest

// A failed backend call. `server` is the user-facing case: the backend's own
// text or one of the client's fixed texts. The other kinds carry what the
// platform or the JSON reader reported, and a refused sign-in's body.
class CloudError {
  public:
    enum class Kind {
        server,
        authRejected,
        transport,
        certificate,
        json,
        address,
        keyRefused,      // the backend refused the publishable key
        sessionRefused,  // the backend forgot the session of a paired client
    };

    static CloudError server(QString message) { return {Kind::server, std::move(message)}; }
    // A server error that came with an HTTP status.
    static CloudError server(QString message, int status) {
        CloudError e{Kind::server, std::move(message)};
        e.status_ = status;
        return e;
    }
    static CloudError authRejected(QString refusal) {
        return {Kind::authRejected, std::move(refusal)};
    }
    static CloudError transport(QString text) { return {Kind::transport, std::move(text)}; }
    // The server's certificate was refused; `text` is the platform's reason.
    static CloudError certificate(QString text) { return {Kind::certificate, std::move(text)}; }
    static CloudError json(QString text) { return {Kind::json, std::move(text)}; }
    static CloudError address(QString text) { return {Kind::address, std::move(text)}; }
    static CloudError keyRefused(QString text) { return {Kind::keyRefused, std::move(text)}; }
    // No new account is made in its place while a pair is known: the user
    // is told, and leaving the pair is theirs to choose.
    static CloudError sessionRefused(QString refusal) {
        return {Kind::sessionRefused, std::move(refusal)};
    }

    Kind kind() const { return kind_; }
    // The message, refusal or platform text as it was raised.
    const QString& text() const { return text_; }
    // What a window shows: a server message passed through T, otherwise one
    // of the program's translated texts; never the platform's text.
    QString description() const;
    // What it says of the connection to the backend; none for a refusal of
    // one request.
    CloudTrouble trouble() const;
    // The HTTP status of a backend answer that carried the error; 0 otherwise.
    int status() const { return status_; }
    // The backend refused the request itself, so sending it again cannot
    // succeed: a 4xx other than 401 (renewed and resent already), 408 and 429.
    bool refusedForGood() const;

    // What the user sees decides equality; the status is extra detail.
    bool operator==(const CloudError& o) const { return kind_ == o.kind_ && text_ == o.text_; }

  private:
    CloudError(Kind kind, QString text) : kind_(kind), text_(std::move(text)) {}
    Kind kind_;
    QString text_;
    int status_ = 0;
};

// A value or the CloudError that kept it from being made.
template <typename T>
class CloudResult {
  public:
    CloudResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    CloudResult(CloudError error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(v_); }
    T& value() { return std::get<0>(v_); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    const CloudError& error() const { return std::get<1>(v_); }

  private:
    std::variant<T, CloudError> v_;
};

template <>
class CloudResult<void> {
  public:
    CloudResult() = default;
    CloudResult(CloudError error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const CloudError& error() const { return *error_; }

  private:
    std::optional<CloudError> error_;
};

// The content of one event. Absent fields are left out of the JSON form.
struct CloudPayload {
    std::optional<QString> text{};
    std::optional<QList<Stroke>> strokes{};
    std::optional<QSizeF> canvas{};
    std::optional<double> minutes{};
    std::optional<QList<GameLine>> lines{};
    std::optional<QString> ref{};
    std::optional<double> seconds{};
    // What a "liked" was given to ("photo"); an older installation sends
    // none, and what it can like is a note.
    std::optional<QString> of{};

    bool operator==(const CloudPayload&) const = default;

    QJsonObject toJson() const;
    // Null counts as absent and unknown keys are ignored; a present key of
    // the wrong type makes the whole payload undecodable.
    static std::optional<CloudPayload> fromJson(const QJsonValue& value);
};

// One event received from the partner, of a kind this build knows: the
// wire name is read once, as the row arrives.
struct CloudEvent {
    qint64 id = 0;
    EventKind kind = EventKind::heart;
    CloudPayload payload{};
    std::optional<QString> photoPath{};
    // When the server wrote the row: the sender's pace, whenever it arrives here.
    std::optional<QDateTime> sentAt{};
    // The sender's queue entry, the same however often the row is read: what
    // a store keeps of the event can take it as its id.
    std::optional<QUuid> entry{};

    bool operator==(const CloudEvent&) const = default;
};

// The anonymous sign-in of this installation.
struct CloudSession {
    QString accessToken;
    QString refreshToken;
    QString userID;
    QDateTime expiresAt;

    bool operator==(const CloudSession&) const = default;

    // {"accessToken", "refreshToken", "userID", "expiresAt"}; the date as
    // seconds since 2001. Every key is required when reading.
    QJsonObject toJson() const;
    static std::optional<CloudSession> fromJson(const QJsonValue& value);
};

// The profile's JSON files in the application-support folder.
namespace SessionStore {

// "<folder>/<Storage prefix><name>.json", the folder created on the way.
QString file(const QString& name);

std::optional<CloudSession> load();
// Atomic, owner-only from the first byte; failures are silent.
void save(const CloudSession& session);
void clear();
// The same for a session file at `path` (a client of another profile).
std::optional<CloudSession> load(const QString& path);
void save(const CloudSession& session, const QString& path);
void clear(const QString& path);

}  // namespace SessionStore
