#include "devtools/PartnerView.h"
#include "home/HomeFixture.h"
#include "home/HomeModel.h"
#include "home/HomeOwners.h"
#include "home/HomePage.h"
#include "home/HomeView.h"
#include "home/PageView.h"
#include "keepsakes/BoxModel.h"
#include "keepsakes/BoxSelection.h"
#include "keepsakes/BoxView.h"
#include "platform/Lang.h"
#include "platform/Settings.h"
#include "stage/Fit.h"
#include "stage/PanelTheme.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

class LanguagesFit : public HomeFixture {
  protected:
    void TearDown() override {
        HomeOwners::shared().quietLabel = nullptr;
        PanelThemes::override().reset();
        Settings::remove("appLanguage");
        HomeFixture::TearDown();
    }
};

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// What does not fit in `root`: widgets reaching past its sides, one-line
// labels wider than their box, and texts drawn shortened while it paints.
QStringList misfits(QWidget* root) {
    QStringList found;
    Fit::takeElided();
    const QImage picture = root->grab().toImage();
    for (const QString& text : Fit::takeElided()) found << "shortened: " + text;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->inherits("QScrollBar")) continue;
        const QPoint at = w->mapTo(root, QPoint(0, 0));
        if (at.x() < 0 || at.x() + w->width() > root->width())
            found << QString("%1 \"%2\" past the side")
                         .arg(w->metaObject()->className(), w->accessibleName());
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
        found << misfits(area->widget());
        if (area->widget()->minimumSizeHint().width() > area->viewport()->width())
            found << "a page wider than its window";
    }
    found.removeDuplicates();
    return found;
}

}  // namespace

// The keepsake box's stamps and the partner's panel (its send tab) in every
// language.
TEST_F(LanguagesFit, TheStampsAndThePartnerPanelFitEveryLanguage) {
    const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
    for (const Lang::Language& language : Lang::supported()) {
        Settings::set("appLanguage", language.code);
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
    }
}

// Every page of the home window, and its sidebar with the quiet switch in
// both states, in every language: nothing cut, elided or wider than the window.
TEST_F(LanguagesFit, TheHomeWindowFitsEveryLanguage) {
    bool snoozed = false;
    HomeOwners::shared().quietLabel = [&]() -> std::optional<QString> {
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
            view.resize(HomeView::kWidth, HomeView::kHeight);
            view.show();
            for (const bool quiet : {false, true}) {
                snoozed = quiet;
                for (HomePage page : HomePages::all()) {
                    model.reload();
                    model.setPage(page);
                    settle();
                    const QString what = QString("%1 %2%3").arg(
                        language.code, HomePages::title(page), quiet ? " snoozed" : "");
                    QStringList found = windowMisfits(&view);
                    PageView* shown = view.currentPage();
                    ASSERT_TRUE(shown && shown->column());
                    EXPECT_TRUE(found.isEmpty())
                        << what.toStdString() << ": " << found.join(" | ").toStdString();
                    if (!shots.isEmpty() && !quiet) {
                        view.grab().save(QString("%1/home-%2-%3-%4.png")
                                             .arg(shots, language.code, dark ? "dark" : "light",
                                                  QString::number(int(page))));
                        shown->column()->grab().save(QString("%1/home-%2-%3-%4-whole.png")
                                                         .arg(shots, language.code,
                                                              dark ? "dark" : "light",
                                                              QString::number(int(page))));
                    }
                }
            }
        }
    }
}
