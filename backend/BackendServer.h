#pragma once

#include "Admission.h"
#include "BackendSettings.h"
#include "DataFolderLock.h"

#include "Clock.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Auth;
class CharacterFunction;
class Database;
class ObjectStore;
class Procedures;
class HttpListener;
class Realtime;
class RestApi;
class TokenSigner;
struct HttpReply;
struct HttpRequest;
struct RequestHead;

// The whole server: HTTP routes, the realtime websocket and the stores
// behind them. Requests are handled on this object's thread (drawings and
// event commits aside); connections are read and written on HttpListener's
// threads.
class BackendServer : public QObject {
    Q_OBJECT
  public:
    explicit BackendServer(BackendSettings settings, QObject* parent = nullptr);
    ~BackendServer() override;

    // Opens the data folder and starts listening. False and a message when
    // either fails.
    bool start(QString* error);
    void stop();
    // Reads the certificate and key files again; new connections get them.
    // False and a message when they do not read, and the old ones stay.
    bool reloadCertificate(QString* error);

    // "http://127.0.0.1:PORT", or https when serving TLS.
    QString address() const;

    // The largest body of a request other than an upload or a drawing.
    static constexpr qint64 kMaxJsonBodyBytes = 1024 * 1024;
    // Event inserts read and not yet answered beyond which further ones are
    // refused as they are read (503), before they wait for this thread: a
    // bound on what waits in memory, at 5,000 inserts a second about 0.8 s of
    // them. A writer that is behind has them refused well before (EventWriter).
    static constexpr int kMaxEventsInFlight = 4096;

  private:
    using Done = std::function<void(const HttpReply&)>;

    // Answers through `done`, at once or, for the character function, later.
    void dispatch(const HttpRequest& request, const Done& done);
    HttpReply updateFeed() const;
    // On a connection's thread, from the head of a whole request before its
    // body is kept: the busy answer for an insert beyond kMaxEventsInFlight,
    // while inserts wait too long for their turn (Admission) or while the
    // event writer is behind; none otherwise. It only ever turns away: what
    // it lets through is checked in full by dispatch(). An insert let
    // through is counted until it is answered.
    std::optional<HttpReply> admitEarly(const RequestHead& head);
    HttpReply advanceClock(const HttpRequest& request);

    BackendSettings settings_;
    Clock clock_;
    quint16 port_ = 0;
    DataFolderLock lock_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<TokenSigner> signer_;
    std::unique_ptr<Auth> auth_;
    std::unique_ptr<ObjectStore> objects_;
    std::unique_ptr<Realtime> realtime_;
    std::unique_ptr<Procedures> procedures_;
    std::unique_ptr<RestApi> rest_;
    std::unique_ptr<CharacterFunction> character_;
    std::unique_ptr<HttpListener> http_;
    QByteArray publishableKey_;  // read on the connections' threads
    std::atomic<int> eventsInFlight_{0};
    Admission admission_;
};
