#include "platform/PhotoPicker.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace PhotoPicker {

std::unique_ptr<QFileDialog> make(QWidget* parent, const QString& title, const QString& filter) {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    auto dialog = std::make_unique<QFileDialog>(
        parent, title, QDir(pictures).exists() ? pictures : QDir::homePath(), filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setMimeTypeFilters({});
    dialog->setNameFilter(filter);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->resize(760, 480);
    // Qt gives the kind and date columns a fixed width that cuts
    // "Verzeichnis" and a German date short: those take their words' width
    // and the name takes what is left.
    if (auto* details = dialog->findChild<QTreeView*>()) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // The places list opens as narrow as Qt makes it, which cuts
    // "Ordinateur", "コンピュータ" and the home folder's name: it takes its
    // widest entry's width, up to a third of the dialog.
    if (auto* places = dialog->findChild<QListView*>("sidebar")) {
        const int widest = places->sizeHintForColumn(0) + 2 * places->frameWidth() +
                           places->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        places->setMinimumWidth(std::min(widest, dialog->width() / 3));
    }
    return dialog;
}

std::optional<QString> pick(QWidget* parent, const QString& title, const QString& filter) {
    const std::unique_ptr<QFileDialog> dialog = make(parent, title, filter);
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}

}  // namespace PhotoPicker
