#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

// Everything the server can be told at start. Command-line options win over
// the file --config names, which wins over "backend.ini" in the data folder;
// all are optional but --data.
struct BackendSettings {
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 8741;
    QString dataDir;
    // PEM files of the certificate chain and its key: with both, everything
    // is served over TLS. Plain HTTP is for loopback unless insecureHttp.
    QString tlsCert;
    QString tlsKey;
    bool insecureHttp = false;
    // Command line only: write a copy of the database there and exit.
    QString backupFile;
    // Command line only: put that copy in place of the database and exit.
    QString restoreFile;
    // The publishable key clients send as "apikey". Not a secret: it ships
    // with every client, it only tells our clients from stray traffic.
    QString publishableKey = QStringLiteral("zinvo_local_pk_DevelopmentOnlyKeyForLoopback01");
    int accessTokenSeconds = 3600;
    int inviteSeconds = 24 * 3600;
    QString updateFeedFile;  // served at /mac/version.json; empty: none
    qint64 uploadLimitBytes = 15 * 1024 * 1024;
    // What a pair's waiting attachments may take on disk together.
    qint64 storageQuotaBytes = 200 * 1024 * 1024;
    int socketIdleSeconds = 60;
    // A socket must join its pair's channel this soon after opening (or
    // after its channel ended), or it is closed.
    int joinWithinSeconds = 10;
    int socketsPerAddress = 32;
    // HTTP connections: open at once per address, the time a request head
    // may take to arrive, and how long a connection may sit idle.
    int connectionsPerAddress = 32;
    int headTimeoutMs = 10'000;
    int idleTimeoutMs = 60'000;
    // Sign-up is free, so limits per user alone would not hold: what one
    // address may do per minute is limited too.
    int failedJoinsPerMinute = 5;  // per user
    int failedJoinsPerAddress = 10;
    int signupsPerMinute = 30;   // per address
    int drawingsPerMinute = 10;  // character drawings per user
    // In WAL mode with synchronous=NORMAL a commit is in the log file before
    // it is acknowledged, so a killed server loses nothing. FULL adds an
    // fsync per commit, which also survives a power cut but ties every insert
    // to the disk's flush time.
    bool syncFull = false;
    // Test use only (command line, never the ini file): the server's clock
    // can be moved forward through /test/v1/clock.
    bool testClock = false;

    // Parses the program's arguments (without the program name). On a bad
    // or missing value, none and a message for the user.
    bool secure() const { return !tlsCert.isEmpty(); }
    static std::optional<BackendSettings> parse(const QStringList& args, QString* error);
    static QString usage();
};
