#include "app/Composition.h"
#include "platform/Services.h"

#include <gtest/gtest.h>

// The program makes every service at launch, in the composition's order: a
// maker that asked for a service listed after it would make that one early,
// and the listed one would then be made twice.
TEST(Composition, MakesEveryListedServiceOnceInItsOrderAndTheirSetGoesWithIt) {
    Services::reset();
    std::vector<std::type_index> listed;
    for (const Services::Maker& m : Composition::makers()) listed.push_back(m.type);
    {
        Composition composition;
        EXPECT_EQ(Services::types(), listed);
    }
    EXPECT_EQ(Services::count(), 0);
}
