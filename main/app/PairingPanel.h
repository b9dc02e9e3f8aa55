#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class CoupleCloud;
class QLabel;
class QLineEdit;

// What the pairing window shows while the pair is not complete, and what
// the user typed. Every change is announced.
class PairingState : public QObject {
    Q_OBJECT
  public:
    enum class Step { choose, invite, join };

    // `name` starts as the stored "myName".
    PairingState();

    Step step() const { return step_; }
    const QString& name() const { return name_; }
    const QString& joinText() const { return joinText_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }
    bool copied() const { return copied_; }

    void setStep(Step step);
    void setName(const QString& name);
    void setJoinText(const QString& text);
    void setBusy(bool busy);
    void setError(std::optional<QString> error);
    void setCopied(bool copied);

  signals:
    void changed();

  private:
    Step step_ = Step::choose;
    QString name_;
    QString joinText_;
    bool busy_ = false;
    std::optional<QString> error_;
    bool copied_ = false;
};

// The window's content: choosing, the own invitation, joining one, and the
// confirmation once the backend client reports the pair complete.
class PairingView : public QWidget {
    Q_OBJECT
  public:
    PairingView(PairingState& state, CoupleCloud& cloud, bool dark, std::function<void()> close,
                QWidget* parent = nullptr);

    PairingState& state() { return state_; }
    // The screen on show: "choose", "invite", "join" or "paired".
    QString screen() const;

    // The actions of the window's buttons.
    void createInvite();
    void renew();
    void joinNow();
    // Opens a share target; for an e-mail with no mail program, says so.
    void send(const QUrl& target);

    // Where the invitation message can be sent from, by title.
    static QList<QPair<QString, QUrl>> shareTargets(const QString& code);
    // The name as stored: spaces and tabs trimmed from both ends.
    static QString trimmedName(const QString& name);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void build();
    void refresh();
    void saveName();
    void copy(const QString& code);
    void share();
    QString code() const;

    PairingState& state_;
    CoupleCloud& cloud_;
    bool dark_;
    std::function<void()> close_;
    bool shownOnce_ = false;
    QString lastScreen_;

    QWidget* screens_[4] = {};
    QLabel* partnerNote_ = nullptr;
    QLabel* resetNote_ = nullptr;
    QLineEdit* chooseName_ = nullptr;
    QLineEdit* joinName_ = nullptr;
    QLineEdit* joinField_ = nullptr;
    QLabel* link_ = nullptr;
    QLabel* codeLine_ = nullptr;
    class QAbstractButton* copyButton_ = nullptr;
    class QAbstractButton* shareButton_ = nullptr;
    class QAbstractButton* renewButton_ = nullptr;
    class QAbstractButton* joinButton_ = nullptr;
    QLabel* pairedText_ = nullptr;
    QLabel* error_ = nullptr;
};

// The one pairing window.
class PairingPanel {
  public:
    // Opens the window, or brings the open one forward; a given text (an
    // invitation link as it came, or a code) goes to the join screen. The
    // cloud client is the program's own unless a test gives another.
    static void show(std::optional<QString> prefill = std::nullopt, CoupleCloud* cloud = nullptr);
    static void close();
    // The open window and its content, or none.
    static QWidget* current();
    static PairingView* view();
};
