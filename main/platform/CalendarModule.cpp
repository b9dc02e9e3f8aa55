/*
 * Finds the calendar functions, in a linked module or in the module folder.
 */
#include "platform/CalendarModule.h"

#include "platform/ModuleLoader.h"

namespace {
const CalendarModule*& linked() {
    static const CalendarModule* module = nullptr;
    return module;
}
}  // namespace

const CalendarModule* CalendarModule::get() {
    // A module given to use() wins; after use(nullptr) the lookup goes to the folder again.
    if (linked()) return linked();
    return load(ModuleLoader::folder());
}

const CalendarModule* CalendarModule::load(const QString& folder) {
    return static_cast<const CalendarModule*>(
        ModuleLoader::entry(folder, "zinvo_calendar", "zinvo_calendar_module"));
}

void CalendarModule::use(const CalendarModule* module) {
    linked() = module;
}
