/*
 * Checks the palette's colour values and the theme that picks between their light and dark
 * versions. A colour is resolved either directly for light or dark, or through the window of the
 * widget it is drawn on. The theme comes from an override, a stored setting or the desktop's
 * palette, and is then applied to the windows that follow it. The override, the setting and the
 * application's palette are shared by the whole process, so the theme tests hold a ThemeState that
 * puts them back.
 */
#include "platform/Settings.h"
#include "stage/Palette.h"
#include "stage/PanelTheme.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Rgba {
    double r, g, b, a;
};

// Compares the four channels separately, so a failure names the colour and the channel. A stored
// channel is a whole number of 1/65535 steps: 0.97 is 63568.95 steps and cannot be kept exactly,
// hence a tolerance of one step.
void expectColor(const QColor& c, Rgba want, const QString& what) {
    // QColor keeps 16 bits per channel.
    constexpr double tolerance = 1.0 / 65535;
    EXPECT_NEAR(c.redF(), want.r, tolerance) << qPrintable(what) << " red";
    EXPECT_NEAR(c.greenF(), want.g, tolerance) << qPrintable(what) << " green";
    EXPECT_NEAR(c.blueF(), want.b, tolerance) << qPrintable(what) << " blue";
    EXPECT_NEAR(c.alphaF(), want.a, tolerance) << qPrintable(what) << " alpha";
}

// Restores the theme's global state after each test.
struct ThemeState {
    // Clears the state before the test as well, since the first check expects the default with
    // nothing stored.
    ThemeState() {
        PanelThemes::override().reset();
        Settings::remove("panelTheme");
    }
    // Runs also when an ASSERT leaves the test early, so a dark override or palette does not reach
    // the next test.
    ~ThemeState() {
        PanelThemes::override().reset();
        Settings::remove("panelTheme");
        QApplication::setPalette(QPalette());
    }
};

}  // namespace

TEST(Palette, EveryColourHasItsLightAndDarkValue) {
    // The rows stand in the order of Palette::all(), and a new colour needs its row at the same
    // place. In the dark column card, blush, ivory and peach share one value, while accentSoft and
    // blushIcon are the accent with an alpha of 0.18 and 0.22.
    struct Row {
        const char* name;
        Rgba light, dark;
    } rows[] = {
        {"background", {1, 0.97, 0.95, 1}, {0.09, 0.07, 0.15, 1}},
        {"veil", {1, 0.965, 0.95, 0.58}, {0.08, 0.06, 0.15, 0.5}},
        {"sidebar", {1, 0.965, 0.955, 0.86}, {0.09, 0.075, 0.15, 0.88}},
        {"header", {1, 0.97, 0.96, 0.7}, {0.1, 0.08, 0.16, 0.72}},
        {"card", {1, 0.98, 0.98, 0.9}, {0.16, 0.11, 0.21, 0.84}},
        {"line", {0.9, 0.78, 0.8, 1}, {1, 1, 1, 0.1}},
        {"shadow", {0.35, 0.15, 0.2, 0.1}, {0, 0, 0, 0.35}},
        {"accent", {0.93, 0.33, 0.42, 1}, {0.95, 0.42, 0.5, 1}},
        {"accentSoft", {0.99, 0.86, 0.87, 1}, {0.95, 0.42, 0.5, 0.18}},
        {"ink", {0.29, 0.15, 0.2, 1}, {1, 0.97, 0.98, 1}},
        {"muted", {0.45, 0.32, 0.37, 1}, {0.79, 0.73, 0.8, 1}},
        {"blush", {1, 0.93, 0.94, 0.94}, {0.16, 0.11, 0.21, 0.84}},
        {"ivory", {1, 0.96, 0.93, 0.94}, {0.16, 0.11, 0.21, 0.84}},
        {"peach", {0.99, 0.94, 0.95, 0.94}, {0.16, 0.11, 0.21, 0.84}},
        {"blushIcon", {0.99, 0.84, 0.86, 1}, {0.95, 0.42, 0.5, 0.22}},
        {"ivoryIcon", {0.99, 0.9, 0.84, 1}, {0.98, 0.72, 0.55, 0.2}},
        {"peachIcon", {0.93, 0.87, 0.98, 1}, {0.72, 0.6, 0.98, 0.2}},
    };
    // Equal sizes are required before the loop, which uses one index for both tables.
    ASSERT_EQ(Palette::all().size(), int(std::size(rows)));
    for (int i = 0; i < Palette::all().size(); ++i) {
        const auto& named = Palette::all()[i];
        ASSERT_EQ(named.name, rows[i].name) << "table order";
        expectColor(named.color->resolve(false), rows[i].light, named.name + " light");
        expectColor(named.color->resolve(true), rows[i].dark, named.name + " dark");
    }
}

TEST(Palette, AColourFollowsTheAppearanceOfTheWindowItIsDrawnIn) {
    QWidget window;
    QWidget child(&window);
    expectColor(Palette::ink().on(&child), {0.29, 0.15, 0.2, 1}, "a window never themed");
    // The appearance is set on the window but asked for through the child, so the lookup has to go
    // up to the window.
    PanelThemes::setAppearance(&window, PanelAppearance::dark);
    expectColor(Palette::ink().on(&child), {1, 0.97, 0.98, 1}, "a dark window's child");
    expectColor(Palette::ink().on(nullptr), {0.29, 0.15, 0.2, 1}, "no widget");
}

TEST(PanelTheme, StoredChoiceOverrideAndSystemAppearance) {
    ThemeState state;
    EXPECT_EQ(PanelThemes::current(), PanelTheme::light) << "nothing stored";
    EXPECT_FALSE(PanelThemes::isDark(PanelThemes::current()));

    Settings::set("panelTheme", "bogus");
    EXPECT_EQ(PanelThemes::current(), PanelTheme::light) << "not one of the titles";

    // "--theme Koyu" wins over a stored light theme, also after choosing light again.
    Settings::set("panelTheme", "Açık");
    PanelThemes::override() = PanelThemes::fromRaw("Koyu");
    EXPECT_EQ(PanelThemes::current(), PanelTheme::dark);
    PanelThemes::setCurrent(PanelTheme::light);
    EXPECT_EQ(Settings::string("panelTheme"), "Açık");
    EXPECT_EQ(PanelThemes::current(), PanelTheme::dark);
    // The override has to go first, or it would still decide over the system theme chosen next.
    PanelThemes::override().reset();

    // The system theme reads the desktop's palette.
    PanelThemes::setCurrent(PanelTheme::system);
    // QPalette derives its other colours from the single button colour given here, so a near-black
    // one makes a dark desktop and 240, 240, 240 a light one.
    QApplication::setPalette(QPalette(QColor(30, 30, 34)));
    EXPECT_EQ(PanelThemes::appearance(PanelThemes::current()), PanelAppearance::dark);
    QApplication::setPalette(QPalette(QColor(240, 240, 240)));
    EXPECT_EQ(PanelThemes::appearance(PanelThemes::current()), PanelAppearance::light);
}

TEST(PanelTheme, ApplyReachesOnlyTheWindowsThatFollowTheTheme) {
    ThemeState state;
    QWidget home, pairing;
    // Signs up home alone; pairing is shown in the same way but never joins, so apply must pass it
    // by.
    PanelThemes::followTheme(&home);
    home.show();
    pairing.show();
    PanelThemes::setCurrent(PanelTheme::dark);
    PanelThemes::apply();
    EXPECT_EQ(PanelThemes::appearanceOf(&home), PanelAppearance::dark);
    EXPECT_EQ(PanelThemes::appearanceOf(&pairing), PanelAppearance::light)
        << "a window that keeps the look it opened with";
}
