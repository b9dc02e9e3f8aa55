#include "moments/GiftTray.h"
#include "support/DamagedFiles.h"

#include <gtest/gtest.h>

// A damaged gift file restores nothing, hangs nothing and is kept aside for
// recovery; a readable one left open to others is closed to its owner.
TEST(GiftTray, ADamagedGiftFileIsKeptAsideAndNothingHangs) {
    using namespace DamagedFiles;
    const QString path = GiftTray::filePath();
    clear(path);
    for (const Case& c : kCases) {
        plant(path, c.damage, "[]");
        GiftTray::shared().restore();  // a FIFO would block here
        EXPECT_TRUE(GiftTray::shared().items().isEmpty()) << c.name;
        EXPECT_EQ(keptAside(path).size(), c.keepsData ? 0 : 1) << c.name;
        if (c.keepsData) EXPECT_EQ(mode(path), 0600) << c.name;
        if (c.damage == Damage::symlink) {
            QFile outside(outsideFile());
            ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
            EXPECT_EQ(outside.readAll(), kOutsideText);
        }
        clear(path);
    }
}
