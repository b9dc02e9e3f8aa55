#pragma once

#include "home/HomePage.h"

#include <QObject>

// The home window's view model; the shell builds it when the home panel
// first opens and reloads it at every opening.
class HomeModel : public QObject {
    Q_OBJECT
  public:
    explicit HomeModel(QObject* parent = nullptr);

    HomePage page() const { return page_; }
    void setPage(HomePage page);

    int pinned() const { return pinned_; }
    int sealed() const { return sealed_; }

    // Re-reads everything the window shows.
    void reload();

    // The edge badge's count: partner letters due after the inbox was last
    // looked at, sealed letters and games waiting for the user. Changes nothing.
    static int unseenCount();

  signals:
    void changed();

  private:
    HomePage page_ = HomePage::home;
    int pinned_ = 0;
    int sealed_ = 0;
};
