/*
 * Keeps one instance per type for the process, created when first asked for or through make().
 * offer() adds makers to a list; instance() looks for an existing object, else runs the first
 * maker of that type. The instances lie in the order their making finished, which reset() follows
 * backwards.
 */
#include "platform/Services.h"

#include <QtGlobal>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>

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

std::vector<Services::Maker>& offered() {
    static std::vector<Services::Maker> list;
    return list;
}

void* find(std::type_index type) {
    for (const Entry& e : entries())
        if (e.type == type) return e.instance;
    return nullptr;
}

std::string nameOf(std::type_index type) {
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter; if demangling
    // fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

void* Services::instance(std::type_index type) {
    if (void* found = find(type)) return found;
    for (const Maker& m : offered()) {
        if (m.type != type) continue;
        make(m);
        return find(type);
    }
    qFatal("Services: no %s in the set; the composition makes every service at launch",
           nameOf(type).c_str());
}

void Services::make(const Maker& maker) {
    if (find(maker.type)) qFatal("Services: %s made twice", nameOf(maker.type).c_str());
    void* made = maker.make();
    // A maker that asked for its own type on the way has made it already.
    if (find(maker.type)) qFatal("Services: %s made twice", nameOf(maker.type).c_str());
    // Added only after its maker returns, so services it asked for come earlier: if A's maker asks
    // for B, the list is B, A, and reset() destroys A while B still exists.
    entries().push_back(Entry{maker.type, made, maker.destroy});
}

void Services::offer(const std::vector<Maker>& makers) {
    for (const Maker& m : makers) offered().push_back(m);
}

void Services::reset() {
    // A service destroyed may still ask for another (its own store, the
    // hub): take them off the list one by one, newest first.
    while (!entries().empty()) {
        // Copied and removed before destroy runs, as that call may look up services or add new
        // ones to the list; the loop takes those too.
        const Entry e = entries().back();
        entries().pop_back();
        e.destroy(e.instance);
    }
}

int Services::count() {
    return int(entries().size());
}

std::vector<std::type_index> Services::types() {
    std::vector<std::type_index> list;
    for (const Entry& e : entries()) list.push_back(e.type);
    return list;
}
