#include "app/AppDelegate.h"

#include "notes/ReminderStore.h"

void AppDelegate::setupNotes(bool test) {
    if (test) ReminderStore::shared().useTestStore();
    ReminderStore::shared().start();
    startCloud();
    if (args_.has("--note-test")) addTestNotes();
}

void AppDelegate::startCloud() {}
