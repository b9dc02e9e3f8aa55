#pragma once

#include "games/GameLabel.h"
#include "games/GameStore.h"
#include "games/TurnHint.h"
#include "platform/Settings.h"
#include "stage/PanelBackground.h"
#include "stage/PanelTheme.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// A game store of its own and a window to show screens in, at the width of
// the home window's content area, light or dark.
class GameViewsFixture : public ::testing::Test {
  protected:
    static constexpr int kWidth = 543, kHeight = 620;
    static constexpr Side me = Side::me, partner = Side::partner;

    void SetUp() override {
        Settings::remove(kKey);
        Settings::remove("partnerName");
        GameStore::announcer() = nullptr;
        // The screens as developer mode shows them, the test panel's hint included.
        TurnHint::developerMode() = [] { return true; };
        store = std::make_unique<GameStore>(kKey);
    }
    void TearDown() override {
        TurnHint::developerMode() = nullptr;
        window.reset();
        store.reset();
        Settings::remove("partnerName");
    }

    // Shows `view` alone in a fresh window and lays it out.
    template <typename View>
    View* show(View* view, bool dark = false) {
        window = std::make_unique<PanelBackground>(dark);
        PanelThemes::setAppearance(window.get(),
                                   dark ? PanelAppearance::dark : PanelAppearance::light);
        auto* box = new QVBoxLayout(window.get());
        box->setContentsMargins(20, 20, 20, 20);
        view->setParent(window.get());
        box->addWidget(view);
        window->resize(kWidth, kHeight);
        window->show();
        settle();
        return view;
    }
    // The same screen for both sides, side by side in one window.
    template <typename View>
    std::pair<View*, View*> showBoth() {
        auto* both = new QWidget;
        auto* row = new QHBoxLayout(both);
        auto* mine = new View(me, *store);
        auto* theirs = new View(partner, *store);
        row->addWidget(mine);
        row->addWidget(theirs);
        show(both);
        window->resize(2 * kWidth, kHeight);
        settle();
        return {mine, theirs};
    }
    void settle() {
        QCoreApplication::processEvents();
        if (window && window->layout()) window->layout()->activate();
        QCoreApplication::processEvents();
    }
    static void click(QAbstractButton* button) {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // A widget counts as shown when it and all its ancestors up to the window are.
    static bool shown(const QWidget* widget) {
        return widget && widget->isVisibleTo(widget->window());
    }

    const QString kKey = "viewsTest.games";
    std::unique_ptr<GameStore> store;
    std::unique_ptr<QWidget> window;
    VirtualTime vt;
};
