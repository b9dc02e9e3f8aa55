/*
 * Gives the partner tests a recorder and a clean start. The recorder hands out actions that append
 * one line of text per call, so a test can compare both order and arguments.
 */
#pragma once

#include "home/PartnerActions.h"
#include "notes/Outbox.h"
#include "notes/ReminderStore.h"
#include "notes/SharedList.h"

#include <QStringList>

// Partner actions that write down what they were asked to play, and stores
// emptied of what earlier tests left on disk.
struct PartnerLog {
    QStringList calls;
    // The actions hold a pointer to this log, so it must outlive whatever uses them and must not
    // be moved meanwhile.
    PartnerActions actions() {
        return PartnerActions{
            .heart = [this] { calls << "heart"; },
            .missYou = [this] { calls << "missYou"; },
            .goodnight = [this] { calls << "goodnight"; },
            .knock = [this](const QString& note) { calls << "knock " + note; },
            .visit = [this](EventKind kind) { calls << "visit " + EventKinds::wire(kind); },
            .surprise = [this](const Surprise& s) { calls << "surprise " + s.text.value_or(""); },
            .journey =
                [this](double minutes, const QString& note) {
                    // Whole minutes are written without decimals, as in "journey 30 ", and the
                    // space stays when the note is empty.
                    calls << QString("journey %1 %2").arg(minutes).arg(note);
                },
            .clip = [this](const QString& text) { calls << "clip " + text; },
        };
    }
};

inline void emptyStores() {
    Outbox::shared().clear();
    // Items are removed one at a time by id, and the list is read again each round because every
    // removal changes it.
    ReminderStore& reminders = ReminderStore::shared();
    while (!reminders.items().isEmpty()) reminders.remove(reminders.items().first().id);
    SharedList& list = SharedList::shared();
    while (!list.items().isEmpty()) list.remove(list.items().first().id);
}
