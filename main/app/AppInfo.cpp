/*
 * Turns the version text and build number compiled in as macros into values, with fallbacks.
 */
#include "app/AppInfo.h"

#include <QRegularExpression>

namespace AppInfo {

QString version() {
#ifdef ZINVO_VERSION
    const QString text = QStringLiteral(ZINVO_VERSION);
    if (!text.isEmpty()) return text;
#endif
    return QStringLiteral("?");
}

int build() {
#ifdef ZINVO_BUILD
    return parseBuild(QStringLiteral(ZINVO_BUILD));
#else
    return 0;
#endif
}

int parseBuild(const QString& text) {
    static const QRegularExpression integer("^[+-]?[0-9]+$");
    if (!integer.match(text).hasMatch()) return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    // "+7" gives 7 and "12a" 0; "99999999999" passes the pattern but overflows int, so it gives 0
    // too.
    return ok ? value : 0;
}

}  // namespace AppInfo
