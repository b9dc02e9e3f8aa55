#pragma once

#include <QObject>

// The process-wide notifications: one signal per notification.
class NotificationHub : public QObject {
    Q_OBJECT
  public:
    static NotificationHub& shared();

  signals:
    // Stored data changed: the home window's model, the keepsake box and the edge badge reload.
    void vendrixDataChanged();
    // Something arrived on screen: the status icon and the edge badge pulse.
    void vendrixArrived();
    // A character or a character choice changed: the home window's avatar reloads.
    void vendrixCharacterChanged();
    // The application language was set.
    void vendrixLanguageChanged();
};
