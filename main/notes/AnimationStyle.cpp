/*
 * Maps each animation style to a stored string and to a translated title, and turns a stored
 * string back into a style. Reading back compares against the same function that gives the stored
 * string, so the two directions stay in step.
 */
#include "notes/AnimationStyle.h"

#include "platform/Lang.h"

namespace AnimationStyles {

const QList<AnimationStyle>& all() {
    static const QList<AnimationStyle> styles{AnimationStyle::show, AnimationStyle::balanced,
                                              AnimationStyle::simple};
    return styles;
}

QString rawValue(AnimationStyle style) {
    switch (style) {
        case AnimationStyle::show:
            return "Şov";
        case AnimationStyle::balanced:
            return "Dengeli";
        case AnimationStyle::simple:
            return "Sade";
    }
    return {};
}

// The match is exact and case-sensitive: "Sade" gives simple, "sade" gives no value.
std::optional<AnimationStyle> fromRaw(const QString& raw) {
    for (AnimationStyle style : all()) {
        if (rawValue(style) == raw) return style;
    }
    return std::nullopt;
}

QString title(AnimationStyle style) {
    switch (style) {
        case AnimationStyle::show:
            return T("Sık sık");
        case AnimationStyle::balanced:
            return T("Bazen");
        case AnimationStyle::simple:
            return T("Sadece gerektiğinde");
    }
    return {};
}

}  // namespace AnimationStyles
