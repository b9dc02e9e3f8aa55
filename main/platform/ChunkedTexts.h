#pragma once

#include <QByteArray>
#include <QList>

// A long list of texts whose copies are cheap to take and cheap to change
// after: kept in chunks shared between copies, so a change to one copy
// duplicates one chunk rather than the whole list. A store hands a copy to
// the writer thread at every change without paying for its whole history.
class ChunkedTexts {
  public:
    qsizetype size() const { return size_; }
    const QByteArray& at(qsizetype i) const { return chunks_[i / kChunk][i % kChunk]; }
    void set(qsizetype i, QByteArray text) { chunks_[i / kChunk][i % kChunk] = std::move(text); }
    void append(QByteArray text);

    // The texts as the elements of one JSON array.
    QByteArray joinedArray() const;

  private:
    static constexpr qsizetype kChunk = 256;
    QList<QList<QByteArray>> chunks_;
    qsizetype size_ = 0;
};
