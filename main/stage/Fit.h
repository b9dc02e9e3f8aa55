#pragma once

#include "platform/Services.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace Fit {

// Texts drawn shortened ("…") for want of room, gathered for the tests that
// check every language fits: `noteElided` records one, `takeElided` returns
// those recorded since its last call.
void noteElided(const QString& text);
QStringList takeElided();

// Moves a shown window that grew or shrank so its frame lies inside the
// available area of its screen again; one taller than the area keeps its
// title bar at the area's top.
void keepInside(QWidget* window);

// The texts noted: a service of the program.
Services::Maker noted();

}  // namespace Fit
