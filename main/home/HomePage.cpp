/*
 * Gives each page its raw text, its translated title and its icon name. One table serves the page
 * list and the conversion to and from raw text, while title and icon come from switches of their
 * own, so a new page needs an entry in all three places.
 */
#include "home/HomePage.h"

#include "platform/Lang.h"
#include "platform/RawEnum.h"

namespace {

// Built on first use and kept for the whole run, so all() can return a reference. These texts are
// not passed through T(), so they stay the same in every language.
const RawEnum<HomePage>& pages() {
    static const RawEnum<HomePage> table{{HomePage::home, "Ana Sayfa"},
                                         {HomePage::send, "Gönder"},
                                         {HomePage::inbox, "Gelenler"},
                                         {HomePage::together, "Birlikte"},
                                         {HomePage::settings, "Ayarlar"}};
    return table;
}

}  // namespace

namespace HomePages {

const QList<HomePage>& all() {
    return pages().all();
}
QString rawValue(HomePage page) {
    return pages().raw(page);
}
std::optional<HomePage> fromRaw(const QString& raw) {
    return pages().parse(raw);
}

QString title(HomePage page) {
    switch (page) {
        case HomePage::home:
            return T("Ana Sayfa");
        case HomePage::send:
            return T("Gönder");
        case HomePage::inbox:
            return T("Gelenler");
        case HomePage::together:
            return T("Birlikte");
        case HomePage::settings:
            return T("Ayarlar");
    }
    return {};
}

QString icon(HomePage page) {
    switch (page) {
        case HomePage::home:
            return "house";
        case HomePage::send:
            return "paperplane";
        case HomePage::inbox:
            return "envelope";
        case HomePage::together:
            return "person.2";
        case HomePage::settings:
            return "gearshape";
    }
    // Reached only by a value outside the enum.
    return {};
}

}  // namespace HomePages
