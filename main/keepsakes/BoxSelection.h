#pragma once

#include "keepsakes/BoxTab.h"

#include <QObject>

// The tab a keepsake box shows; the panel switches it from outside.
class BoxSelection : public QObject {
    Q_OBJECT
  public:
    explicit BoxSelection(BoxTab tab, QObject* parent = nullptr) : QObject(parent), tab_(tab) {}

    BoxTab tab() const { return tab_; }
    void setTab(BoxTab tab) {
        if (tab == tab_) return;
        tab_ = tab;
        emit changed();
    }

  signals:
    void changed();

  private:
    BoxTab tab_;
};
