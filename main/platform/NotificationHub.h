#pragma once

#include <QObject>

// The process-wide notifications: one signal per notification.
class NotificationHub : public QObject {
    Q_OBJECT
  public:
    static NotificationHub& shared();

    // Posts vendrixDataChanged now, or once when the outermost open batch
    // ends: one change that writes several stores is one notice.
    void postDataChanged();

    // While one lives, data-changed posts wait and fold into one.
    class Batch {
      public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

  signals:
    // Stored data changed: the home window's model, the keepsake box and the edge badge reload.
    void vendrixDataChanged();
    // Something arrived on screen: the status icon and the edge badge pulse.
    void vendrixArrived();
    // A character or a character choice changed: the home window's avatar reloads.
    void vendrixCharacterChanged();
    // The application language was set.
    void vendrixLanguageChanged();

  private:
    int batches_ = 0;
    bool pending_ = false;
};
