/*
 * Puts the title first and pushes the control to the far end with a stretch; the layout makes the
 * control the row's child, so the row owns it.
 */
#include "home/LabeledRow.h"

#include "home/HomeKit.h"
#include "stage/Palette.h"

#include <QHBoxLayout>
#include <QLabel>

LabeledRow::LabeledRow(const QString& title, QWidget* control, bool dark, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(HomeKit::label(title, 13, QFont::Normal, Palette::ink().resolve(dark)));
    row->addStretch(1);
    row->addWidget(control);
}
