/*
 * Supplies the questions, quiz items and drawing topics as constant lists. Each list is built on
 * the first call and then lives until the program ends, so callers may keep the reference. The
 * Turkish text is also what a view hands to T, so rewording an entry changes what is looked up.
 */
#include "games/GameContent.h"

namespace GameContent {

const QStringList& daily() {
    static const QStringList questions{
        "Bugün seni en çok ne güldürdü?",
        "Birlikte gitmek istediğin ilk yer neresi?",
        "Bana ilk ne zaman âşık olduğunu hatırlıyor musun?",
        "Şu an bir süper gücün olsa ne olurdu?",
        "Birlikte en sevdiğin anımız hangisi?",
        "Bu hafta seni ne yordu?",
        "Hayalindeki pazar günü nasıl geçer?",
        "Benim en komik huyum ne?",
        "Çocukken ne olmak isterdin?",
        "Birlikte öğrenmek istediğin bir şey var mı?",
        "Seni en çok ne rahatlatır?",
        "Bir gün boyunca yer değiştirsek ilk ne yapardın?",
        "En sevdiğin yemeği ben yapsam hangisi olsun?",
        "Bu yıl birlikte yapmak istediğin 3 şey?",
        "Seni en son ne duygulandırdı?",
        "Yağmurlu bir akşam için planın ne?",
        "Hangi şarkı seni bana hatırlatıyor?",
        "Bugün kendine iyi bir şey yaptın mı?",
        "Birlikte izlemek istediğin bir film?",
        "Seninle ilgili bilmediğim bir şey söyle.",
    };
    return questions;
}

const QList<QuizItem>& quiz() {
    // The braces fill question first and options second. QStringList accepts any number of
    // entries, so the compiler will not notice an item that lacks one of its four options.
    static const QList<QuizItem> items{
        {"İlk tatilimiz için hangisini seçerdin?",
         {"🏖️ Deniz", "🏔️ Dağ evi", "🏙️ Yeni bir şehir", "🏕️ Kamp"}},
        {"Mükemmel bir cuma akşamı?",
         {"🍿 Evde film", "🍝 Dışarıda yemek", "🎤 Konser", "😴 Erken uyku"}},
        {"Kahvaltıda hangisi olmazsa olmaz?",
         {"🧀 Peynir", "🍳 Yumurta", "🫒 Zeytin", "🍯 Bal kaymak"}},
        {"Birlikte bir evcil hayvan?", {"🐶 Köpek", "🐱 Kedi", "🐰 Tavşan", "🐠 Balık"}},
        {"Tartışınca ilk kim barışır?",
         {"🙋 Ben", "💁 O", "🤝 İkimiz aynı anda", "🍫 Tatlı barıştırır"}},
        {"Hangi mevsim bizim mevsimimiz?",
         {"🌸 İlkbahar", "☀️ Yaz", "🍂 Sonbahar", "❄️ Kış"}},
        {"Bir günlük sürpriz için bütçe sınırsız olsa?",
         {"✈️ Uçak bileti", "💐 Çiçek dolu oda", "🍰 Pasta ve parti", "📸 Fotoğraf çekimi"}},
        {"Evde kim daha dağınık?", {"🙋 Ben", "💁 O", "🙈 İkimiz de", "🧹 Hiçbirimiz"}},
        {"Hangisi daha romantik?",
         {"💌 El yazısı mektup", "🌅 Gün batımı", "🕯️ Mum ışığında yemek",
          "🎁 Küçük sürprizler"}},
        {"Birlikte yeni bir hobi?", {"🎨 Resim", "🍳 Yemek", "🧘 Yoga", "🎸 Müzik"}},
    };
    return items;
}

const QStringList& drawPrompts() {
    // DrawGame saves only an index and takes it modulo the length of this list, so order and
    // length matter to saved games. With a thirteenth topic, index 12 would show the new one and
    // no longer "kedi".
    static const QStringList topics{"kedi",  "kalp",  "ev",    "güneş", "bizi",  "pizza",
                                    "çiçek", "balık", "bulut", "kahve", "araba", "ağaç"};
    return topics;
}

}  // namespace GameContent
