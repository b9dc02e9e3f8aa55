#include "stage/Palette.h"
#include "stage/PanelKit.h"
#include "stage/PanelTheme.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A window that follows the theme takes the new appearance's colours, and
// tells its content once per change.
TEST(PanelKitWindowTest, TakesTheColoursOfANewAppearanceOncePerChange) {
    PanelKit::Window window("Test", false);
    int restyled = 0;
    window.onRestyle = [&] { ++restyled; };
    EXPECT_FALSE(window.dark());
    EXPECT_EQ(window.palette().color(QPalette::Text), Palette::ink().resolve(false));

    PanelThemes::setAppearance(&window, PanelAppearance::dark);
    EXPECT_TRUE(window.dark());
    EXPECT_EQ(window.palette().color(QPalette::Text), Palette::ink().resolve(true));
    EXPECT_EQ(window.palette().color(QPalette::Base), QColor(30, 22, 38));
    EXPECT_EQ(restyled, 1);

    PanelThemes::setAppearance(&window, PanelAppearance::dark);
    EXPECT_EQ(restyled, 1) << "the same appearance again is no change";
    PanelThemes::setAppearance(&window, PanelAppearance::light);
    EXPECT_FALSE(window.dark());
    EXPECT_EQ(restyled, 2);
}

// Return and Escape no control took reach the window's callbacks; closing
// runs onClose once, however often the window is told to close.
TEST(PanelKitWindowTest, KeysReachTheirCallbacksAndClosingRunsOnCloseOnce) {
    QPointer<PanelKit::Window> window = new PanelKit::Window("Test");
    QStringList calls;
    window->onReturn = [&] { calls << "return"; };
    window->onEscape = [&] { calls << "escape"; };
    window->onClose = [&] { calls << "close"; };
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Enter);
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_A);
    EXPECT_EQ(calls, QStringList({"return", "return", "escape"}));

    calls.clear();
    QCloseEvent again;
    QCoreApplication::sendEvent(window, &again);
    window->close();
    EXPECT_EQ(calls, QStringList({"close"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "a closed window is deleted";
}

}  // namespace
