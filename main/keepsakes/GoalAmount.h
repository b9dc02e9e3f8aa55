#pragma once

#include <QString>

// Reads the amounts typed on the goals screen.
namespace GoalAmount {

// "₺" and spaces dropped, the dot read as a thousands separator and the comma
// as the decimal one, then a number in C syntax that must use the whole
// text, whatever the user's locale. 0 when it does not read, and for values
// that are not finite, which no stored goal could hold.
double parse(const QString& text);

}  // namespace GoalAmount
