#include "moments/SurpriseReveal.h"

#include "cloud/CoupleCloud.h"
#include "moments/GiftTray.h"
#include "moments/PhotoCard.h"
#include "notes/CardOpening.h"
#include "notes/ReminderStore.h"
#include "notes/SharedDrawer.h"
#include "platform/OutsideImage.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"

namespace SurpriseReveal {

namespace {

// The photo is the partner's: decoded away from the main thread, within a
// time limit, and shown once it is ready.
Task<void> showPhoto(QByteArray photo, std::optional<QString> caption, QPointF from) {
    const std::optional<QImage> image = co_await OutsideImage::decodeAway(std::move(photo));
    if (image) PhotoCard::show(*image, caption, from);
}

void presentNote(const Surprise& gift, QPointF from) {
    const Reminder note = gift.reminder();
    ReminderStore::shared().add(note);
    CardOpening::present(note, from, true);
}

}  // namespace

void show(const Surprise& gift, QPointF from) {
    if (!gift.photo) {
        presentNote(gift, from);
        return;
    }
    if (SharedDrawer::shared().add(SharedItem{
            .sent = false, .text = gift.text, .image = gift.photo, .date = RunLoop::now()})) {
        showPhoto(*gift.photo, gift.text, from);
        return;
    }
    // A photo the drawer refuses is no picture to show either: the words and
    // drawing, if any, are a note.
    Surprise words = gift;
    words.photo.reset();
    if (!words.isEmpty()) presentNote(words, from);
}

namespace {

struct Fetch {
    std::function<Task<std::optional<QByteArray>>(QString)> photo = [](QString path) {
        return CoupleCloud::shared().takePhoto(std::move(path));
    };
};

}  // namespace

Services::Maker state() {
    return Services::maker<Fetch>([] { return new Fetch; });
}

std::function<Task<std::optional<QByteArray>>(QString)>& fetchPhoto() {
    return Services::get<Fetch>().photo;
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
