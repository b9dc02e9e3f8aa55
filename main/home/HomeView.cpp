#include "home/HomeView.h"

HomeView::HomeView(HomeModel& model, HomeActions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {}
