/*
 * Opens the program's windows in each supported language and reports texts or widgets that do not
 * fit, then checks wording that depends on the language: counts, whose turn it is, and Qt's file
 * dialog. The language is a setting, so each round sets it first and then builds new models and
 * views. misfits() inspects one widget tree and windowMisfits() repeats that for the contents of
 * its scrolling areas. If ZINVO_SHOTS_DIR is set, the tests also save pictures, and some then
 * check for faint labels in both themes. The fixture's TearDown clears the language, theme and
 * quiet label, which are shared by the process.
 */
#include "devtools/PartnerView.h"
#include "games/GameStore.h"
#include "games/TurnHint.h"
#include "games/XOXView.h"
#include "home/HomeFixture.h"
#include "home/HomeModel.h"
#include "home/HomeOwners.h"
#include "home/HomePage.h"
#include "home/HomeView.h"
#include "home/InboxPage.h"
#include "home/LetterRow.h"
#include "home/PageView.h"
#include "home/TileButton.h"
#include "keepsakes/BoxModel.h"
#include "keepsakes/BoxPanel.h"
#include "keepsakes/BoxSelection.h"
#include "keepsakes/BoxView.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "notes/StampBook.h"
#include "platform/Lang.h"
#include "platform/PhotoPicker.h"
#include "platform/QtTranslations.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "stage/Fit.h"
#include "stage/PanelBackground.h"
#include "stage/PanelTheme.h"
#include "support/Legibility.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class LanguagesFit : public HomeFixture {
  protected:
    // Runs after a failed assertion as well, so no test passes its settings on. The quiet label
    // must go because the callback a test puts there refers to that test's local variables.
    void TearDown() override {
        HomeOwners::shared().quietLabel = nullptr;
        PanelThemes::override().reset();
        Settings::remove("appLanguage");
        HomeFixture::TearDown();
    }
};

void settle() {
    // Changes to language, page or size can each post further events, so several rounds are run
    // before anything is measured.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// What does not fit in `root`: widgets reaching past its sides, one-line
// labels wider than their box, and texts drawn shortened while it paints.
QStringList misfits(QWidget* root) {
    QStringList found;
    // Empties the record first; otherwise texts shortened while an earlier widget was painted
    // would be blamed on this one.
    Fit::takeElided();
    // Grabbing makes the whole tree paint itself, and it is the painting that records the
    // shortened texts. The next line collects them.
    const QImage picture = root->grab().toImage();
    for (const QString& text : Fit::takeElided()) found << "shortened: " + text;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Visibility is judged relative to root, so this also works for the contents of a
        // scrolling area. Widgets on hidden parts and scroll bars are left out.
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->inherits("QScrollBar")) continue;
        // Only the sides count, since a page may run on below the fold. In a root 560 wide, a
        // widget at x 400 with a width of 200 ends at 600 and is reported.
        const QPoint at = w->mapTo(root, QPoint(0, 0));
        if (at.x() < 0 || at.x() + w->width() > root->width())
            found << QString("%1 \"%2\" past the side")
                         .arg(w->metaObject()->className(), w->accessibleName());
        // Labels that wrap can break their lines, so only one-line labels are measured. The half
        // pixel allows for fractional text widths: a text of 100.4 passes in a box of 100, one of
        // 100.6 does not.
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap() && !l->text().isEmpty()) {
            if (QFontMetricsF(l->font()).horizontalAdvance(l->text()) >
                l->contentsRect().width() + 0.5)
                found << "label: " + l->text();
        }
    }
    return found;
}

// What does not fit in a window, the parts of its scrolling areas below
// their fold included.
QStringList windowMisfits(QWidget* window) {
    QStringList found = misfits(window);
    for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
        if (!area->isVisibleTo(window) || !area->widget()) continue;
        // The window's own picture shows just the visible part of an area, so its content widget
        // is examined again at full height.
        found << misfits(area->widget());
        // Catches a page that could never shrink to the width of its view, even if nothing sticks
        // out at its present size.
        if (area->widget()->minimumSizeHint().width() > area->viewport()->width())
            found << "a page wider than its window";
    }
    // What lies in a scrolling area is examined twice, once with the window and once by itself, so
    // the same finding can come up two times.
    found.removeDuplicates();
    return found;
}

}  // namespace

// The keepsake box's stamps and the partner's panel (its send tab) in every
// language.
TEST_F(LanguagesFit, TheStampsAndThePartnerPanelFitEveryLanguage) {
    // Empty unless the variable is set, and then no pictures are written and the tests only
    // measure.
    const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
    // An earned stamp shows the day it was earned, in the program's language.
    StampBook::shared().award("first_letter");
    for (const Lang::Language& language : Lang::supported()) {
        Settings::set("appLanguage", language.code);
        // Model and windows are made anew in each round, after the language is set, so no text is
        // left over from the language before.
        BoxModel model;
        BoxSelection selection(BoxTab::stamps);
        BoxView box(model, selection);
        box.resize(BoxView::kWidth, BoxView::kHeight);
        box.show();
        PartnerView partner(PartnerActions{});
        partner.resize(560, 680);
        partner.setTab(PartnerTab::send);
        partner.show();
        settle();
        // The casts give both windows one type, which the list in braces needs.
        for (QWidget* window : {static_cast<QWidget*>(&box), static_cast<QWidget*>(&partner)}) {
            const QStringList found = windowMisfits(window);
            EXPECT_TRUE(found.isEmpty())
                << language.code.toStdString() << " " << window->metaObject()->className() << ": "
                << found.join(" | ").toStdString();
            if (!shots.isEmpty())
                window->grab().save(
                    QString("%1/%2-%3.png")
                        .arg(shots, window->metaObject()->className(), language.code));
        }
        if (!shots.isEmpty()) {
            // The box's own window, as the dark look opens it.
            PanelThemes::override() = PanelTheme::dark;
            BoxPanel::show(BoxTab::stamps);
            settle();
            BoxPanel::window()->grab().save(
                QString("%1/BoxView-%2-dark.png").arg(shots, language.code));
            BoxPanel::close();
            PanelThemes::override().reset();
        }
    }
}

// The sealed envelopes' tile in the inbox: its subtitle agrees with the
// envelopes' number and noun in every language ("2 buste sigillate" arrived
// as "Sono arrivate", "1 busta" as "È arrivata"), and the page fits.
TEST_F(LanguagesFit, TheSealedTilesSubtitleAgreesWithItsCountInEveryLanguage) {
    VirtualTime vt;
    ReminderStore::shared().useTestStore();
    struct Row {
        const char* code;
        const char* one;  // how the subtitle starts for one envelope
        const char* two;  // and for two
    } rows[] = {
        {"tr", "Sen meşgulken geldi,", "Sen meşgulken geldi,"},
        {"en", "Arrived while", "Arrived while"},
        {"de", "Kam, während", "Kamen, während"},
        {"es", "Llegó mientras", "Llegaron mientras"},
        {"fr", "Arrivée pendant", "Arrivées pendant"},
        {"it", "È arrivata mentre", "Sono arrivate mentre"},
        {"ja", "忙しい間に届きました", "忙しい間に届きました"},
        {"ko", "바쁠 때 도착했어요", "바쁠 때 도착했어요"},
        {"zh-Hant", "在你忙的時候送達", "在你忙的時候送達"},
    };
    // Keeps the table in step with the program: a newly supported language fails here until it has
    // its own row.
    ASSERT_EQ(std::size(rows), size_t(Lang::supported().size())) << "a row for every language";
    const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
    // A voice note stored with its label in Turkish, before lengths were kept.
    const Reminder voice{.kind = Reminder::Kind::partner,
                         .text = "🎙️ Sesli not · 0:02",
                         .due = RunLoop::now().addSecs(-600),
                         .delivered = true,
                         .audioFile = "A.m4a"};
    ReminderStore::shared().add(voice);
    // The ids to remove at the end. The voice note is among them although it is never put into the
    // tray.
    QList<QUuid> sealed{voice.id};
    // The rounds build on each other: the first adds one envelope, the second adds another to it,
    // so the tray holds 1 and then 2. All languages are checked at each count before the next
    // letter is added.
    for (const int count : {1, 2}) {
        const Reminder letter{.kind = Reminder::Kind::partner,
                              .text = "Mühürlü",
                              .due = RunLoop::now().addSecs(-60 * count),
                              .delivered = true};
        ReminderStore::shared().add(letter);
        SealedTray::shared().add(letter);
        sealed << letter.id;
        for (const Row& row : rows) {
            Settings::set("appLanguage", row.code);
            HomeModel model;
            model.reload();
            model.setPage(HomePage::inbox);
            HomeView view(model, HomeActions{});
            view.resize(HomeView::kWidth, HomeView::kHeight);
            view.show();
            settle();
            PageView* page = view.currentPage();
            ASSERT_TRUE(page && page->column());
            const QList<TileButton*> tiles = page->column()->findChildren<TileButton*>();
            ASSERT_FALSE(tiles.isEmpty()) << row.code;
            // The sealed envelopes' tile comes first on the page whenever there are envelopes.
            const TileButton* tile = tiles.first();
            const QString what = QString("%1, %2 envelope(s)").arg(row.code).arg(count);
            EXPECT_TRUE(tile->title().contains(QString::number(count))) << what.toStdString();
            // Only the start is compared, as that is where verb and participle change with the
            // number: Italian begins "È arrivata" for 1 and "Sono arrivate" for 2. Turkish,
            // English, Japanese, Korean and Chinese have the same start for both.
            EXPECT_TRUE(
                tile->subtitle().startsWith(QString::fromUtf8(count == 1 ? row.one : row.two)))
                << what.toStdString() << ": " << tile->subtitle().toStdString();
            QStringList lines;
            for (LetterRow* r : page->column()->findChildren<LetterRow*>()) lines << r->line();
            // Exactly one line may carry the microphone, and it must read as the label in the
            // current language with the old length put in.
            EXPECT_EQ(lines.filter("🎙️"), QStringList{T("🎙️ Sesli not · %@", "0:02")})
                << what.toStdString();
            const QStringList found = windowMisfits(&view);
            EXPECT_TRUE(found.isEmpty())
                << what.toStdString() << ": " << found.join(" | ").toStdString();
            // The rest of the round needs a place for its pictures, so without one the faint
            // labels are not checked either.
            if (shots.isEmpty()) continue;
            for (const bool dark : {false, true}) {
                const PanelTheme theme = dark ? PanelTheme::dark : PanelTheme::light;
                // The theme is set in three places: this override, the model and the appearance of
                // the view. The override comes before the view is built.
                PanelThemes::override() = theme;
                HomeModel themed;
                themed.setTheme(theme);
                themed.reload();
                themed.setPage(HomePage::inbox);
                HomeView shown(themed, HomeActions{});
                // The look the home panel gives the window it hosts the view in.
                PanelThemes::setAppearance(&shown, PanelThemes::appearance(theme));
                shown.resize(HomeView::kWidth, HomeView::kHeight);
                shown.show();
                settle();
                const QStringList faint = faintLabels(&shown);
                EXPECT_TRUE(faint.isEmpty()) << what.toStdString() << (dark ? " dark" : " light")
                                             << ": " << faint.join(" | ").toStdString();
                shown.grab().save(QString("%1/sealed-%2-%3-%4.png")
                                      .arg(shots, row.code)
                                      .arg(count)
                                      .arg(dark ? "dark" : "light"));
            }
            // The next language is measured again without a forced theme.
            PanelThemes::override().reset();
        }
    }
    // The letters are taken out of both the tray and the store, since adding them to one did not
    // add them to the other.
    for (const QUuid& id : sealed) {
        SealedTray::shared().remove(id);
        ReminderStore::shared().remove(id);
    }
}

// Every page of the home window, and its sidebar with the quiet switch in
// both states, in every language: nothing cut, elided or wider than the window.
TEST_F(LanguagesFit, TheHomeWindowFitsEveryLanguage) {
    // Captured by reference below, so changing it later changes what the label callback returns
    // without installing a new one.
    bool snoozed = false;
    HomeOwners::shared().quietLabel = [&]() -> std::optional<QString> {
        // A time means quiet until then, and no value means the switch is off.
        return snoozed ? std::optional<QString>("22:00") : std::nullopt;
    };
    const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
    for (const Lang::Language& language : Lang::supported()) {
        Settings::set("appLanguage", language.code);
        for (const bool dark : {false, true}) {
            // Both themes only for the pictures: the words take the same room in each.
            if (dark && shots.isEmpty()) continue;
            PanelThemes::override() = dark ? PanelTheme::dark : PanelTheme::light;
            HomeModel model;
            model.setTheme(dark ? PanelTheme::dark : PanelTheme::light);
            HomeView view(model, HomeActions{});
            PanelThemes::setAppearance(&view, PanelThemes::appearance(model.theme()));
            view.resize(HomeView::kWidth, HomeView::kHeight);
            view.show();
            for (const bool quiet : {false, true}) {
                // Set before the reload inside the page loop, which lets the sidebar pick up the
                // new state along with each page.
                snoozed = quiet;
                for (HomePage page : HomePages::all()) {
                    model.reload();
                    model.setPage(page);
                    settle();
                    const QString what = QString("%1 %2%3").arg(
                        language.code, HomePages::title(page), quiet ? " snoozed" : "");
                    // Measured with the whole window, so the sidebar is examined again beside
                    // every page and in both quiet states.
                    QStringList found = windowMisfits(&view);
                    PageView* shown = view.currentPage();
                    ASSERT_TRUE(shown && shown->column());
                    EXPECT_TRUE(found.isEmpty())
                        << what.toStdString() << ": " << found.join(" | ").toStdString();
                    // The picture's name holds language, theme and page but not the quiet state,
                    // so a snoozed round would overwrite the picture of the one before.
                    if (!shots.isEmpty() && !quiet) {
                        const QStringList faint = faintLabels(&view);
                        EXPECT_TRUE(faint.isEmpty())
                            << what.toStdString() << (dark ? " dark" : " light") << ": "
                            << faint.join(" | ").toStdString();
                        view.grab().save(QString("%1/home-%2-%3-%4.png")
                                             .arg(shots, language.code, dark ? "dark" : "light",
                                                  QString::number(int(page))));
                        // The column alone is see-through: drawn on the
                        // panel's own background, as the window shows it.
                        QWidget* column = shown->column();
                        // The pixmap has the screen's real pixels while drawing stays in the
                        // column's own units: a column of 500 by 900 at a ratio of 2 gets 1000 by
                        // 1800 pixels.
                        QPixmap whole(column->size() * column->devicePixelRatioF());
                        whole.setDevicePixelRatio(column->devicePixelRatioF());
                        {
                            // The braces end this painter before render() starts its own on the
                            // same pixmap, since a pixmap can have only one active painter at a
                            // time.
                            QPainter painter(&whole);
                            PanelBackground::paint(painter, QRectF(QPointF(), column->size()),
                                                   dark);
                        }
                        // With DrawChildren alone the column's own window background is not drawn,
                        // so the panel background painted above stays visible behind its widgets.
                        column->render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
                        whole.save(QString("%1/home-%2-%3-%4-whole.png")
                                       .arg(shots, language.code, dark ? "dark" : "light",
                                            QString::number(int(page))));
                    }
                }
            }
        }
    }
}

// Waiting for the partner's move, a game says whose turn it is in every
// language; the test panel's hot key is named only in developer mode.
TEST_F(LanguagesFit, AGameWaitingForThePartnerSaysWhoseTurnItIs) {
    VirtualTime vt;
    const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
    // The name is put into the status line checked below; it is removed after the last language.
    Settings::set("partnerName", "Bora");
    for (const Lang::Language& language : Lang::supported()) {
        Settings::set("appLanguage", language.code);
        // The games are kept under a settings key of their own, which is removed at the end of
        // each round so that the next language starts with an empty board.
        GameStore store("languagesFitGames");
        // Declared after the store, so it is destroyed first and takes the view, which refers to
        // the store, along with it.
        PanelBackground window(false);
        auto* box = new QVBoxLayout(&window);
        auto* view = new XOXView(Side::me, store);
        box->addWidget(view);
        window.resize(543, 620);
        window.show();
        // My move hands the turn to the partner, which is the state whose status line is under
        // test.
        view->cell(4)->click();
        // The mark drawn in whole.
        RunLoop::advance(1);
        settle();
        EXPECT_EQ(view->status()->text(), T("%@ oynuyor", "Bora")) << language.code.toStdString();
        // Asked relative to the window, so the answer concerns the hint itself.
        EXPECT_FALSE(view->hint()->isVisibleTo(&window)) << "outside developer mode";
        const QStringList found = windowMisfits(&window);
        EXPECT_TRUE(found.isEmpty())
            << language.code.toStdString() << ": " << found.join(" | ").toStdString();
        if (!shots.isEmpty()) {
            window.grab().save(QString("%1/game-%2.png").arg(shots, language.code));
            // The same window is switched to dark after its light picture, so the game and its one
            // move stay as they are.
            window.setDark(true);
            PanelThemes::setAppearance(&window, PanelAppearance::dark);
            settle();
            window.grab().save(QString("%1/game-%2-dark.png").arg(shots, language.code));
        }
        Settings::remove("languagesFitGames");
    }
    Settings::remove("partnerName");
}

// Qt's own file dialog speaks the program's language, the kinds of its
// entries included, which Qt's catalogues leave out for most languages
// (German has its own word for a folder there), and writes its dates in it.
TEST_F(LanguagesFit, TheFileDialogSpeaksTheProgramsLanguage) {
    const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
    const struct {
        const char* code;
        const char* folder;
    } rows[] = {{"tr", "Klasör"}, {"de", "Verzeichnis"}, {"fr", "Dossier"}, {"ja", "フォルダ"}};
    for (const auto& row : rows) {
        Settings::set("appLanguage", row.code);
        // Qt's translators do not follow the setting by themselves, so they are installed again
        // after every change of language.
        ASSERT_FALSE(QtTranslations::install().isEmpty()) << row.code;
        // Context, source text and disambiguation must all match those Qt uses. If any of them
        // differs, translate() returns the English "Folder" unchanged.
        EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder",
                                              "All other platforms"),
                  QString::fromUtf8(row.folder))
            << row.code;
        const auto dialog = PhotoPicker::make(nullptr, T("Kutudan çıkacak fotoğrafı seç"),
                                              T("Fotoğraflar") + " (*.jpg *.png)");
        // The detailed view is the one with a date column, which is read further down.
        dialog->setViewMode(QFileDialog::Detail);
        dialog->show();
        // The dialog reads its folder on another thread and the entries arrive as events, so it
        // gets more rounds than settle() gives.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        // The places beside the files ("Ordinateur", "コンピュータ", the home
        // folder) are shown whole, without scrolling sideways.
        const auto* places = dialog->findChild<QListView*>("sidebar");
        ASSERT_TRUE(places) << row.code;
        // A maximum of 0 means there is nothing to scroll to, so the widest name fits.
        EXPECT_EQ(places->horizontalScrollBar()->maximum(), 0) << row.code;
        // Its dates too, whatever the desktop's locale.
        const auto* details = dialog->findChild<QTreeView*>();
        ASSERT_TRUE(details) << row.code;
        const QAbstractItemModel* shown = details->model();
        // At least one entry is needed, as the date check below reads the first row.
        ASSERT_GT(shown->rowCount(details->rootIndex()), 0) << row.code;
        const QString name = shown->index(0, 0, details->rootIndex()).data().toString();
        const QFileInfo file(dialog->directory().absoluteFilePath(name));
        // Column 3 of the file model holds the date of the last change, after name, size and kind.
        // It must read exactly as the program's own locale writes the same file's time in short
        // form.
        EXPECT_EQ(shown->index(0, 3, details->rootIndex()).data().toString().toStdString(),
                  Lang::locale().toString(file.lastModified(), QLocale::ShortFormat).toStdString())
            << row.code << " " << name.toStdString();
        if (shots.isEmpty()) continue;
        dialog->grab().save(QString("%1/file-dialog-%2.png").arg(shots, row.code));
    }
    Settings::remove("appLanguage");
    // TearDown clears the setting but does not touch the translators, so they are installed once
    // more here for the default language, or later tests would keep the last row's Japanese.
    QtTranslations::install();
}
