/*
 * Reduces a portrait to three flat colours and a hair-length flag, and converts that result to and
 * from JSON. fromPhoto samples fixed regions of a shrunken copy, takes medians, then limits
 * lightness and removes green dominance. The regions assume a centred face with hair at the top
 * and clothing at the bottom; nothing detects where the face really is.
 */
#include "CharacterLook.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Median per channel over a rectangle given in fractions of the image.
QColor medianColor(const QImage& image, qreal x0, qreal y0, qreal x1, qreal y1) {
    // Each channel's median is found separately, so the result may be a colour that no single
    // pixel has. Stray highlights or shadows shift it less than they would an average.
    std::vector<int> r, g, b;
    const int left = int(x0 * image.width()), right = int(x1 * image.width());
    const int top = int(y0 * image.height()), bottom = int(y1 * image.height());
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const QRgb pixel = image.pixel(x, y);
            r.push_back(qRed(pixel));
            g.push_back(qGreen(pixel));
            b.push_back(qBlue(pixel));
        }
    }
    // An empty rectangle, as from a null image, gives mid grey; the median below would otherwise
    // read from an empty vector.
    if (r.empty()) return QColor(128, 128, 128);
    auto median = [](std::vector<int>& values) {
        // Places only the middle element and leaves the rest unsorted, which is cheaper than a
        // full sort. With an even count it is the upper of the two middle values.
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    return QColor(median(r), median(g), median(b));
}

qreal distance(const QColor& a, const QColor& b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

// Keeps a fill light enough to be told from the outline and dark enough to
// be told from the paper.
QColor withinLightness(const QColor& color, int low, int high) {
    QColor hsl = color.toHsl();
    const int lightness = std::clamp(hsl.lightness(), low, high);
    return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness).toRgb();
}

}  // namespace

QColor awayFromGreen(const QColor& color) {
    QColor hsv = color.toHsv();
    const int hue = hsv.hsvHue();
    // Greys have hue -1 and pass unchanged. For (100, 200, 50) the hue is 100, so it becomes 42
    // with the same saturation and value, about (200, 155, 50).
    if (hue >= 60 && hue <= 180 && hsv.hsvSaturation() > 25) {
        // Yellow-greens turn golden, blue-greens turn teal-blue.
        hsv.setHsv(hue < 120 ? 42 : 196, hsv.hsvSaturation(), hsv.value());
    }
    QColor rgb = hsv.toRgb();
    // Catches weak greens the saturation test let through: (120, 128, 121) has its green lowered
    // to 121. Afterwards green never exceeds both other channels.
    rgb.setGreen(std::min(rgb.green(), std::max(rgb.red(), rgb.blue())));
    return rgb;
}

CharacterLook CharacterLook::fromPhoto(const QImage& photo) {
    // A fixed 96 by 96 copy bounds the sampling work. Ignoring the aspect ratio makes the
    // fractions below cover the same pixel boxes for any photo.
    const QImage small = photo.convertToFormat(QImage::Format_RGB32)
                             .scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QColor hair = medianColor(small, 0.30, 0.04, 0.70, 0.18);
    const QColor skin = medianColor(small, 0.40, 0.36, 0.60, 0.54);
    const QColor clothing = medianColor(small, 0.25, 0.84, 0.75, 0.98);
    const QColor leftSide = medianColor(small, 0.10, 0.42, 0.24, 0.66);
    const QColor rightSide = medianColor(small, 0.76, 0.42, 0.90, 0.66);

    CharacterLook look;
    // Hair counts as long when the areas beside the face on both sides resemble the hair on top. A
    // difference of 30 in each channel is a distance of about 52 and matches; 40 in each is about
    // 69 and does not. The raw medians are compared, before any adjustment.
    look.longHair = distance(leftSide, hair) < 60 && distance(rightSide, hair) < 60;
    // awayFromGreen comes last so that its limit on green holds for the stored colour.
    look.skin = awayFromGreen(withinLightness(skin, 90, 225));
    look.hair = awayFromGreen(withinLightness(hair, 40, 200));
    look.clothing = awayFromGreen(withinLightness(clothing, 70, 215));
    return look;
}

QJsonObject CharacterLook::toJson() const {
    return {{"skin", skin.name()},
            {"hair", hair.name()},
            {"clothing", clothing.name()},
            {"longHair", longHair}};
}

std::optional<CharacterLook> CharacterLook::fromJson(const QJsonObject& json) {
    CharacterLook look;
    look.skin = QColor(json.value("skin").toString());
    look.hair = QColor(json.value("hair").toString());
    look.clothing = QColor(json.value("clothing").toString());
    look.longHair = json.value("longHair").toBool();
    // A missing or non-string colour becomes an invalid QColor and rejects the whole look, whereas
    // a missing longHair simply reads as false.
    if (!look.skin.isValid() || !look.hair.isValid() || !look.clothing.isValid())
        return std::nullopt;
    return look;
}
