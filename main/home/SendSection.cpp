#include "home/SendSection.h"

#include "home/HomeKit.h"
#include "stage/Palette.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

SendSection::SendSection(const QString& title, bool dark, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8 - 1);  // tiles keep 1 pt above their card for its shadow
    QLabel* heading =
        HomeKit::label(HomeKit::upper(title), 11, QFont::DemiBold, Palette::muted().resolve(dark));
    heading->setContentsMargins(4, 0, 0, 0);
    column->addWidget(heading);
    grid_ = new QGridLayout;
    // Tiles carry 4 pt of their own margins (shadow room) around the card.
    grid_->setHorizontalSpacing(12 - 4);
    grid_->setVerticalSpacing(12 - 5);
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, 1);
    column->addLayout(grid_);
}

void SendSection::add(QWidget* tile) {
    grid_->addWidget(tile, count_ / 2, count_ % 2);
    ++count_;
}
