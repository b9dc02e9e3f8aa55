/*
 * Keeps at most one box window and sends later requests to it instead of building a second. show()
 * starts the shared model before building the view on it. The window is the parent of the
 * selection and the view, so those two go with it, while the model stays for the next opening.
 */
#include "keepsakes/BoxPanel.h"

#include "keepsakes/BoxModel.h"
#include "keepsakes/BoxSelection.h"
#include "keepsakes/BoxView.h"
#include "keepsakes/KeepsakeLook.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "stage/PanelKit.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

struct Open {
    // Empties itself when the window is destroyed. The two plain pointers below do not, so they
    // may be used only while this one is set; view() and selection() test it first.
    QPointer<PanelKit::Window> window;
    BoxView* view = nullptr;
    BoxSelection* selection = nullptr;
};

Open& current() {
    return Services::get<Open>();
}

}  // namespace

Services::Maker BoxPanel::openState() {
    return Services::maker<Open>([] { return new Open; });
}

void BoxPanel::show(BoxTab tab) {
    Open& open = current();
    if (open.window) {
        open.selection->setTab(tab);
        open.window->bringForward();
        return;
    }
    auto* window = new PanelKit::Window(T("Bizim kutu"));
    // The model outlives the window, as the stores do; the selection does not.
    BoxModel* model = &BoxModel::shared();
    model->start();
    auto* selection = new BoxSelection(tab, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new BoxView(*model, *selection, window);
    layout->addWidget(view);
    window->setFixedSize(BoxView::kWidth, BoxView::kHeight);
    // Forgets the pointers on closing, so the next show() builds a new box.
    window->onClose = [] { current() = {}; };
    open = {window, view, selection};
    window->centre();
    window->bringForward();
}

void BoxPanel::close() {
    if (current().window) current().window->close();
    current() = {};
}

QWidget* BoxPanel::window() {
    return current().window.data();
}

BoxView* BoxPanel::view() {
    return current().window ? current().view : nullptr;
}

BoxSelection* BoxPanel::selection() {
    return current().window ? current().selection : nullptr;
}
