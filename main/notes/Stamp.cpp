/*
 * Defines the fixed catalogue of stamps and looks one up by its id. The list is built anew on each
 * call, so the T() texts are fetched each time rather than kept, and find walks it from the top.
 */
#include "notes/Stamp.h"

#include "platform/Lang.h"

QList<Stamp> Stamp::all() {
    return {
        {"first_letter", T("İlk mektup"), "💌", QColor::fromRgbF(0.93, 0.36, 0.5),
         T("Ondan ilk mektubu aldın")},
        {"first_reply", T("İlk cevap"), "✍️", QColor::fromRgbF(0.3, 0.5, 0.9),
         T("İlk cevabını yazdın")},
        {"handwriting", T("El yazısı"), "🖋️", QColor::fromRgbF(0.55, 0.4, 0.85),
         T("İlk el yazısı not")},
        {"hearts_10", T("10 kalp"), "💗", QColor::fromRgbF(0.95, 0.3, 0.4),
         T("10 kalp yakala ya da gönder")},
        {"hearts_100", T("100. kalp"), "💯", QColor::fromRgbF(0.75, 0.12, 0.25),
         T("100 kalp yakala ya da gönder")},
        {"night_owl", T("Gece kuşu"), "🌙", QColor::fromRgbF(0.2, 0.24, 0.5),
         T("Gece yarısından sonra gelen bir mektup")},
        {"sharer", T("Paylaşımcı"), "✈️", QColor::fromRgbF(0.1, 0.6, 0.62),
         T("Panondan 10 şey paylaş")},
        {"list_master", T("Liste ustası"), "🛒", QColor::fromRgbF(0.25, 0.65, 0.4),
         T("Ortak listeden 10 şey bitir")},
        {"on_my_way", T("Yoldayım"), "🏠", QColor::fromRgbF(0.95, 0.55, 0.2),
         T("İlk kez \"Çıktım\" de")},
        {"anniversary", T("Yıldönümü"), "🎂", QColor::fromRgbF(0.85, 0.65, 0.15),
         T("Yakında: yıldönümü tarihinizi ekleyince")},
    };
}

// Gives a copy, as the list it searches ends with the call. The id has to match exactly, so
// "hearts_10" does not find "hearts_100"; an unknown id gives nullopt.
std::optional<Stamp> Stamp::find(const QString& id) {
    for (const Stamp& stamp : all()) {
        if (stamp.id == id) return stamp;
    }
    return std::nullopt;
}
