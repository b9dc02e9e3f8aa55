/*
 * Picks the sound module: one set through use() wins, otherwise the loader is asked for the entry
 * point.
 */
#include "platform/SoundModule.h"

#include "platform/ModuleLoader.h"

namespace {
const SoundModule*& linked() {
    static const SoundModule* module = nullptr;
    return module;
}
}  // namespace

const SoundModule* SoundModule::get() {
    if (linked()) return linked();
    return load(ModuleLoader::folder());
}

const SoundModule* SoundModule::load(const QString& folder) {
    return static_cast<const SoundModule*>(
        ModuleLoader::entry(folder, "zinvo_sound", "zinvo_sound_module"));
}

// Null makes get() turn to the loader again.
void SoundModule::use(const SoundModule* module) {
    linked() = module;
}
