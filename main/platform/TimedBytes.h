#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QIODevice>

#include <atomic>

// Bytes for a picture decoder to read, whose reads fail once the time is up
// or `stop` is set: a decoder that runs out of input ends its work early.
// It is no QBuffer on purpose: Qt's JPEG decoder reads a QBuffer's bytes
// straight from memory, so a QBuffer's reads are never asked for.
class TimedBytes : public QIODevice {
  public:
    TimedBytes(QByteArray data, int limitMs, const std::atomic<bool>* stop = nullptr);

    // Whether a read was refused: what the decoder made is then incomplete.
    bool cutOff() const { return cutOff_; }
    qint64 size() const override { return data_.size(); }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray data_;
    QDeadlineTimer deadline_;
    const std::atomic<bool>* stop_;
    bool cutOff_ = false;
};
