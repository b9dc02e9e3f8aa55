#pragma once

#include "home/PageView.h"

// The page from which every moment can be sent: thirteen tiles in three
// titled sections, each calling one of the window's actions.
class SendPage : public PageView {
    Q_OBJECT
  public:
    SendPage(HomeModel& model, HomeActions actions, QWidget* parent = nullptr);

  protected:
    QString signature() const override;
    void build(QVBoxLayout* column) override;
};
