/*
 * Passes a later launch's messages to the running program over a local socket named after the
 * profile key. handOver() sends one line per message and a closing "end", then waits for "ok"; the
 * server set up by listen() collects bytes until that "end", emits received() and then answers.
 * Call handOver() before listen(), which removes a socket file that is in its way.
 */
#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <memory>

namespace {

// The runtime folder is private to the user; the temporary folder otherwise.
QString socketFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

QByteArray encode(const QStringList& messages) {
    QByteArray data;
    // Base64 keeps a line break inside a message from splitting it in two.
    for (const QString& m : messages) data += m.toUtf8().toBase64() + '\n';
    return data;
}

}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent) {
    const QByteArray hash =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    // Sixteen hex digits give a name of fixed length, whatever characters the key holds.
    name_ = socketFolder() + "/zinvo-" + QString::fromLatin1(hash.left(16)) + ".sock";
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::handOver(const QStringList& messages, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    // The limit holds for each of the three waits, so 1500 can add up to about 4.5 seconds.
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(encode(messages) + "end\n");
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The listener answers once it has taken the whole message, so nothing is
    // lost when this process ends right after.
    return socket.waitForReadyRead(timeoutMs) && socket.readAll().startsWith("ok");
}

bool SingleInstance::listen() {
    if (server_) return server_->isListening();
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A socket file without a listener is what a crashed instance leaves.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                // One message may arrive in several reads; the shared buffer keeps the parts until
                // the closing line is there.
                if (!buffer->endsWith("end\n")) return;
                QStringList messages;
                for (const QByteArray& line : buffer->split('\n')) {
                    if (line.isEmpty() || line == "end") continue;
                    messages << QString::fromUtf8(QByteArray::fromBase64(line));
                }
                buffer->clear();
                // Directly connected receivers run before the answer goes out, so their time
                // counts against the sender's last wait.
                emit received(messages);
                socket->write("ok\n");
                socket->flush();
            });
        }
    });
    return true;
}

bool SingleInstance::isListening() const {
    return server_ && server_->isListening();
}
