/*
 * Keeps at most one visible character window and builds it on demand. The window and its view sit
 * in one shared service as guarded pointers, which turn null when Qt deletes the objects. Opening
 * ties together a flow parented to the window, a view driven by that flow, and a handler that
 * gives the window the view's size after each resize.
 */
#include "characters/CharacterPanel.h"

#include "characters/CharacterFlow.h"
#include "characters/CharacterKit.h"
#include "characters/CharacterView.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "stage/Fit.h"
#include "stage/PanelKit.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace {

struct Open {
    QPointer<PanelKit::Window> window;
    QPointer<CharacterView> view;
};

QPointer<PanelKit::Window>& open() {
    return Services::get<Open>().window;
}

QPointer<CharacterView>& content() {
    return Services::get<Open>().view;
}

}  // namespace

void CharacterPanel::show() {
    // A closed window is only deleted later: it no longer counts.
    if (open() && open()->isVisible()) {
        open()->bringForward();
        return;
    }
    auto* window = new PanelKit::Window(T("Karakterim"));
    // The run outlives a closed window; the flow lives as long as the window.
    const bool startOver = QCoreApplication::arguments().contains("--character-form");
    auto* flow = new CharacterFlow(startOver, window);
    QPointer<PanelKit::Window> weak(window);
    // The callback holds a guarded pointer, so calling it after the window is gone does nothing.
    auto* view = new CharacterView(*flow, window->dark(), [weak] {
        if (weak) weak->close();
    });
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    const auto fit = [window, view] {
        window->setFixedSize(view->width(), view->height());
        // A hidden window is only resized. Its first position comes from centre() below.
        if (window->isVisible()) Fit::keepInside(window);
    };
    QObject::connect(view, &CharacterView::resized, window, fit);
    fit();
    open() = window;
    content() = view;
    window->centre();
    window->bringForward();
}

void CharacterPanel::close() {
    if (open()) open()->close();
}

QWidget* CharacterPanel::current() {
    return open();
}

CharacterView* CharacterPanel::view() {
    return content();
}

Services::Maker CharacterPanel::openState() {
    return Services::maker<Open>([] { return new Open; });
}
