#pragma once

#include "platform/Services.h"

#include <QImage>
#include <QString>

#include <optional>

// The panels' background photograph, colour-adjusted and blurred once per
// theme and kept for the process.
namespace PanelArt {

struct Look {
    double saturation;
    double brightness;
    double contrast;
    double blurRadius;  // the Gaussian's standard deviation, in pixels
};
// Dark: 0.72, -0.06, 0.95, blur 3. Light: 0.85, 0.02, 0.88, blur 1.5.
Look look(bool dark);

// The processed photograph for the theme; none when "Backgrounds/panel_dark.jpg"
// or "Backgrounds/panel_light.jpg" is missing or unreadable (nothing is
// cached then, so the next call looks again).
std::optional<QImage> image(bool dark);

// The processed photograph for the theme already scaled to fill `pixels`
// (its centre kept, its overflow cut), decoded at about that size rather than
// whole, the blur scaled with it. Not cached; none as above.
std::optional<QImage> image(bool dark, const QSize& pixels);

// Colour controls, then a blur over the image clamped to its extent (edge
// pixels repeated outward, so borders do not darken), cropped back to size.
QImage process(QImage photo, const Look& look);

// Tests: where the photographs are read from (default the resources), which
// also empties the cache; and how many photographs have been processed.
void setFolderForTesting(const QString& folder);
int processedCount();

// The pictures made and where they are read from: a service of the program.
Services::Maker memory();

}  // namespace PanelArt
