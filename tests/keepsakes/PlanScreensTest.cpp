/*
 * Works the goal screen, the countdown card and its editor panel as a user would: widgets are
 * found by object name, clicked or filled in, and the result is read from the visible texts and
 * from the shared stores. Pages are replaced while a test runs, so settle has to follow such a
 * click before widgets or texts are looked up again. The screens use GoalStore::shared() and
 * CountdownStore::shared(), whose Settings keys are removed before each fixture test.
 */
#include "keepsakes/CountdownCard.h"
#include "keepsakes/CountdownPanel.h"
#include "keepsakes/CountdownStore.h"
#include "keepsakes/GoalStore.h"
#include "keepsakes/GoalsScreen.h"
#include "keepsakes/KeepsakeLook.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Finds a descendant by object name, or gives null if there is none. Widgets carrying the "gone"
// property are skipped, so one still in the tree is not mistaken for its replacement.
template <class T = QWidget>
T* named(QWidget* root, const QString& name) {
    for (T* w : root->findChildren<T*>(name)) {
        if (w->parent() && !w->property("gone").toBool()) return w;
    }
    return nullptr;
}

// Objects given to deleteLater are destroyed when their DeferredDelete event is delivered, and no
// event loop runs here to do that. Sending those events by hand takes replaced widgets out of the
// tree; pointers to them are invalid afterwards.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Collects the texts of KeepsakeLook::Text widgets below root. Visibility is not checked, so call
// settle first to leave out those of a replaced page.
QStringList texts(QWidget* root) {
    QStringList out;
    for (auto* t : root->findChildren<KeepsakeLook::Text*>()) out << t->text();
    return out;
}

class PlanScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* key : {"goals", "countdown", "countdownCelebrated"}) {
            Settings::remove(Storage::key(key));
        }
    }
    // A failed assertion can leave a test early with the panel open; closing it here keeps it from
    // the next test.
    void TearDown() override { CountdownPanel::close(); }
    VirtualTime vt;
};

}  // namespace

// The button agrees with what the store accepts: spaces, tabs and the no-break space make a blank
// title, but a line break alone does not. The target is read as a typed amount, so "5.000" is five
// thousand, "0,5" is a half, and "1e999" is no amount.
TEST(GoalsScreenRules, TheCreateButtonNeedsATitleAndATargetAboveZero) {
    struct Row {
        const char* title;
        const char* target;
        bool enabled;
    } rows[] = {
        {"Tatil", "5.000", true}, {"Tatil", "5", true},      {"   ", "5", false},
        {"\t \t", "5", false},    {"\u00a0", "5", false},    {"\n", "5", true},
        {"Tatil", "0", false},    {"Tatil", "-5", false},    {"Tatil", "abc", false},
        {"Tatil", "", false},     {"Tatil", "1e999", false}, {"Tatil", "0,5", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(
            GoalsScreen::canCreate(QString::fromUtf8(row.title), QString::fromUtf8(row.target)),
            row.enabled)
            << row.title << " / " << row.target;
    }
    // The fraction is cut, not rounded: 42.9% shows as 42.
    EXPECT_EQ(GoalsScreen::percent(0.429), "%42");
    EXPECT_EQ(GoalsScreen::percent(1), "%100");
    EXPECT_EQ(GoalsScreen::percent(0), "%0");
}

TEST_F(PlanScreens, AGoalIsCreatedFilledAndDeletedFromTheScreen) {
    GoalsScreen screen(Side::me);
    // On the screen for Side::me there is no way back; the partner's screen has one.
    EXPECT_FALSE(named(&screen, "back"));
    named<QAbstractButton>(&screen, "newGoal")->click();
    settle();
    ASSERT_TRUE(screen.creating());
    auto* create = named<QAbstractButton>(&screen, "create");
    EXPECT_FALSE(create->isEnabled());
    named<QLineEdit>(&screen, "title")->setText(QString(40, 'x'));
    // The dot separates thousands, so this is 1000 and not 1.
    named<QLineEdit>(&screen, "target")->setText("1.000");
    ASSERT_TRUE(create->isEnabled());
    create->click();
    settle();
    EXPECT_FALSE(screen.creating());
    ASSERT_EQ(GoalStore::shared().goals().size(), 1);
    const Goal goal = GoalStore::shared().goals().first();
    EXPECT_EQ(goal.title, QString(30, 'x'));
    EXPECT_EQ(goal.target, 1000);
    EXPECT_TRUE(texts(&screen).contains("%0"));

    screen.select(goal.id);
    settle();
    auto* amount = named<QLineEdit>(&screen, "amount");
    // The sum runs 250, then 250 − 100 = 150, stays there through three refused inputs, and ends
    // at 150 + 850 = 1000. The sign comes from the button, so a typed minus is refused by both.
    // Refused text stays in the field for correction; accepted text is cleared.
    struct Step {
        const char* typed;
        const char* button;  // "" presses Return
        double saved;
        bool cleared;
    } steps[] = {
        {"250", "", 250, true},          {"100", "withdraw", 150, true},
        {"-250", "deposit", 150, false}, {"-250", "withdraw", 150, false},
        {"abc", "", 150, false},         {"850", "deposit", 1000, true},
    };
    for (const Step& step : steps) {
        amount->setText(step.typed);
        // Tests the first character: an empty name ends at once and selects the Return key.
        if (*step.button) {
            named<QAbstractButton>(&screen, step.button)->click();
        } else {
            QTest::keyClick(amount, Qt::Key_Return);
        }
        settle();
        EXPECT_EQ(GoalStore::shared().goals().first().saved(), step.saved) << step.typed;
        EXPECT_EQ(amount->text().isEmpty(), step.cleared) << step.typed;
        // The detail and its field stay while the goal changes.
        EXPECT_EQ(named<QLineEdit>(&screen, "amount"), amount);
    }
    const QStringList shown = texts(&screen);
    EXPECT_TRUE(shown.contains("%100"));
    EXPECT_TRUE(shown.contains("Tamamlandı 🎉"));
    // Withdrawals show the true minus sign, U+2212, not a hyphen.
    EXPECT_TRUE(shown.contains("−₺100"));
    EXPECT_TRUE(shown.contains("+₺850"));
    EXPECT_EQ(GoalStore::shared().goals().first().entries.first().side, Side::me);

    auto* remove = named<QAbstractButton>(&screen, "delete");
    // The first click only changes the button's text to a question and the goal remains; the
    // second deletes it.
    remove->click();
    EXPECT_EQ(remove->text(), "Emin misin? Hedefi sil");
    EXPECT_EQ(GoalStore::shared().goals().size(), 1);
    remove->click();
    settle();
    EXPECT_TRUE(GoalStore::shared().goals().isEmpty());
    EXPECT_FALSE(screen.selected());
    EXPECT_TRUE(named(&screen, "goalList"));
}

// Low on a scrolling page (under the games), the form opens in view.
TEST_F(PlanScreens, TheNewGoalFormOpensInViewOnAScrollingPage) {
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* above = new QWidget;
    above->setFixedHeight(900);
    column->addWidget(above);
    auto* screen = new GoalsScreen(Side::me);
    column->addWidget(screen);
    area.setWidget(content);
    area.resize(560, 400);
    area.show();
    // Lets the layout run, since positions and the scroll range are not settled before that.
    QCoreApplication::processEvents();
    auto* add = named<QAbstractButton>(screen, "newGoal");
    area.ensureWidgetVisible(add);
    QScrollBar* bar = area.verticalScrollBar();
    add->click();
    settle();
    // The form differs in size from the list it replaces, so layout and scrolling need another
    // pass before measuring.
    QCoreApplication::processEvents();
    ASSERT_TRUE(screen->creating());
    const int viewport = area.viewport()->height();
    // Measured in the content's coordinates, the same scale as the scroll bar's value.
    const int top = screen->mapTo(content, QPoint(0, 0)).y();
    EXPECT_GE(top, bar->value()) << "the form's top in view";
    // A form taller than the view cannot fit, so only a viewport's height of it is required.
    // Together with the check above, such a form must then start exactly at the top of the view.
    EXPECT_LE(top + std::min(screen->height(), viewport), bar->value() + viewport)
        << "as much of the form as the view holds";
}

TEST_F(PlanScreens, TheHistoryShowsEightEntriesNamedForTheScreensSide) {
    GoalStore::shared().create("🎓", "Okul", 100000);
    const QUuid id = GoalStore::shared().goals().first().id;
    // Deposits of 1 to 10, with the last from the partner. Newest first, eight places hold 10 down
    // to 3: one from the partner and seven from the other side, while 2 and 1 drop out.
    for (int i = 1; i <= 10; ++i)
        GoalStore::shared().add(i, id, i == 10 ? Side::partner : Side::me);
    GoalsScreen screen(Side::partner);
    screen.select(id);
    settle();
    const QStringList shown = texts(&screen);
    // Names depend on whose screen it is: on the partner's, the partner's deposit reads "Sen" and
    // the others "Sevgilin".
    EXPECT_EQ(shown.count("Sen"), 1);  // the partner's own newest deposit
    EXPECT_EQ(shown.count("Sevgilin"), 7);
    EXPECT_FALSE(shown.contains("+₺2"));
    EXPECT_TRUE(shown.contains("+₺3"));

    // Deleted on the partner's computer: the list, with the way back still shown.
    GoalStore::shared().applyRemote({});
    settle();
    EXPECT_TRUE(named(&screen, "goalList"));
    EXPECT_TRUE(named(&screen, "back"));
}

TEST_F(PlanScreens, TheCardFollowsTheCountdownAndTheEditorSetsAndRemovesIt) {
    CountdownCard card;
    EXPECT_EQ(card.firstLine(), "Buluşmaya geri sayım");
    EXPECT_EQ(card.symbol(), "plus");
    EXPECT_FALSE(card.highlighted());

    card.click();
    // A second click must leave one usable panel.
    card.click();
    QWidget* panel = CountdownPanel::current();
    ASSERT_TRUE(panel);
    // With no countdown stored there is nothing to remove, so the button is absent.
    EXPECT_FALSE(named(panel, "remove"));
    auto* calendar = named<QCalendarWidget>(panel, "calendar");
    EXPECT_EQ(calendar->selectedDate(), RunLoop::now().toLocalTime().date().addDays(7));
    // Days that cannot be chosen look dimmer than those that can, also the last
    // month's days on this page.
    const QDate today = RunLoop::now().toLocalTime().date();
    // Reads the opacity of the colour set for a day. Today has no colour of its own and keeps the
    // calendar's normal text.
    const auto alpha = [&](QDate d) {
        return calendar->dateTextFormat(d).foreground().color().alphaF();
    };
    EXPECT_LT(alpha(today.addDays(-1)), 0.6);
    EXPECT_FALSE(calendar->dateTextFormat(today).hasProperty(QTextFormat::ForegroundBrush));
    // 26 February, which shares a page with March.
    EXPECT_LT(alpha(QDate(today.year(), today.month(), 1).addDays(-3)), 0.6);
    calendar->setSelectedDate(RunLoop::now().toLocalTime().date().addDays(5));
    named<QLineEdit>(panel, "title")->setText("  Deniz kenarı \n");
    named<QAbstractButton>(panel, "save")->click();
    EXPECT_FALSE(CountdownPanel::current());
    ASSERT_TRUE(CountdownStore::shared().countdown());
    EXPECT_EQ(CountdownStore::shared().countdown()->title, "Deniz kenarı");
    // The calendar gives just a date; the time of day is taken from the present moment.
    EXPECT_EQ(CountdownStore::shared().countdown()->date.toLocalTime().time(),
              RunLoop::now().toLocalTime().time());
    EXPECT_EQ(card.firstLine(), "Deniz kenarı · 5 gün");
    EXPECT_EQ(card.secondLine(), "7 Mart Cumartesi");
    EXPECT_EQ(card.symbol(), "chevron.right");

    // Reopened: the stored values; a date changed and the window closed keeps the store.
    CountdownPanel::show();
    // Looked up again, because saving closed the panel the old pointer referred to.
    panel = CountdownPanel::current();
    EXPECT_EQ(named<QLineEdit>(panel, "title")->text(), "Deniz kenarı");
    named<QCalendarWidget>(panel, "calendar")->setSelectedDate(RunLoop::now().date().addDays(9));
    panel->close();
    // Still 5 and not 9: choosing a date does not touch the store until it is saved.
    EXPECT_EQ(CountdownStore::shared().daysLeft(), 5);

    // Set directly on the store with no panel involved, to show that the card follows the store by
    // itself.
    CountdownStore::shared().set(RunLoop::now(), "");
    EXPECT_TRUE(card.highlighted());
    EXPECT_EQ(card.firstLine(), "Bugün görüşüyorsunuz! 🎉");

    CountdownPanel::show();
    named<QAbstractButton>(CountdownPanel::current(), "remove")->click();
    EXPECT_FALSE(CountdownPanel::current());
    EXPECT_FALSE(CountdownStore::shared().countdown());
    EXPECT_EQ(card.firstLine(), "Buluşmaya geri sayım");
    EXPECT_EQ(card.symbol(), "plus");
}
