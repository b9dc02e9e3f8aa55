#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

// The owner of the program's long-lived services (stores, trays, the sync,
// the badge...): one instance of each type, made on first use and destroyed
// together, the last made first. The program keeps one set for its whole
// run; tests start a fresh set for every test, so no test sees another's.
// The `shared()` accessors of the services answer from here.
class Services {
  public:
    // The current set's instance of T, made by `make` when the set has none.
    template <class T>
    static T& get(const std::function<T*()>& make) {
        const std::type_index type(typeid(T));
        if (void* found = find(type)) return *static_cast<T*>(found);
        T* made = make();
        add(type, made, [](void* p) { delete static_cast<T*>(p); });
        return *made;
    }

    // Destroys every instance of the current set; the next use makes new ones.
    static void reset();
    static int count();

  private:
    static void* find(std::type_index type);
    static void add(std::type_index type, void* instance, void (*destroy)(void*));
};
