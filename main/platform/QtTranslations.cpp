#include "platform/QtTranslations.h"

#include "platform/Lang.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

// Texts the file dialog shows that Qt's catalogues leave out for most of our
// languages (the kind of a folder in its list); asked only after Qt's own.
class MissingQtTexts : public QTranslator {
  public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        if (qstrcmp(source, "Folder") == 0) return T("Klasör");
        if (qstrcmp(source, "Drive") == 0) return T("Sürücü");
        if (qstrcmp(source, "Shortcut") == 0) return T("Kısayol");
        if (qstrcmp(source, "Unknown") == 0) return T("Bilinmiyor");
        return {};
    }
};

}  // namespace

namespace QtTranslations {

QString install() {
    static QPointer<QTranslator> installed;
    static QPointer<QTranslator> missing;
    auto* app = QCoreApplication::instance();
    if (!app) return {};
    // Qt reads the default locale for what it words itself beside its
    // catalogues: the kinds of files in a file dialog, its dates and numbers.
    QLocale::setDefault(Lang::locale());
    if (!missing) {
        // Installed first, so searched last.
        missing = new MissingQtTexts(app);
        QCoreApplication::installTranslator(missing);
    }
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QString c = Lang::code();
    const QString name = "qtbase_" + (c == "zh-Hant" ? QString("zh_TW") : c);
    auto* translator = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(name, folder)) {
        delete translator;
        return {};
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return translator->filePath();
}

}  // namespace QtTranslations
