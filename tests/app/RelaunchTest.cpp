#include "app/AppDelegate.h"
#include "app/HomePanel.h"
#include "home/HomeView.h"
#include "moments/JourneyBar.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/Relaunch.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// What the restart asked for, instead of starting a process and quitting.
struct Restart {
    QStringList arguments;
    bool quit = false;

    Restart() {
        Relaunch& relaunch = Relaunch::shared();
        relaunch.startDetached = [this](const QString& program, const QStringList& args) {
            arguments = QStringList{program} + args;
            return true;
        };
        relaunch.quit = [this] { quit = true; };
    }
};

// The end of a run: its windows and services go, and what it wrote is on disk.
void endRun() {
    Services::reset();
    DataFile::flush();
}

}  // namespace

// With the partner's trip under way and the home window open on its
// settings page, picking another language there restarts the program, and
// the new run shows both again: the page, and the trip counting down the
// minutes it had left, in the new language.
TEST(Relaunch, ALanguageChangeKeepsTheTripAndTheHomeWindow) {
    LaptopDesktop d;
    const QDateTime began = RunLoop::now();
    const QDateTime eta = began.addSecs(20 * 60);
    {
        AppDelegate run({"zinvo"});
        Restart restart;
        run.restoreAfterRelaunch();
        JourneyBar::shared().start(eta);
        RunLoop::advance(5 * 60);
        run.shell().openHomeOn(HomePage::settings);
        RunLoop::advance(0.3);
        ASSERT_EQ(run.shell().openHomePage(), HomePage::settings);

        auto* picker = run.shell().homePanel().root()->findChild<QComboBox*>("languagePicker");
        ASSERT_TRUE(picker);
        const int german = picker->findData("de");
        ASSERT_GE(german, 0);
        picker->setCurrentIndex(german);
        emit picker->activated(german);
        EXPECT_TRUE(restart.quit);
        EXPECT_TRUE(restart.arguments.contains(QCoreApplication::applicationFilePath()));
    }
    endRun();
    EXPECT_FALSE(JourneyBar::shared().isActive()) << "the old run's bar went with it";

    RunLoop::advance(3);
    AppDelegate next({"zinvo"});
    next.restoreAfterRelaunch();
    EXPECT_EQ(next.shell().openHomePage(), HomePage::settings);
    const JourneyBar& bar = JourneyBar::shared();
    ASSERT_TRUE(bar.isActive());
    EXPECT_TRUE(bar.ticking());
    EXPECT_EQ(bar.eta(), eta);
    EXPECT_EQ(bar.began(), began) << "the walker stands where it stood";
    EXPECT_EQ(Lang::code(), "de");
    EXPECT_TRUE(bar.label()->string().contains("15")) << bar.label()->string().toStdString();
    EXPECT_EQ(bar.label()->string(), JourneyBar::status(began, eta, RunLoop::now()));
    Settings::remove("appLanguage");
}

// What was kept comes back once, and only right after the restart: a record
// left by a restart that never came, or one read already, brings back nothing.
TEST(Relaunch, KeptStateComesBackOnceAndOnlyWhileFresh) {
    LaptopDesktop d;
    const struct {
        const char* name;
        double secondsLater;
        int restored;
    } rows[] = {
        {"right after the restart", 3, 1},
        {"a restart that never came", Relaunch::kFreshSeconds + 1, 0},
    };
    for (const auto& row : rows) {
        Restart restart;
        int restored = 0;
        QJsonValue seen;
        Relaunch::shared().keep({"part", [] { return QJsonValue(42); },
                                 [&](const QJsonValue& v) {
                                     ++restored;
                                     seen = v;
                                 }});
        Relaunch::shared().keep({"empty", [] { return QJsonValue(); },
                                 [&](const QJsonValue&) { ADD_FAILURE() << "nothing was kept"; }});
        Relaunch::now();
        EXPECT_TRUE(restart.quit) << row.name;
        RunLoop::advance(row.secondsLater);
        Relaunch::shared().restoreKept();
        Relaunch::shared().restoreKept();
        EXPECT_EQ(restored, row.restored) << row.name;
        if (row.restored) {
            EXPECT_EQ(seen, QJsonValue(42)) << row.name;
        }
        EXPECT_FALSE(DataFile::read(Storage::file("relaunch"))) << row.name << ": removed";
        endRun();
    }
}
