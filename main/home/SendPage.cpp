/*
 * Lays out sections of tiles and gives each tile one callback. A tile's entry names either an
 * event kind, sent through MomentKinds, or a member of HomeActions, whose callback is taken from
 * actions_. The `section` lambda turns both into the same Action and connects it to the tile's
 * click. The clipboard tile is made separately, because its text depends on the model.
 */
#include "home/SendPage.h"

#include "home/HomeModel.h"
#include "home/PageTitle.h"
#include "home/SendSection.h"
#include "home/TileButton.h"
#include "moments/MomentKinds.h"
#include "platform/Lang.h"

#include <QVBoxLayout>

#include <variant>

namespace {

struct Tile {
    const char* title;
    const char* subtitle;
    const char* icon;
    // The window it opens, or the moment it sends.
    std::variant<HomeActions::Action HomeActions::*, EventKind> does;
};

}  // namespace

SendPage::SendPage(HomeModel& model, HomeActions actions, QWidget* parent)
    : PageView(model, std::move(actions), true, parent) {
    setObjectName("sendPage");
}

QString SendPage::signature() const {
    // The clipboard tile's subtitle is the one text here that varies, so apart from a change of
    // appearance no other model change rebuilds the page.
    return model_.hasClipboard() ? "clip" : "empty";
}

void SendPage::build(QVBoxLayout* column) {
    const bool d = dark();
    column->addWidget(new PageTitle(T("Gönder"), T("Ona ne göndermek istersin?"), d));

    auto section = [&](const char* title, std::initializer_list<Tile> tiles) {
        auto* s = new SendSection(T(title), d);
        for (const Tile& t : tiles) {
            auto* tile = new TileButton(t.icon, T(t.title), T(t.subtitle));
            HomeActions::Action action;
            if (const auto* kind = std::get_if<EventKind>(&t.does)) {
                // Holds copies, because `t` and the tile list are gone before a click can come.
                // origin() is asked at each click, and without an `origin` callback a null point
                // is passed.
                action = [origin = actions_.origin, close = actions_.close, kind = *kind] {
                    MomentKinds::send(kind,
                                      {.from = origin ? origin() : QPointF(), .close = close});
                };
            } else {
                // Follows the member pointer into this page's actions_ and copies the callback, so
                // &HomeActions::knock yields actions_.knock.
                action = actions_.*std::get<HomeActions::Action HomeActions::*>(t.does);
            }
            QObject::connect(tile, &QAbstractButton::clicked, tile, [action] {
                // With an empty callback the click does nothing; calling it would throw.
                if (action) action();
            });
            s->add(tile);
        }
        return s;
    };

    column->addWidget(section(
        "Hızlı",
        {{"Kalp gönder", "Karakterin öpücük atar, kalbi yakalar", "heart.fill", EventKind::heart},
         {"Not yaz", "Yaz ya da çiz, ikisi aynı kâğıtta", "square.and.pencil",
          &HomeActions::writeNote},
         {"Yoldayım", "Süre seç, istersen not ekle", "mappin.and.ellipse",
          &HomeActions::onMyWayWithNote},
         {"Özledim", "Karakterin köşeden çıkıp oturur, kalpler yükselir", "face.smiling",
          EventKind::missYou},
         {"İyi geceler", "Karakterin onun ekranında uyur", "moon.stars", EventKind::goodnight},
         {"Küçük sürpriz", "Kutudan yazı, çizim ya da fotoğraf çıkar", "gift",
          &HomeActions::surprise},
         {"Sesli not", "30 saniyelik sesin; dinleyince silinir", "mic.fill",
          &HomeActions::voice}}));
    column->addWidget(section(
        "Karakterin onun ekranına gitsin",
        {{"Cama vur", "Tık tık vurur; notun varsa tıklayınca açılır", "hand.raised",
          &HomeActions::knock},
         {"Alttan bak", "Ekranın altından bakıp el sallar", "eyes", EventKind::peek},
         {"Pencerede otur", "Açık penceresinin kenarına oturur", "macwindow", EventKind::window},
         {"Notch'tan sark", "Menü çubuğundan sarkıp sallanır", "arrow.down.to.line",
          EventKind::notch}}));

    auto* share = section("Paylaş", {{"El yazısıyla not", "Kalemle yazar gibi", "pencil.tip",
                                      &HomeActions::handwriting}});
    // Also carries a shortcut text, which the Tile entries have no field for. The tile stays
    // clickable when the clipboard is empty.
    auto* clip = new TileButton(
        "doc.on.clipboard", T("Panondakini gönder"),
        model_.hasClipboard() ? T("Kopyaladığın şey ona gider") : T("Panoda şu an bir şey yok"),
        QString("Control + Alt + C"));
    clip->setObjectName("clipboardTile");
    HomeActions::Action send = actions_.sendClipboard;
    QObject::connect(clip, &QAbstractButton::clicked, clip, [send] {
        if (send) send();
    });
    share->add(clip);
    column->addWidget(share);
    // Takes the spare height, so the sections stay together at the top.
    column->addStretch(1);
}
