/*
 * Opens the creation window and the avatar choice window, drives them through their view objects,
 * and checks the outcome on real widgets. The first test walks both windows through their states
 * for each supported language in light and dark, passing each state to look(), which lays the
 * window out and asks clippedTexts for text that does not fit. The others cover reopening and
 * closing, the language of file dialogs, and the position of a growing window. The panels, the
 * theme override, the language setting and the stored character are shared between the tests, so
 * they have to be put back.
 */
#include "characters/AvatarChoice.h"
#include "characters/AvatarPanel.h"
#include "characters/AvatarView.h"
#include "characters/CharacterKit.h"
#include "characters/CharacterPanel.h"
#include "characters/CharacterStore.h"
#include "characters/CharacterView.h"
#include "moments/SurpriseComposer.h"
#include "platform/Lang.h"
#include "platform/QtTranslations.h"
#include "platform/Settings.h"
#include "stage/PanelTheme.h"
#include "support/LocalBackend.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using Owner = CharacterStore::Owner;

// Texts that do not fit where they are shown.
QStringList clippedTexts(QWidget* window) {
    QStringList found;
    const QRect inside = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would show along with the window, so pages hidden
        // inside it are skipped while the check does not depend on the window itself being on
        // screen. A width of zero leaves nothing to judge.
        if (!w->isVisibleTo(window) || w->width() <= 0) continue;
        const QRect frame(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!inside.contains(frame)) found << QString(w->metaObject()->className()) + " outside";
        const QFontMetricsF m(w->font());
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
            const QRect box = l->contentsRect();
            // A wrapping label is cut when the height it needs at its present width exceeds its
            // box; another label is cut when its single line is wider. The slack absorbs rounding:
            // in a box 100 wide an advance of 100.4 passes and 100.6 is reported.
            const bool cut = l->wordWrap() ? l->heightForWidth(box.width()) > box.height() + 1
                                           : m.horizontalAdvance(l->text()) > box.width() + 0.5;
            if (cut) found << l->text();
        } else if (auto* b = qobject_cast<CharacterKit::Button*>(w); b) {
            if (!b->fits()) found << b->text();
        }
    }
    return found;
}

// Installs six poses from four sprite files: the wave also serves as 16_giggle and the hug as
// 10_walk_a. The assertion returns from this helper alone, so after a failed install the calling
// test carries on.
void installSample(Owner owner) {
    CharacterStore::Poses poses;
    for (const QString& pose : QStringList{"02_wave", "04_kiss", "06_hug", "08_sit"}) {
        QFile f(":/Sprites/" + pose + ".png");
        f.open(QIODevice::ReadOnly);
        const QByteArray data = f.readAll();
        poses.insert(pose, data);
        // The result strip's other two poses, from the same sample.
        if (pose == "02_wave") poses.insert("16_giggle", data);
        if (pose == "06_hug") poses.insert("10_walk_a", data);
    }
    ASSERT_FALSE(CharacterStore::install(poses, "sample", owner));
}

class CharacterWindows : public ::testing::Test {
  protected:
    // Runs after a failed assertion too, so a window left open by one test does not reach the
    // next. The windows go first, and their queued events are handled before the theme and
    // language they were drawn with are reset.
    void TearDown() override {
        CharacterPanel::close();
        AvatarPanel::close();
        QCoreApplication::processEvents();
        PanelThemes::override().reset();
        Settings::remove("appLanguage");
    }
    // Every state of both windows, in every language and both themes: no
    // text cut off, and a picture of each when ZINVO_SHOTS_DIR is set.
    void look(const QString& name, QWidget* window) {
        // Layout requests are posted events; without handling them here the sizes measured below
        // could be those of the previous state.
        QCoreApplication::processEvents();
        const QString what = QString("%1 %2 %3").arg(Lang::code(), theme(), name);
        const QStringList clipped = clippedTexts(window);
        EXPECT_TRUE(clipped.isEmpty())
            << what.toStdString() << ": " << clipped.join(" | ").toStdString();
        EXPECT_LE(window->height(), 900) << what.toStdString();
        const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
        if (!shots.isEmpty()) {
            window->grab().save(
                QString("%1/character-%2-%3-%4.png").arg(shots, Lang::code(), theme(), name));
        }
    }
    static QString theme() {
        return PanelThemes::isDark(PanelThemes::current()) ? "dark" : "light";
    }
};

}  // namespace

TEST_F(CharacterWindows, EveryStateFitsInEveryLanguageAndTheme) {
    // A text file that the photo intake refuses, used below to bring up the refusal message.
    const QString photoFile = TestEnv::home() + "/windows-notes.txt";
    {
        QFile f(photoFile);
        f.open(QIODevice::WriteOnly);
        f.write("not a photo");
    }
    for (const Lang::Language& language : Lang::supported()) {
        Lang::setCode(language.code);
        for (const bool dark : {false, true}) {
            PanelThemes::override() = dark ? PanelTheme::dark : PanelTheme::light;
            // Each round starts with no drawn character and no choice, since the round before ends
            // with the sample installed and the panda tapped.
            CharacterStore::remove(Owner::mine);
            DefaultCharacters::setMine(std::nullopt);

            // The creation window: the empty form, a photo with consent and a
            // refusal under it, the generating card and the result.
            CharacterPanel::show();
            CharacterFlow& flow = CharacterPanel::view()->flow();
            look("form", CharacterPanel::current());
            QImage photo(480, 640, QImage::Format_RGB32);
            photo.fill(QColor(120, 150, 190));
            flow.takeImage(photo);
            flow.toggleConsent();
            const Task<void> dropped = flow.takeDroppedFile(photoFile);
            EXPECT_TRUE(waitUntil([&] { return dropped.done(); }));
            look("form-ready", CharacterPanel::current());
            // Holds the flow in its generating state for as long as the check needs: the job looks
            // at this flag every 0.05 seconds. The job captures it by reference, so the wait for
            // generating() to end must finish before the flag goes out of scope.
            bool finish = false;
            flow.run([&]() -> Task<CharacterExchange::Result<void>> {
                while (!finish) co_await Delay(0.05, &flow);
                // The job ends in a failure and leaves no character; the result state below comes
                // from installSample instead.
                co_return CharacterExchange::CharacterError::failed("Karakter çizilemedi");
            });
            look("generating", CharacterPanel::current());
            finish = true;
            EXPECT_TRUE(waitUntil([&] { return !flow.generating(); }));
            CharacterPanel::close();
            QCoreApplication::processEvents();

            installSample(Owner::mine);
            CharacterPanel::show();
            look("result", CharacterPanel::current());
            CharacterPanel::view()->flow().newPhoto();
            look("form-start-over", CharacterPanel::current());
            CharacterPanel::close();
            QCoreApplication::processEvents();

            // The choice window: first use with nothing chosen, and later
            // with the drawn character selected.
            CharacterStore::remove(Owner::mine);
            AvatarPanel::show(true);
            AvatarView* view = AvatarPanel::view();
            view->choice().tapPersonal();
            look("choice-first", AvatarPanel::current());
            AvatarPanel::close();
            QCoreApplication::processEvents();
            installSample(Owner::mine);
            AvatarPanel::show(false);
            look("choice-drawn", AvatarPanel::current());
            AvatarPanel::view()->choice().tapBuiltIn(DefaultCharacter::panda);
            look("choice-panda", AvatarPanel::current());
            AvatarPanel::close();
            QCoreApplication::processEvents();
        }
    }
}

TEST_F(CharacterWindows, OpeningAnOpenWindowKeepsItsModeAndCloseAction) {
    int closed = 0;
    // The two actions add different amounts, so the total tells which ran: 1 for the first alone,
    // 100 if the second had replaced it, 101 for both.
    AvatarPanel::show(true, [&] { ++closed; });
    QWidget* first = AvatarPanel::current();
    AvatarPanel::show(false, [&] { closed += 100; });
    EXPECT_EQ(AvatarPanel::current(), first);
    EXPECT_TRUE(AvatarPanel::view()->choice().firstRun());
    AvatarPanel::close();
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 1);
    // The title bar's close button takes the same path, once.
    AvatarPanel::show(true, [&] { ++closed; });
    AvatarPanel::current()->close();
    // The window is already closed here, so this call must not run the action again: the count
    // goes from 1 to 2, not 3.
    AvatarPanel::close();
    EXPECT_EQ(closed, 2);

    CharacterPanel::show();
    QWidget* creation = CharacterPanel::current();
    // Consent serves as the mark of a kept form: it survives a second show() on the open window
    // and is gone once the window was closed and opened again.
    CharacterPanel::view()->flow().toggleConsent();
    CharacterPanel::show();
    EXPECT_EQ(CharacterPanel::current(), creation);
    EXPECT_TRUE(CharacterPanel::view()->flow().consent());
    CharacterPanel::close();
    CharacterPanel::show();
    EXPECT_NE(CharacterPanel::current(), creation);
    EXPECT_FALSE(CharacterPanel::view()->flow().consent());
}

TEST_F(CharacterWindows, FilePickersSpeakTheApplicationLanguage) {
    Lang::setCode("de");
    EXPECT_TRUE(QtTranslations::install().endsWith("qtbase_de.qm"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), "Öffnen");
    EXPECT_TRUE(CharacterView::photoFilter().startsWith("Fotos (*.jpg "))
        << CharacterView::photoFilter().toStdString();
    EXPECT_TRUE(SurpriseComposer::photoFilter().startsWith("Fotos (*.png "));
    Lang::setCode("zh-Hant");
    // Traditional Chinese has the code zh-Hant here but ships with Qt as zh_TW, so install() has
    // to map the code and cannot just paste it into the file name.
    EXPECT_TRUE(QtTranslations::install().endsWith("qtbase_zh_TW.qm"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), "開啟");
    // TearDown removes the setting but does not reload translations, so they are installed again
    // here for the tests that follow.
    Settings::remove("appLanguage");
    QtTranslations::install();
}

TEST_F(CharacterWindows, TheCreationWindowStaysOnScreenAsItGrows) {
    installSample(Owner::mine);
    CharacterPanel::show();
    QWidget* window = CharacterPanel::current();
    QCoreApplication::processEvents();
    const QRect area = window->screen()->availableGeometry();
    const int before = window->height();
    // Leaves about 20 pixels under the window, so growth beyond that gap forces it to move up to
    // stay on screen.
    window->move(area.left() + 10, area.bottom() - before - 20);
    CharacterPanel::view()->flow().newPhoto();
    QCoreApplication::processEvents();
    // Without growth the position checks below would prove nothing, hence the ASSERT.
    ASSERT_GT(window->height(), before);
    const QRect frame = window->frameGeometry();
    EXPECT_GE(frame.top(), area.top());
    // A window that fits must end inside the work area. One taller than the area cannot, so its
    // top edge is pinned to the top of the area and the bottom runs over.
    if (frame.height() <= area.height())
        EXPECT_LE(frame.bottom(), area.bottom());
    else
        EXPECT_EQ(frame.top(), area.top()) << "the title bar stays reachable";
    EXPECT_EQ(frame.left(), area.left() + 10);
    CharacterStore::remove(Owner::mine);
}
