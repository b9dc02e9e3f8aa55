/*
 * Opens, closes and fills the home panel, and supplies the actions behind its buttons. Each
 * opening passes through togglePopover, which finds the place and screen, reloads the model,
 * builds a new view on it and notes the window in front before showing the panel. The panel is
 * made once and kept, while the model may be replaced between openings. The remembered window gets
 * the focus back when the panel is closed through hideAndReturn. With a snapshot folder set, an
 * opening also starts a timed tour that photographs the pages and some other panels.
 */
#include "app/Shell.h"

#include "app/Arrivals.h"

#include "app/CalendarWatcher.h"
#include "app/HomePanel.h"
#include "app/Links.h"
#include "app/Quiet.h"
#include "characters/AvatarPanel.h"
#include "characters/CharacterPanel.h"
#include "cloud/CoupleCloud.h"
#include "devtools/Debug.h"
#include "devtools/PartnerPanel.h"
#include "home/HomeModel.h"
#include "home/HomePage.h"
#include "home/HomeView.h"
#include "keepsakes/BoxPanel.h"
#include "keepsakes/KeepsakeReplay.h"
#include "keepsakes/StampMoment.h"
#include "moments/ClipShare.h"
#include "moments/JourneyScene.h"
#include "moments/MomentKinds.h"
#include "moments/OnMyWayPanel.h"
#include "moments/QuickNotePanel.h"
#include "moments/ReceivedClipScene.h"
#include "moments/SurprisePanel.h"
#include "moments/VoicePanel.h"
#include "notes/ComposerPanel.h"
#include "notes/MorningCard.h"
#include "notes/NotePaperPanel.h"
#include "notes/PinBoard.h"
#include "notes/SealedTray.h"
#include "notes/SharedDrawer.h"
#include "platform/EventKind.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "stage/Geo.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"

#include <QApplication>
#include <QWidget>

namespace {

// A click that closed the panel must not open it again.
constexpr double kReopenGuardSeconds = 0.3;

// Where the panel hangs when no tray has taken the status item: under the
// top right corner of the primary screen, where a tray would be.
QRectF fallbackAnchor() {
    // A rectangle without height on the upper edge of the usable area, y up. For an area of 1920
    // by 1040 at the origin it is x 1880, y 1040, width 24, so the panel hangs from x 1892.
    const QRectF v = Geo::primary().visibleFrame;
    return QRectF(v.right() - 40, v.y() + v.height(), 24, 0);
}

QString rectText(const QRectF& r) {
    // Whole numbers get a decimal part, so 24 is written 24.0 and 12.5 stays as it is.
    auto n = [](double v) {
        QString t = QString::number(v, 'g', 15);
        return t.contains('.') ? t : t + ".0";
    };
    return QString("(%1, %2, %3, %4)").arg(n(r.x()), n(r.y()), n(r.width()), n(r.height()));
}

}  // namespace

// Creates the panel on first use. The queries below read the pointer instead, so that asking about
// the panel never makes one.
HomePanel& Shell::homePanel() {
    if (!homePanel_) homePanel_ = new HomePanel(this);
    return *homePanel_;
}

// While the panel slides, its frame is on the move, so the position is the one it is heading for
// and only the size comes from the frame.
std::optional<QRectF> Shell::openHomePanelRest() const {
    if (!homePanel_ || !homePanel_->isOpen()) return std::nullopt;
    return QRectF(homePanel_->openOrigin(), homePanel_->frame().size());
}

std::optional<QRectF> Shell::shownHomePanelFrame() const {
    // Visible also covers a panel that is sliding closed, which no longer counts as open.
    if (!homePanel_ || !homePanel_->isVisible()) return std::nullopt;
    return homePanel_->frame();
}

// The fallback is the anchor stored by setupMenu, not a new look at the status item.
QPointF Shell::popoverCenter() {
    if (homePanel_ && homePanel_->isVisible()) return homePanel_->frame().center();
    if (auto anchor = StampMoment::menuBarAnchor()) return *anchor;
    return Screens::cursor();
}

// Does nothing for a hidden panel. Otherwise a call long after the panel closed would bring
// forward whatever window was noted at the last opening.
void Shell::hideAndReturn() {
    if (!homePanel_ || !homePanel_->isVisible()) return;
    homePanel_->hide();
    if (previousApp_) ActiveWindow::activate(*previousApp_);
}

// An open panel closes, one that is sliding closed turns back, and a hidden one is filled anew and
// shown, unless it closed a moment ago.
void Shell::togglePopover() {
    HomePanel& panel = homePanel();
    const std::optional<QRectF> item = statusItemFrame();
    const QRectF below = item.value_or(fallbackAnchor());
    // The screen the status item is on.
    Screen screen = Geo::primary();
    // The centre decides when the item touches two screens; if no screen contains it, the primary
    // one stays.
    for (const Screen& s : Screens::all()) {
        if (s.frame.contains(below.center())) {
            screen = s;
            break;
        }
    }

    if (panel.isVisible()) {
        if (panel.isOpen()) {
            hideAndReturn();
        } else {
            // Sliding closed: turn it back, content untouched.
            panel.show(below, screen);
        }
        return;
    }
    // A click on the icon can first take the focus from the panel, which closes it, and then
    // arrive here. With the panel closed at 10.0 s, a click at 10.1 is ignored and one at 10.4
    // opens it.
    if (RunLoop::uptime() - panel.closedAt() < kReopenGuardSeconds) return;

    if (!homeModel_) homeModel_ = new HomeModel(this);
    homeModel_->reload();
    // Read at every opening, so the argument also overrides a page set by openHomeOn. A name that
    // fromRaw does not know leaves the page alone.
    if (auto page = args_.value("--home-page")) {
        if (auto p = HomePages::fromRaw(*page)) homeModel_->setPage(*p);
    }
    // A new view each time, because openHomeOn may have replaced the model the last view was built
    // on.
    panel.setRoot(new HomeView(*homeModel_, makeHomeActions()));

    // Before this program takes the focus.
    previousApp_ = ActiveWindow::current();
    panel.show(below, screen);

    if (!Debug::snapshotDir().isEmpty()) runHomeSnapshotTour();
}

// All timers start now. Page i is set at 1.0 + 0.7i seconds and photographed half a second later,
// 0.2 s before the next page. For five pages the last picture is at 4.3 s, the panel hides at 5.0,
// is checked at 5.7, the other panels open at 8.5 and are photographed at 9.5. The page list must
// not be empty, as its first entry is read.
void Shell::runHomeSnapshotTour() {
    QPointer<Shell> weak(this);
    QPointer<HomeModel> model(homeModel_);
    const QList<HomePage>& pages = HomePages::all();
    const int n = int(pages.size());
    for (int i = 0; i < n; ++i) {
        const HomePage page = pages[i];
        wait(1.0 + 0.7 * i, [model, page] {
            if (model) model->setPage(page);
        });
        wait(1.5 + 0.7 * i, [weak, i] {
            if (!weak || !weak->homePanel_ || Debug::snapshotDir().isEmpty()) return;
            QWidget* content = weak->homePanel_->window();
            const QString path = Debug::snapshotDir() + "/home_" + QString::number(i + 1) + ".png";
            // Only a written file is reported as saved.
            if (const auto reason = Debug::writePicture(content, path)) {
                logLine("home snapshot " + QString::number(i + 1) + " failed " + path + ": " +
                        *reason);
                return;
            }
            logLine("home snapshot " + QString::number(i + 1) + " saved");
        });
    }
    wait(0.7 * n + 1.5, [weak, model, first = pages.first()] {
        if (!weak) return;
        if (model) model->setPage(first);
        if (weak->homePanel_) weak->homePanel_->hide();
    });
    wait(0.7 * n + 2.2, [weak] {
        if (!weak || !weak->homePanel_) return;
        logLine(QString("panel visible after hide: ") +
                (weak->homePanel_->isVisible() ? "true" : "false"));
        // Goes by level alone: each visible stage window at the floating level is logged under
        // this text.
        for (StageWindow* w : StageWindow::live()) {
            if (w->isVisible() && w->level() == WindowLevel::floating) {
                logLine("edge badge frame: " + rectText(w->frame()));
            }
        }
    });
    wait(0.7 * n + 5, [] {
        // Uses nothing of the shell, so these two last steps run even if it has gone.
        CharacterPanel::show();
        BoxPanel::show(BoxTab::letters);
        AvatarPanel::show(true, nullptr);
    });
    wait(0.7 * n + 6, [] {
        if (Debug::snapshotDir().isEmpty()) return;
        const std::pair<QString, QWidget*> panels[] = {{"character", CharacterPanel::current()},
                                                       {"avatar", AvatarPanel::current()},
                                                       {"box", BoxPanel::window()}};
        for (const auto& [name, window] : panels) {
            // A panel that did not open or was closed within the second is passed over without a
            // log line.
            if (!window || !window->isVisible()) continue;
            const QString path = Debug::snapshotDir() + "/" + name + ".png";
            if (const auto reason = Debug::writePicture(window, path)) {
                logLine("snapshot failed " + path + ": " + *reason);
            }
        }
    });
}

// The view holds these functions and may call them late, so those that use the shell go through
// the weak pointer and do nothing once it is gone.
HomeActions Shell::makeHomeActions() {
    QPointer<Shell> weak(this);
    HomeActions a;
    a.writeNote = [weak] {
        if (weak) NotePaperPanel::show();
    };
    a.openLetter = [weak](const Reminder& letter) {
        if (weak) KeepsakeReplay::show(letter);
    };
    a.openBox = [weak](BoxTab tab) {
        if (weak) BoxPanel::show(tab);
    };
    a.openSealed = [weak] {
        if (weak) SealedTray::shared().openNext();
    };
    a.toggleQuiet = [weak] {
        if (!weak) return;
        const Screen primary = Geo::primary();
        const auto anchor = StampMoment::menuBarAnchor();
        // With y up, subtracting moves down: the message sits 60 below the heart. Without an
        // anchor it is centred 80 below the top of the primary screen, at y 1000 for a height of
        // 1080.
        const QPointF point = anchor ? *anchor - QPointF(0, 60)
                                     : QPointF(primary.frame.center().x(),
                                               primary.frame.y() + primary.frame.height() - 80);
        QString text;
        // The state is read before it is changed, so the text names what this press did.
        if (Quiet::snoozed()) {
            Quiet::wake();
            text = T("🔔 Sessizlik kapatıldı");
        } else {
            Quiet::snooze(60);
            text = T("🔕 1 saat sessiz; gelenler köşede bekler");
        }
        Toast::show(text, point, primary);
    };
    a.reminder = [weak] {
        if (weak) ComposerPanel::show(false);
    };
    a.handwriting = [weak] {
        if (weak) ComposerPanel::show(true);
    };
    a.sendClipboard = [weak] {
        if (!weak) return;
        weak->hideAndReturn();
        ClipShare::sendCurrentClipboard();
    };
    a.onMyWayWithNote = [weak] {
        if (weak) OnMyWayPanel::show();
    };
    a.morning = [weak] {
        if (weak) MorningCard::shared().show();
    };
    a.calendarCard = [] { CalendarWatcher::shared().showNextOrDemo(); };
    a.showPins = [weak] {
        if (weak) PinBoard::shared().showAll();
    };
    a.knock = [weak] {
        if (!weak) return;
        QuickNotePanel::show(T("✊ Cama vur"), T("Not ekle (ör. Kapıyı aç, geldim 😄)"), T("Vur"),
                             [](const QString& text) {
                                 // The pointer is read when the note is submitted, not when the
                                 // panel opens. The returned flag tells the panel whether the
                                 // knock was sent.
                                 return MomentKinds::send(EventKind::knock,
                                                          {.from = Screens::cursor(), .text = text})
                                     .sent;
                             });
    };
    a.surprise = [weak] {
        if (weak) SurprisePanel::show();
    };
    a.voice = [weak] {
        if (weak) VoicePanel::show();
    };
    a.pair = [weak] {
        // The empty text means no invitation to fill in. Until an opener is installed the button
        // does nothing.
        if (weak && Links::pairingWindow()) Links::pairingWindow()(QString());
    };
    a.leave = [weak] {
        if (weak) CoupleCloud::shared().leave();
    };
    a.character = [weak] {
        if (weak) AvatarPanel::show(false, nullptr);
    };
    a.partnerPanel = [weak] {
        if (!weak) return;
        // The partner panel works beside the programs in front: no refocus.
        if (weak->homePanel_ && weak->homePanel_->isVisible()) weak->homePanel_->hide();
        PartnerPanel::show(weak->arrivals_.partnerActions());
    };
    a.play = [weak] {
        if (!weak) return;
        weak->hideAndReturn();
        MomentKinds::freePlay(weak->director_, 0.3);
    };
    // A send from the panel takes its centre before the panel goes away, so
    // the flight starts where the user pressed; the panel goes only if it does.
    a.close = [weak] {
        if (weak) weak->hideAndReturn();
    };
    a.origin = [weak] { return weak ? weak->popoverCenter() : Screens::cursor(); };
    return a;
}

// Meant for a panel that is not open, since the toggle at the end would hide an open one;
// showHomeOn makes that check.
void Shell::openHomeOn(HomePage page) {
    // deleteLater keeps the old model until the event loop runs again, by when a fresh opening has
    // given the panel a view of the new one.
    if (homeModel_) homeModel_->deleteLater();
    homeModel_ = new HomeModel(this);
    homeModel_->setPage(page);
    togglePopover();
}

void Shell::showHomeOn(HomePage page) {
    if (homeModel_ && homePanel_ && homePanel_->isOpen()) {
        homeModel_->setPage(page);
        return;
    }
    openHomeOn(page);
}

std::optional<HomePage> Shell::openHomePage() const {
    if (!homePanel_ || !homePanel_->isOpen() || !homeModel_) return std::nullopt;
    return homeModel_->page();
}
