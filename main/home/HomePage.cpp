#include "home/HomePage.h"

#include "stage/Lang.h"

namespace HomePages {

const QList<HomePage>& all() {
    static const QList<HomePage> pages{HomePage::home, HomePage::send, HomePage::inbox,
                                       HomePage::together, HomePage::settings};
    return pages;
}

QString rawValue(HomePage page) {
    switch (page) {
        case HomePage::home: return "Ana Sayfa";
        case HomePage::send: return "Gönder";
        case HomePage::inbox: return "Gelenler";
        case HomePage::together: return "Birlikte";
        case HomePage::settings: return "Ayarlar";
    }
    return {};
}

std::optional<HomePage> fromRaw(const QString& raw) {
    for (HomePage p : all()) {
        if (rawValue(p) == raw) return p;
    }
    return std::nullopt;
}

QString title(HomePage page) {
    switch (page) {
        case HomePage::home: return T("Ana Sayfa");
        case HomePage::send: return T("Gönder");
        case HomePage::inbox: return T("Gelenler");
        case HomePage::together: return T("Birlikte");
        case HomePage::settings: return T("Ayarlar");
    }
    return {};
}

}  // namespace HomePages
