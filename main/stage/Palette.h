#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

// A colour with a light and a dark value, chosen when it is drawn from the
// appearance of the window it is drawn in.
struct DynamicColor {
    QColor light;
    QColor dark;

    QColor resolve(bool darkAppearance) const { return darkAppearance ? dark : light; }
    // The value for the window `widget` sits in (light without a widget).
    QColor on(const QWidget* widget) const;
};

// The named colours every panel shares.
namespace Palette {

const DynamicColor& background();
const DynamicColor& veil();
const DynamicColor& sidebar();
const DynamicColor& header();
const DynamicColor& card();
const DynamicColor& line();
const DynamicColor& shadow();
const DynamicColor& accent();
const DynamicColor& accentSoft();
const DynamicColor& ink();
const DynamicColor& muted();
const DynamicColor& blush();
const DynamicColor& ivory();
const DynamicColor& peach();
const DynamicColor& blushIcon();
const DynamicColor& ivoryIcon();
const DynamicColor& peachIcon();

struct Named {
    QString name;
    const DynamicColor* color;
};
// All seventeen, in table order.
const QList<Named>& all();

}  // namespace Palette
