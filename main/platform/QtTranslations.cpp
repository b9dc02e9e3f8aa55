#include "platform/QtTranslations.h"

#include "platform/Lang.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace QtTranslations {

QString install() {
    static QPointer<QTranslator> installed;
    auto* app = QCoreApplication::instance();
    if (!app) return {};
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
