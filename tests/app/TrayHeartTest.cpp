#include "app/TrayHeart.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

// Whatever size the tray asks for, the heart comes at exactly that size in
// device pixels and covers its share of it, not a smaller prepared one.
TEST(TrayHeart, DrawnAtTheSizeTheTrayAsksFor) {
    const QIcon icon = TrayHeart::icon(Qt::red, 0.82);
    auto inkWidth = [](const QImage& image) {
        QRect ink;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixelColor(x, y).alpha() > 128) ink |= QRect(x, y, 1, 1);
            }
        }
        return ink.width();
    };
    // The heart's share of the icon, measured large.
    const double share = inkWidth(icon.pixmap(QSize(256, 256), 1.0).toImage()) / 256.0;
    struct Row {
        int side;
        double scale;
    } rows[] = {{16, 1}, {20, 1}, {22, 1}, {27, 1}, {30, 1}, {40, 1}, {22, 2}, {27, 1.5}, {48, 2}};
    for (const Row& r : rows) {
        const QPixmap pixmap = icon.pixmap(QSize(r.side, r.side), r.scale);
        const int device = int(std::lround(r.side * r.scale));
        EXPECT_EQ(pixmap.size(), QSize(device, device)) << r.side << " at " << r.scale;
        const QImage image = pixmap.toImage();
        EXPECT_NEAR(inkWidth(image), device * share, 1.5) << r.side << " at " << r.scale;
        // Crisp, not scaled up: the red fill reaches full strength.
        bool solid = false;
        for (int x = 0; x < image.width() && !solid; ++x) {
            for (int y = 0; y < image.height() && !solid; ++y) {
                const QColor c = image.pixelColor(x, y);
                solid = c.alpha() == 255 && c.red() == 255 && c.green() == 0;
            }
        }
        EXPECT_TRUE(solid) << r.side << " at " << r.scale;
    }
}
