/*
 * Lays out a wrapping title beside a switch and passes each flip of the switch to the callback
 * given at construction.
 */
#include "home/SwitchRow.h"

#include "home/HomeKit.h"
#include "home/Toggle.h"
#include "stage/Palette.h"

#include <QHBoxLayout>
#include <QLabel>

SwitchRow::SwitchRow(const QString& title, bool on, std::function<void(bool)> changed, bool dark,
                     QWidget* parent)
    : QWidget(parent), title_(title) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* label = HomeKit::label(title, 13, QFont::Normal, Palette::ink().resolve(dark));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    toggle_ = new Toggle(on);
    toggle_->setAccessibleName(title);
    row->addWidget(toggle_);
    // Connected after the switch has its starting state, so building the row doesn't call back; a
    // later setChecked that changes the state does.
    connect(toggle_, &QAbstractButton::toggled, this, [changed](bool value) {
        if (changed) changed(value);
    });
}
