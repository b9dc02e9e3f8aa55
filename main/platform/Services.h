#pragma once

#include <functional>
#include <typeindex>
#include <typeinfo>
#include <vector>

// The owner of the program's long-lived services (stores, trays, the sync,
// the badge...): one instance of each type, destroyed together, the last
// made first. Nothing here decides what a service is made of: the app's
// composition lists a maker for each, in order. The program makes them all
// at launch; tests offer the same makers and each service is made on its
// first use, in a fresh set for every test. The `shared()` accessors only
// answer from the set.
class Services {
  public:
    // How one service is made and destroyed.
    struct Maker {
        std::type_index type;
        std::function<void*()> make;
        void (*destroy)(void*);
    };

    template <class T>
    static Maker maker(std::function<T*()> make) {
        return Maker{typeid(T), [make = std::move(make)]() -> void* { return make(); },
                     [](void* p) { delete static_cast<T*>(p); }};
    }

    // The current set's instance of T. Made from an offered maker when the
    // set has none yet; without one the program ends, naming the type.
    template <class T>
    static T& get() {
        return *static_cast<T*>(instance(typeid(T)));
    }

    // Makes the service now; the program ends when the set already has one.
    static void make(const Maker& maker);
    // Lets get() make these services on their first use (tests).
    static void offer(const std::vector<Maker>& makers);
    // Destroys every instance of the current set, the last made first; the
    // offered makers stay.
    static void reset();
    static int count();
    // The types of the current set, in the order they were made.
    static std::vector<std::type_index> types();

  private:
    static void* instance(std::type_index type);
};
