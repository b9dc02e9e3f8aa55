#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One running program per profile: the first launch listens on a local
// socket; a later launch hands its messages (links, or a request to show
// itself) to that one and then ends.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // `key` names the profile; instances with different keys never meet.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Sends `messages` to a running instance; true when one took them.
    bool handOver(const QStringList& messages, int timeoutMs = 1500);
    // Starts listening, replacing a socket left behind by a crashed instance.
    bool listen();
    bool isListening() const;

    const QString& serverName() const { return name_; }

  signals:
    // The messages of a later launch, in the order it sent them.
    void received(const QStringList& messages);

  private:
    QString name_;
    QLocalServer* server_ = nullptr;
};
