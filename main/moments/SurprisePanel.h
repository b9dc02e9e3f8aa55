#pragma once

#include <QWidget>
#include "platform/Services.h"

class SurpriseComposer;

// The floating panel that hosts the surprise composer and sends what it
// makes through SurpriseSend, then flies the gift card off with its toast.
// One at a time; showing it again brings the open one forward unchanged.
class SurprisePanel : public QWidget {
    Q_OBJECT
  public:
    // The open window, kept in the program's set of services.
    static Services::Maker openState();
    static void show();
    // The open panel, or null.
    static SurprisePanel* current();

    SurpriseComposer* composer() const { return composer_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    SurprisePanel();
    // The send callback: false when the surprise could not go (no pair, or
    // the cool-down), so that the composer keeps it.
    bool send(const class Surprise& surprise);

    SurpriseComposer* composer_;
};
