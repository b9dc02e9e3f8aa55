#include "platform/Services.h"

#include <utility>

namespace {

struct Entry {
    std::type_index type;
    void* instance;
    void (*destroy)(void*);
};

std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}

}  // namespace

void* Services::find(std::type_index type) {
    for (const Entry& e : entries())
        if (e.type == type) return e.instance;
    return nullptr;
}

void Services::add(std::type_index type, void* instance, void (*destroy)(void*)) {
    entries().push_back(Entry{type, instance, destroy});
}

void Services::reset() {
    // A service destroyed may still ask for another (its own store, the
    // hub): take them off the list one by one, newest first.
    while (!entries().empty()) {
        const Entry e = entries().back();
        entries().pop_back();
        e.destroy(e.instance);
    }
}

int Services::count() {
    return int(entries().size());
}
