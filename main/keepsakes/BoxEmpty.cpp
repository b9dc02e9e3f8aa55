/*
 * Stacks a large icon over a hint and keeps the pair in the middle of whatever space the parent
 * gives it.
 */
#include "keepsakes/BoxEmpty.h"

#include "keepsakes/KeepsakeLook.h"
#include "stage/AppIcon.h"

#include <QVBoxLayout>

BoxEmpty::BoxEmpty(const QString& icon, const QString& text, QWidget* parent)
    : QWidget(parent), icon_(icon), text_(text) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    // Pairs with the equal stretch at the end: both take half the spare height, which centres the
    // content vertically.
    column->addStretch(1);
    column->addWidget(new AppIcon(icon, 56, this), 0, Qt::AlignHCenter);
    auto* hint = new KeepsakeLook::Text(text, 13, QFont::Normal, Palette::muted(), this);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    column->addStretch(1);
}
