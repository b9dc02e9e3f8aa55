#include "keepsakes/BoxModel.h"

#include "keepsakes/SharedList.h"
#include "keepsakes/StampBook.h"
#include "moments/SharedDrawer.h"
#include "notes/NoteCardView.h"
#include "notes/ReminderStore.h"
#include "platform/NotificationHub.h"

BoxModel::BoxModel(QObject* parent) : QObject(parent) {
    reload();
    connect(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged, this,
            &BoxModel::reload);
}

void BoxModel::reload() {
    list_ = SharedList::shared().items();
    drawer_ = SharedDrawer::shared().items();
    letters_ = ReminderStore::shared().letters();
    earned_ = StampBook::shared().earned();
    emit changed();
}

QImage BoxModel::cardImage(const Reminder& letter) {
    if (auto found = cardImages_.constFind(letter.id); found != cardImages_.constEnd()) {
        return *found;
    }
    ++renders_;
    const QImage image = NoteCardView::image(letter);
    if (!image.isNull()) cardImages_.insert(letter.id, image);
    return image;
}
