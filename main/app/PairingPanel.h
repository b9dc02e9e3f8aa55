#pragma once

#include "app/PairingController.h"
#include "platform/Services.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CoupleCloud;
class QLabel;
class QLineEdit;

// The window's content: choosing, the own invitation, joining one, and the
// confirmation once the backend client reports the pair complete. It only
// shows the controller and hands it the user's actions.
class PairingView : public QWidget {
    Q_OBJECT
  public:
    PairingView(PairingController& controller, bool dark, std::function<void()> close,
                QWidget* parent = nullptr);

    PairingController& controller() { return controller_; }
    // The screen on show: "choose", "invite", "join" or "paired".
    QString screen() const { return controller_.screen(); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void build();
    void refresh();
    void share();

    PairingController& controller_;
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
    // The open window, kept in the program's set of services.
    static Services::Maker openState();
    // Opens the window, or brings the open one forward; a given text (an
    // invitation link as it came, or a code) goes to the join screen. The
    // cloud client is the program's own unless a test gives another.
    static void show(std::optional<QString> prefill = std::nullopt, CoupleCloud* cloud = nullptr);
    static void close();
    // The open window and its content, or none.
    static QWidget* current();
    static PairingView* view();
};
