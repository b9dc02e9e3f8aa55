#pragma once

#include "home/HomeActions.h"
#include "home/HomeModel.h"

#include <QWidget>

// The home window's root view, hosted by the home panel.
// Waiting for its own issue: draws nothing yet.
class HomeView : public QWidget {
    Q_OBJECT
  public:
    HomeView(HomeModel& model, HomeActions actions, QWidget* parent = nullptr);

    HomeModel& model() { return model_; }
    const HomeActions& actions() const { return actions_; }

  private:
    HomeModel& model_;
    HomeActions actions_;
};
