/*
 * Stacks one or two labels in a column without margins. Their colours are resolved once from
 * `dark`, so a change of appearance needs a new PageTitle. An absent subtitle adds no label at
 * all.
 */
#include "home/PageTitle.h"

#include "home/HomeKit.h"
#include "stage/Palette.h"

#include <QLabel>
#include <QVBoxLayout>

PageTitle::PageTitle(const QString& title, const std::optional<QString>& subtitle, bool dark,
                     QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(HomeKit::label(title, 22, QFont::Bold, Palette::ink().resolve(dark)));
    if (subtitle) {
        QLabel* sub = HomeKit::label(*subtitle, 13, QFont::Normal, Palette::muted().resolve(dark));
        sub->setWordWrap(true);
        column->addWidget(sub);
    }
}
