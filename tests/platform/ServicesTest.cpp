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
        Services::get<Store>([] { return new Store; }).value = 7;
    }
};

Store& store() {
    return Services::get<Store>([] { return new Store; });
}
Tray& tray() {
    return Services::get<Tray>([] { return new Tray; });
}

}  // namespace

TEST(Services, OneInstancePerSetDestroyedNewestFirstAndMadeAgainAfterAReset) {
    Services::reset();
    destroyed().clear();
    store().value = 3;
    tray();
    EXPECT_EQ(&store(), &store());
    EXPECT_EQ(store().value, 3);
    EXPECT_EQ(Services::count(), 2);

    Services::reset();
    // The tray went first and asked for the store, which then went too.
    EXPECT_EQ(destroyed(), (QStringList{"tray", "store"}));
    EXPECT_EQ(Services::count(), 0);
    EXPECT_EQ(store().value, 0) << "a fresh store after the reset";
}
