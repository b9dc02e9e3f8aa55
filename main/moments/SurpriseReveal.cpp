#include "moments/SurpriseReveal.h"

#include "cloud/CoupleCloud.h"
#include "moments/GiftTray.h"
#include "moments/PhotoCard.h"
#include "moments/SharedDrawer.h"
#include "notes/CardOpening.h"
#include "notes/ReminderStore.h"
#include "platform/RunLoop.h"

namespace SurpriseReveal {

void show(const Surprise& gift, QPointF from) {
    if (!gift.photo) {
        const Reminder note = gift.reminder();
        ReminderStore::shared().add(note);
        CardOpening::present(note, from, true);
        return;
    }
    SharedDrawer::shared().add(
        SharedItem{.sent = false, .text = gift.text, .image = gift.photo, .date = RunLoop::now()});
    PhotoCard::show(*gift.photo, gift.text, from);
}

std::function<Task<std::optional<QByteArray>>(QString)>& fetchPhoto() {
    static std::function<Task<std::optional<QByteArray>>(QString)> fetch = [](QString path) {
        return CoupleCloud::shared().takePhoto(std::move(path));
    };
    return fetch;
}

Task<void> open(Surprise gift, QPointF from) {
    if (!gift.photo && gift.photoPath) {
        gift.photo = co_await fetchPhoto()(*gift.photoPath);
        if (!gift.photo) {
            GiftTray::shared().add(gift, true);
            co_return;
        }
        gift.photoPath.reset();
    }
    show(gift, from);
}

}  // namespace SurpriseReveal
