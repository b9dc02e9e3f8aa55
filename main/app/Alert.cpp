/*
 * Shows a blocking message box and turns the clicked button into its index in the caller's list.
 * An answerer kept among the program's services is asked first, and if one is set no box is made.
 * Since it is a service, it goes when the services are reset.
 */
#include "app/Alert.h"

#include "platform/Lang.h"
#include "stage/AppIcons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace Alert {

namespace {

struct Answerer {
    std::function<int(const Dialog&)> answer;
};

}  // namespace

Services::Maker state() {
    return Services::maker<Answerer>([] { return new Answerer; });
}

// A reference, so assigning to it installs an answerer; an empty function means real dialogs.
std::function<int(const Dialog&)>& answerer() {
    return Services::get<Answerer>().answer;
}

int run(const Dialog& dialog) {
    const QStringList buttons = dialog.buttons.isEmpty() ? QStringList{T("Tamam")} : dialog.buttons;
    if (answerer()) return answerer()(dialog);

    QMessageBox box;
    box.setWindowTitle("Zinvo");
    box.setText(dialog.message);
    box.setInformativeText(dialog.informative);
    // After the texts: the informative label exists only once it has a text.
    box.setTextFormat(Qt::PlainText);
    // The message stands out above the informative text, as dialogs do here.
    box.setStyleSheet("QLabel#qt_msgbox_label { font-weight: bold; }");
    const int side = 64;
    const QImage icon =
        dialog.style == Style::critical
            ? AppIcons::symbol("exclamationmark.triangle.fill", side, QColor(230, 140, 40))
            : AppIcons::image("app_logo", side);
    const QPixmap logo = QPixmap::fromImage(icon);
    if (!logo.isNull()) box.setIconPixmap(logo);

    QList<QAbstractButton*> made;
    // The first test wins, so a lone button accepts. Three buttons become accept, action and
    // reject.
    for (int i = 0; i < buttons.size(); ++i) {
        const auto role = i == 0                    ? QMessageBox::AcceptRole
                          : i == buttons.size() - 1 ? QMessageBox::RejectRole
                                                    : QMessageBox::ActionRole;
        made << box.addButton(buttons[i], role);
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(made.first()));
    // With one button this is also the default, so Enter and Escape both choose it.
    box.setEscapeButton(made.last());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    // A clicked button not in the list gives -1, which becomes the last index: 2 of three buttons.
    const int chosen = int(made.indexOf(box.clickedButton()));
    return chosen < 0 ? int(buttons.size()) - 1 : chosen;
}

}  // namespace Alert
