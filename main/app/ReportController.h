#pragma once

#include <QObject>
#include <QString>

#include <optional>

class CoupleCloud;

// What the report window shows and sends: the reason chosen, the
// description, the excerpt reported, and the state of the sending. The view
// reads it and hands it the user's actions.
class ReportController : public QObject {
    Q_OBJECT
  public:
    // kind: "general", "note", "photo" (or "block", sent by block and leave).
    ReportController(CoupleCloud& cloud, QString kind, std::optional<QString> excerpt,
                     QObject* parent = nullptr);
    // The same through the shared cloud client.
    ReportController(QString kind, std::optional<QString> excerpt, QObject* parent = nullptr);

    const QString& kind() const { return kind_; }
    const std::optional<QString>& excerpt() const { return excerpt_; }
    // An index into ReportPanel::reasons(); the first at the start.
    int reason() const { return reason_; }
    const QString& detail() const { return detail_; }
    bool sending() const { return sending_; }
    // The outcome of the last sending, once it came.
    const std::optional<bool>& sent() const { return sent_; }
    // The line shown for that outcome, else empty; while the description
    // is too long to send, how long it may be.
    QString resultText() const;

    void setReason(int index);
    void setDetail(const QString& detail);
    // Sends the report; a press while one is under way, or with a description
    // too long to send, does nothing. A report under way still completes
    // after its window closed.
    void submit();
    // Blocks the partner and ends the pair, once the user confirms.
    void blockAndLeave();

  signals:
    void changed();
    // A moment after a report was received, the window goes.
    void finished();

  private:
    // The reason as sent: the chosen one and the description.
    QString reasonText() const;

    CoupleCloud& cloud_;
    QString kind_;
    std::optional<QString> excerpt_;
    int reason_ = 0;
    QString detail_;
    bool sending_ = false;
    std::optional<bool> sent_;
};
