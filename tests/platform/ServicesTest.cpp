/*
 * Checks the life of a set of services: made on first use or ahead of time, shared while the set
 * lasts, and destroyed newest first by a reset. The destructors write to one shared list, which is
 * how the order of destruction is seen. The set outlives a single test, so the tests reset it
 * before they count.
 */
#include "platform/Services.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QStringList& destroyed() {
    static QStringList list;
    return list;
}

struct Store {
    ~Store() { destroyed() << "store"; }
    int value = 0;
};

// A service that uses another while it goes.
struct Tray {
    ~Tray() {
        destroyed() << "tray";
        Services::get<Store>().value = 7;
    }
};

struct Badge {};
struct Unlisted {};

// The static flag keeps the offer to one per process, however often a caller asks.
void offerOnce() {
    static bool offered = false;
    if (offered) return;
    offered = true;
    Services::offer({Services::maker<Store>([] { return new Store; }),
                     Services::maker<Tray>([] { return new Tray; })});
}

}  // namespace

TEST(Services, AnOfferedServiceIsMadeOnFirstUseOncePerSetAndTheSetGoesNewestFirst) {
    offerOnce();
    Services::reset();
    // Cleared after the reset, since that reset may itself destroy services and log them.
    destroyed().clear();
    Services::get<Store>().value = 3;
    // Made after the store, so it is the newer one and goes first.
    Services::get<Tray>();
    EXPECT_EQ(&Services::get<Store>(), &Services::get<Store>());
    EXPECT_EQ(Services::get<Store>().value, 3);
    EXPECT_EQ(Services::count(), 2);

    Services::reset();
    // The tray went first and asked for the store, which then went too.
    EXPECT_EQ(destroyed(), (QStringList{"tray", "store"}));
    EXPECT_EQ(Services::count(), 0);
    EXPECT_EQ(Services::get<Store>().value, 0) << "a fresh store after the reset";
}

TEST(Services, MadeAheadInTheGivenOrder) {
    Services::reset();
    Services::make(Services::maker<Badge>([] { return new Badge; }));
    Services::make(Services::maker<Store>([] { return new Store; }));
    EXPECT_EQ(Services::types(), (std::vector<std::type_index>{typeid(Badge), typeid(Store)}));
    Services::reset();
    EXPECT_EQ(Services::count(), 0);
}

TEST(ServicesDeathTest, ATypeTheSetLacksOrOneMadeTwiceEndsTheProgramNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected text is a regular expression, so the parentheses are escaped.
    EXPECT_DEATH(Services::get<Unlisted>(), "no \\(anonymous namespace\\)::Unlisted in the set");
    EXPECT_DEATH(
        {
            Services::make(Services::maker<Unlisted>([] { return new Unlisted; }));
            Services::make(Services::maker<Unlisted>([] { return new Unlisted; }));
        },
        "Unlisted made twice");
}
