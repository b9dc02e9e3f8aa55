/*
 * Clicks and types into the settings controls, then checks what changed behind them: panel themes,
 * the edge badge, the autostart entry and the stored settings. A test builds either a whole
 * HomeView turned to the settings page or a bare SettingsPage, which is refreshed before its rows
 * are searched. Rows are found by their Turkish titles, so these tests need Turkish as the
 * language in force.
 */
#include "app/EdgeBadge.h"
#include "app/LoginItem.h"
#include "home/HomeFixture.h"
#include "home/HomeModel.h"
#include "home/HomeOwners.h"
#include "home/HomeView.h"
#include "home/Segmented.h"
#include "home/SettingsPage.h"
#include "home/SwitchRow.h"
#include "home/Toggle.h"
#include "platform/Lang.h"
#include "platform/Settings.h"
#include "stage/PanelTheme.h"
#include "stage/StageWindow.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SettingsPageTest : public HomeFixture {};

// The second pass runs what the handlers of the first one have queued.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Gives null when no row has the title. Tests look the switch up again after settle() instead of
// keeping the pointer, so they do not depend on the row outliving a change.
Toggle* toggleFor(QWidget* page, const QString& title) {
    for (SwitchRow* row : page->findChildren<SwitchRow*>()) {
        if (row->title() == title) return row->toggle();
    }
    return nullptr;
}

}  // namespace

TEST_F(SettingsPageTest, ThemeSegmentsRethemeTheOpenPanels) {
    QWidget otherPanel;
    // This widget is no part of the view, so a theme chosen there can reach it only through
    // followTheme().
    PanelThemes::followTheme(&otherPanel);
    PanelThemes::setAppearance(&otherPanel, PanelAppearance::light);
    HomeModel model;
    model.setPage(HomePage::settings);
    HomeView view(model, HomeActions{});
    settle();
    auto* theme = view.currentPage()->column()->findChild<Segmented*>("themePicker");
    ASSERT_TRUE(theme);
    theme->choose(1);
    EXPECT_EQ(PanelThemes::current(), PanelTheme::dark);
    EXPECT_EQ(PanelThemes::appearanceOf(&otherPanel), PanelAppearance::dark);
    theme->choose(0);
    EXPECT_EQ(PanelThemes::appearanceOf(&otherPanel), PanelAppearance::light);
}

TEST_F(SettingsPageTest, SwitchesWriteWhatTheyBind) {
    HomeModel model;
    bool leave = false;
    SettingsPage page(model, HomeActions{}, leave);
    page.refresh();
    Toggle* edge = toggleFor(page.column(), "Kenar düğmesini göster");
    ASSERT_TRUE(edge);
    edge->click();
    EXPECT_FALSE(EdgeBadge::enabled());
    // The badge may have no window at all, which passes just as a hidden one does.
    EXPECT_FALSE(EdgeBadge::shared().window() && EdgeBadge::shared().window()->isVisible());
    settle();
    toggleFor(page.column(), "Kenar düğmesini göster")->click();
    EXPECT_TRUE(EdgeBadge::enabled());

    settle();
    Toggle* login = toggleFor(page.column(), "Bilgisayar açılınca başlat");
    ASSERT_TRUE(login);
    // The switch has to start off, or the first click would remove the entry instead of writing
    // it.
    ASSERT_FALSE(login->isChecked());
    login->click();
    EXPECT_TRUE(QFile::exists(LoginItem::entryPath())) << "the autostart entry is written";
    EXPECT_TRUE(model.loginItem());
    settle();
    toggleFor(page.column(), "Bilgisayar açılınca başlat")->click();
    EXPECT_FALSE(QFile::exists(LoginItem::entryPath())) << "and removed";
    EXPECT_FALSE(model.loginItem());
}

TEST_F(SettingsPageTest, PartnerNameFieldStoresTheNameTrimmed) {
    HomeModel model;
    bool leave = false;
    SettingsPage page(model, HomeActions{}, leave);
    page.refresh();
    auto* field = page.column()->findChild<QLineEdit*>("partnerName");
    ASSERT_TRUE(field);
    field->clear();
    QTest::keyClicks(field, "  Deniz ");
    // The model keeps the spaces as typed, while the stored value is trimmed: "  Deniz " is saved
    // as "Deniz".
    EXPECT_EQ(model.partnerName(), "  Deniz ");
    EXPECT_EQ(Settings::optionalString("partnerName"), "Deniz");
    settle();
    EXPECT_EQ(page.column()->findChild<QLineEdit*>("partnerName"), field)
        << "typing does not rebuild the field";
    field->selectAll();
    QTest::keyClicks(field, " ");
    EXPECT_FALSE(Settings::contains("partnerName")) << "blank removes the name";
}

TEST_F(SettingsPageTest, ChoosingAnotherLanguageStoresItAndRelaunches) {
    HomeOwners& owners = HomeOwners::shared();
    const auto realRelaunch = owners.relaunch;
    int relaunches = 0;
    // A counter stands in for the relaunch, which is shared state and is put back at the end.
    owners.relaunch = [&] { ++relaunches; };
    SettingsPage::chooseLanguage(Lang::code());
    EXPECT_EQ(relaunches, 0) << "the language in force changes nothing";
    SettingsPage::chooseLanguage("de");
    EXPECT_EQ(Settings::string("appLanguage"), "de");
    EXPECT_EQ(relaunches, 1);
    Settings::set("appLanguage", QString("tr"));
    owners.relaunch = realRelaunch;
}

TEST_F(SettingsPageTest, GroupTitlesTakeTurkishCaseRulesOnlyForTranslatedWords) {
    HomeModel model;
    model.setPage(HomePage::settings);
    HomeView view(model, HomeActions{});
    settle();
    QStringList titles;
    for (QLabel* label : view.currentPage()->column()->findChildren<QLabel*>()) {
        titles << label->text();
    }
    // Turkish upper case turns i into İ, which is right for translated words but would make
    // "LİNUX" of a name.
    EXPECT_TRUE(titles.contains("LINUX")) << titles.join(" | ").toStdString();
    EXPECT_FALSE(titles.contains("LİNUX"));
    EXPECT_TRUE(titles.contains("GİZLİLİK VE GÜVENLİK"));
}
