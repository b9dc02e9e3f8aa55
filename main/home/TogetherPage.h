#pragma once

#include "home/PageView.h"

// What the two do together: a heading, the shared list and shared items
// tiles, the games hub (which opens the game the model asks for once) and
// the savings goals below its game cards.
class TogetherPage : public PageView {
    Q_OBJECT
  public:
    TogetherPage(HomeModel& model, HomeActions actions, QWidget* parent = nullptr);

  protected:
    QString signature() const override;
    void build(QVBoxLayout* column) override;
    int padding() const override { return 0; }

  private:
    QWidget* header();
    bool consumed_ = false;
};
