/*
 * Turns a typed amount into a number by rewriting its separators and parsing the result strictly.
 */
#include "keepsakes/GoalAmount.h"

#include <QByteArray>

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include <locale.h>

namespace GoalAmount {

double parse(const QString& text) {
    QString cleaned = text;
    // The dots must go before the comma becomes one: "₺1.250,50" turns into "1250.50".
    cleaned.remove(QStringLiteral("₺")).remove(QChar(' ')).remove(QChar('.'));
    cleaned.replace(QChar(','), QChar('.'));
    const QByteArray bytes = cleaned.toUtf8();
    // strtod would skip leading white space; the rule does not.
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes[0]))) return 0;
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, c);
    // Left-over characters void the whole text: "12x" gives 0.
    if (end != bytes.constData() + bytes.size()) return 0;
    return std::isfinite(value) ? value : 0;
}

}  // namespace GoalAmount
