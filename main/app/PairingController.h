#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

class CoupleCloud;

// What the pairing window shows while the pair is not complete, what the
// user typed, and the window's actions: the calls to the backend client and
// the settings they store. Every change, its own or the client's, is
// announced through `changed`.
class PairingController : public QObject {
    Q_OBJECT
  public:
    enum class Step { choose, invite, join };

    // `name` starts as the stored "myName", cut to the backends' limit.
    explicit PairingController(CoupleCloud& cloud, QObject* parent = nullptr);
    // The same through the shared cloud client.
    explicit PairingController(QObject* parent = nullptr);

    CoupleCloud& cloud() { return cloud_; }
    Step step() const { return step_; }
    const QString& name() const { return name_; }
    const QString& joinText() const { return joinText_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }
    bool copied() const { return copied_; }

    // The screen on show: "choose", "invite", "join" or "paired".
    QString screen() const;
    // The own invitation while it waits for the partner, else empty.
    QString code() const;
    // That invitation as a link to open.
    QString link() const;
    // Whether the own invitation's day has passed.
    bool expired() const;
    bool canJoin() const;
    std::optional<QString> partnerName() const;
    // The notes on the first screen: the partner ended the pair, the
    // account was reset.
    static bool partnerLeft();
    static bool accountWasReset();

    void setStep(Step step);
    // A name longer than the backends take is cut to it, with a note in `error`.
    void setName(const QString& name);
    // The text as typed in the join field, cut to the invitation it holds.
    void typeJoinText(const QString& text);
    void setJoinText(const QString& text);
    void setBusy(bool busy);
    void setError(std::optional<QString> error);
    void setCopied(bool copied);

    // The window came on screen the first time: an own invitation still
    // waiting is shown again.
    void opened();
    // A link or code given from outside goes to the join screen.
    void prefill(const QString& text);
    void haveInvite();
    void back();
    // "Şimdilik geç": the prompt is not offered again at launch.
    void skip();
    void createInvite();
    void renew();
    void joinNow();
    void copy();
    // Opens a share target; for an e-mail with no mail program, says so.
    void send(const QUrl& target);

    // Where the invitation message can be sent from, by title.
    static QList<QPair<QString, QUrl>> shareTargets(const QString& code);
    // The name as stored: spaces and tabs trimmed from both ends.
    static QString trimmedName(const QString& name);

  signals:
    void changed();

  private:
    void saveName();

    CoupleCloud& cloud_;
    Step step_ = Step::choose;
    QString name_;
    QString joinText_;
    bool busy_ = false;
    std::optional<QString> error_;
    bool copied_ = false;
};
