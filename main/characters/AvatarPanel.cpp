/*
 * Keeps at most one visible character window and wires its parts together. show() builds the
 * window, the AvatarChoice that holds the selection and the AvatarView that draws it, then links
 * the view's close and resize requests to the window. The pointers kept among the services are
 * QPointers, so they turn null by themselves once Qt deletes the widgets.
 */
#include "characters/AvatarPanel.h"

#include "characters/AvatarChoice.h"
#include "characters/AvatarView.h"
#include "characters/CharacterKit.h"
#include "characters/CharacterPanel.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "stage/PanelKit.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

struct Open {
    QPointer<PanelKit::Window> window;
    QPointer<AvatarView> view;
};

QPointer<PanelKit::Window>& open() {
    return Services::get<Open>().window;
}

QPointer<AvatarView>& content() {
    return Services::get<Open>().view;
}

}  // namespace

Services::Maker AvatarPanel::openState() {
    return Services::maker<Open>([] { return new Open; });
}

void AvatarPanel::show(bool firstRun, std::function<void()> onClose) {
    // A closed window is only deleted later: it no longer counts.
    if (open() && open()->isVisible()) {
        open()->bringForward();
        return;
    }
    auto* window = new PanelKit::Window(T("Karakterim"));
    // The window is its parent, so the choice is deleted along with it.
    auto* choice = new AvatarChoice(CharacterExchange::shared(), firstRun, window);
    QPointer<PanelKit::Window> weak(window);
    // The view may ask to close after an asynchronous store, when the window could be gone
    // already.
    auto* view = new AvatarView(*choice, window->dark(), [weak] {
        if (weak) weak->close();
    });
    // Opened after this one has gone, so the two never stack.
    view->openCreation = [] { wait(0, [] { CharacterPanel::show(); }); };
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    const auto fit = [window, view] { window->setFixedSize(view->width(), view->height()); };
    QObject::connect(view, &AvatarView::resized, window, fit);
    // The view first emits resized() inside its constructor, before the connection exists, so the
    // first fit is made by hand.
    fit();
    window->onClose = std::move(onClose);
    open() = window;
    content() = view;
    window->centre();
    window->bringForward();
}

void AvatarPanel::close() {
    if (open()) open()->close();
}

QWidget* AvatarPanel::current() {
    return open();
}

AvatarView* AvatarPanel::view() {
    return content();
}
