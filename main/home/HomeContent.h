#pragma once

#include "home/PageView.h"

// The first page: the greeting, the pairing banner while unpaired, three
// big sends, the countdown, the sealed letters, the newest letter and the
// question of the day at the bottom.
class HomeContent : public PageView {
    Q_OBJECT
  public:
    HomeContent(HomeModel& model, HomeActions actions, QWidget* parent = nullptr);

  protected:
    QString signature() const override;
    void build(QVBoxLayout* column) override;
};
