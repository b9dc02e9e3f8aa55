#pragma once

#include <QObject>

// Whether the home panel is on screen, for the content it hosts: true from
// the start of a show until the start of a hide.
class PanelDock : public QObject {
    Q_OBJECT
  public:
    static PanelDock& shared();

    bool presented() const { return presented_; }
    void setPresented(bool presented);

  signals:
    void presentedChanged(bool presented);

  private:
    bool presented_ = false;
};
