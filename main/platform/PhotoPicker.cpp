#include "platform/PhotoPicker.h"

#include "platform/Lang.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace {

// Qt writes a file's size and date in the desktop's locale: these are
// written in the program's language instead. Sorting stays the model's own.
class InProgramLocale : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files) return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == 1 && !files->isDir(source))
            return Lang::locale().formattedDataSize(files->size(source));
        if (index.column() == 3)
            return Lang::locale().toString(files->lastModified(source), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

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
    dialog->setProxyModel(new InProgramLocale(dialog.get()));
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
