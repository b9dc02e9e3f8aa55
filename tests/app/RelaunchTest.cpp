#include "app/AppDelegate.h"
#include "app/HomePanel.h"
#include "app/PairingPanel.h"
#include "app/ReportPanel.h"
#include "home/HomeView.h"
#include "moments/JourneyBar.h"
#include "moments/OnMyWayPanel.h"
#include "moments/PanelFrame.h"
#include "moments/QuickNotePanel.h"
#include "moments/SurpriseComposer.h"
#include "moments/SurprisePanel.h"
#include "moments/VoicePanel.h"
#include "notes/ComposerPanel.h"
#include "notes/ComposerView.h"
#include "notes/InkView.h"
#include "notes/NotePaperPanel.h"
#include "notes/PaperView.h"
#include "notes/SmartBarPanel.h"
#include "notes/SmartInputView.h"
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
#include "support/WidgetInput.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>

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

// Picks `code` in the home window's language picker, on its settings page,
// as the user does; the program then asks for its restart.
void chooseLanguage(AppDelegate& run, const Restart& restart, const char* code) {
    run.shell().openHomeOn(HomePage::settings);
    RunLoop::advance(0.3);
    ASSERT_EQ(run.shell().openHomePage(), HomePage::settings);
    auto* picker = run.shell().homePanel().root()->findChild<QComboBox*>("languagePicker");
    ASSERT_TRUE(picker);
    const int index = picker->findData(code);
    ASSERT_GE(index, 0);
    picker->setCurrentIndex(index);
    emit picker->activated(index);
    EXPECT_TRUE(restart.quit);
    EXPECT_TRUE(restart.arguments.contains(QCoreApplication::applicationFilePath()));
}

// Text as a keyboard or an input method hands it to the focused field.
void type(QWidget* field, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
}

QString textOf(const QWidget* field) {
    if (auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(field)) return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(field)) return rich->toPlainText();
    return {};
}

// The line heights of a rich field's paragraphs: how its text is set out.
QList<double> lineHeights(const QWidget* field) {
    QList<double> heights;
    if (auto* rich = qobject_cast<const QTextEdit*>(field)) {
        for (QTextBlock b = rich->document()->begin(); b.isValid(); b = b.next())
            heights << b.blockFormat().lineHeight();
    }
    return heights;
}

template <typename T>
T* inside(QWidget* window) {
    return window ? window->findChild<T*>() : nullptr;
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
        chooseLanguage(run, restart, "de");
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
// left by a restart that never came, or one read already, brings back nothing
// but what the user was writing, which is never dropped.
TEST(Relaunch, KeptStateComesBackOnceAndOnlyWhileFreshButWordsAlways) {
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
        QStringList words;
        Relaunch::shared().keep({"words", [] { return QJsonValue("yarım kalan mektup"); },
                                 [&](const QJsonValue& v) { words << v.toString(); }, true});
        Relaunch::now();
        EXPECT_TRUE(restart.quit) << row.name;
        RunLoop::advance(row.secondsLater);
        Relaunch::shared().restoreKept();
        Relaunch::shared().restoreKept();
        EXPECT_EQ(restored, row.restored) << row.name;
        EXPECT_EQ(words, QStringList{"yarım kalan mektup"}) << row.name;
        if (row.restored) {
            EXPECT_EQ(seen, QJsonValue(42)) << row.name;
        }
        EXPECT_FALSE(DataFile::read(Storage::file("relaunch"))) << row.name << ": removed";
        endRun();
    }
}

// A restart that could not keep what the user is writing would throw it
// away, so it does not happen; one that would lose only open windows does.
TEST(Relaunch, ARestartThatCannotKeepTheUsersWordsIsPutOff) {
    LaptopDesktop d;
    // A file where the record's folder should be: the record cannot be written.
    const QString blocker = Storage::folder() + "/blocked";
    QFile(blocker).open(QIODevice::WriteOnly);
    const struct {
        const char* name;
        bool words;
        bool restarted;
    } rows[] = {
        {"a letter being written", true, false},
        {"a window open", false, true},
    };
    for (const auto& row : rows) {
        Restart restart;
        Relaunch::shared().keep(
            {"part", [] { return QJsonValue("Sevgili Bora,"); }, nullptr, row.words});
        {
            Storage::Scope scope("blocked/");
            Relaunch::now();
        }
        EXPECT_EQ(restart.quit, row.restarted) << row.name;
        EXPECT_EQ(!restart.arguments.isEmpty(), row.restarted) << row.name;
        endRun();
    }
    QFile::remove(blocker);
}

// Each window where something is being written opens again after the
// restart with what was in it: the words as typed, the strokes as drawn. A
// voice take is not kept; its window comes back empty.
TEST(Relaunch, ALanguageChangeKeepsWhatIsBeingWritten) {
    LaptopDesktop d;
    const struct {
        const char* name;
        std::function<void(AppDelegate&)> open;
        // Where the words go, or the window itself when it holds none.
        std::function<QWidget*()> field;
        QString typed;
        std::function<InkView*()> ink = nullptr;
    } rows[] = {
        {"reminder, typed", [](AppDelegate&) { ComposerPanel::show(false); },
         [] { return inside<QPlainTextEdit>(ComposerPanel::current()); },
         "Yarın 9'da annemi ara 📞"},
        {"reminder, drawn", [](AppDelegate&) { ComposerPanel::show(true); },
         [] { return ComposerPanel::current(); }, "",
         [] {
             return ComposerPanel::current() ? ComposerPanel::current()->view()->inkView()
                                             : nullptr;
         }},
        {"letter paper", [](AppDelegate&) { NotePaperPanel::show(); },
         []() -> QWidget* {
             return NotePaperPanel::current() ? NotePaperPanel::current()->paper()->textView()
                                              : nullptr;
         },
         "Sevgili Bora,\nbugün seni çok özledim 💌",
         [] {
             return NotePaperPanel::current() ? NotePaperPanel::current()->paper()->ink() : nullptr;
         }},
        {"smart bar", [](AppDelegate&) { SmartBarPanel::show(); },
         []() -> QWidget* {
             return SmartBarPanel::current() ? SmartBarPanel::current()->view()->field() : nullptr;
         },
         "10 dk sonra çayı kapat"},
        {"on my way", [](AppDelegate&) { OnMyWayPanel::show(); },
         [] { return inside<QLineEdit>(OnMyWayPanel::current()); }, "markete uğruyorum 🛒"},
        {"knock", [](AppDelegate& run) { run.shell().makeHomeActions().knock(); },
         [] { return QuickNotePanel::field(); }, "Kapıyı aç, geldim 😄"},
        {"voice note", [](AppDelegate&) { VoicePanel::show(); },
         [] { return VoicePanel::current(); }, ""},
        {"surprise", [](AppDelegate&) { SurprisePanel::show(); },
         [] { return inside<QPlainTextEdit>(SurprisePanel::current()); }, "Çekmeceye bak 🎁"},
        {"pairing, joining",
         [](AppDelegate&) {
             PairingPanel::show();
             auto* have = PairingPanel::current()->findChild<QAbstractButton*>("haveInvite");
             if (have) have->click();
         },
         []() -> QWidget* {
             return PairingPanel::current()
                        ? PairingPanel::current()->findChild<QLineEdit*>("joinField")
                        : nullptr;
         },
         "K7M2QX"},
        {"report", [](AppDelegate&) { ReportPanel::show("general"); },
         [] { return inside<QPlainTextEdit>(ReportPanel::current()); },
         "Gece yarısı üst üste\nmesaj geliyor"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QList<Stroke> drawn;
        QList<double> heights;
        {
            AppDelegate run({"zinvo"});
            Restart restart;
            run.restoreAfterRelaunch();
            row.open(run);
            QWidget* field = row.field();
            ASSERT_TRUE(field);
            if (!row.typed.isEmpty()) type(field, row.typed);
            ASSERT_EQ(textOf(field), row.typed);
            heights = lineHeights(field);
            if (row.ink) {
                ASSERT_TRUE(row.ink());
                draw(row.ink(), {{20, 20}, {60, 40}, {90, 30}});
                draw(row.ink(), {{30, 60}, {31, 90}});
                drawn = row.ink()->strokes();
                ASSERT_EQ(drawn.size(), 2);
            }
            chooseLanguage(run, restart, "ja");
        }
        endRun();

        RunLoop::advance(3);
        {
            AppDelegate next({"zinvo"});
            next.restoreAfterRelaunch();
            EXPECT_EQ(Lang::code(), "ja");
            QWidget* field = row.field();
            ASSERT_TRUE(field) << "the window is back";
            EXPECT_TRUE(field->window()->isVisible());
            EXPECT_EQ(textOf(field), row.typed);
            EXPECT_EQ(lineHeights(field), heights) << "set out as it was typed";
            if (row.ink) {
                ASSERT_TRUE(row.ink());
                EXPECT_EQ(row.ink()->strokes(), drawn);
            }
            const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
            if (!shots.isEmpty())
                field->window()->grab().save(QString("%1/relaunched-%2.png")
                                                 .arg(shots, QString(row.name).replace(' ', '-')));
        }
        Settings::remove("appLanguage");
        endRun();
    }
}
