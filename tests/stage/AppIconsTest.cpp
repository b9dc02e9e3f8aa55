/*
 * Checks the icon tables, the images drawn from them, and the two widgets that show them. One test
 * goes beyond the API and scans the program's own sources, so that an icon or symbol name written
 * there without a matching entry fails here. The widget tests draw into a transparent image and
 * measure the inked pixels, which shows the size, place and colour of the drawing without a
 * reference picture.
 */
#include "stage/AppIcon.h"
#include "stage/AppIcons.h"
#include "stage/GoalIcon.h"
#include "stage/Palette.h"
#include "support/TestEnv.h"

#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The box around every pixel that is not transparent.
QRect inked(const QImage& image) {
    // Starts as a null rectangle, which uniting ignores, so a blank image gives an empty box that
    // callers can test for.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before its alpha is measured.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the widget's background out. With it,
    // inked() would find the whole square filled.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace

TEST(AppIcons, TheTablesAndEveryIconTheyNameArePresent) {
    // The exact counts make adding or removing a table entry a deliberate change here too.
    EXPECT_EQ(AppIcons::symbols().size(), 33);
    EXPECT_EQ(AppIcons::goals().size(), 9);
    EXPECT_EQ(AppIcons::symbols().value("heart.fill"), "send_heart");
    EXPECT_EQ(AppIcons::symbols().value("envelope.badge"), "state_sealed");
    EXPECT_EQ(AppIcons::goals().value(QString::fromUtf8("🏖️")), "goal_vacation");
    EXPECT_FALSE(AppIcons::goals().contains(QString::fromUtf8("🏖")))
        << "the beach key matches only with the variation selector";

    // Takes the values, which are icon names, and not the keys, which are symbol names and emoji.
    QStringList names = AppIcons::symbols().values() + AppIcons::goals().values();
    names << "app_logo";
    for (const QString& name : names) {
        EXPECT_TRUE(AppIcons::hasIcon(name)) << qPrintable(name);
        EXPECT_FALSE(AppIcons::image(name, 24).isNull()) << qPrintable(name) << " draws";
    }
    // A path starting with ":/" is looked up in the Qt resources built into the program, not on
    // disk.
    EXPECT_TRUE(QFile::exists(":/Icons/LICENSE-tabler-icons.txt"))
        << "the set's licence ships with it";
}

TEST(AppIcons, EveryIconNameUsedInTheProgramResolves) {
    // Names views ask for, and symbol names they fall back to or send as cards.
    const QRegularExpression iconNames(
        R"re("((?:nav|send|share|tool|card|state|goal|game)_[a-z_]+|app_logo)")re");
    // Catches the first argument of these calls when it is a literal, also when it starts on the
    // next line, because \s* spans line breaks.
    const QRegularExpression calls(
        R"re((?:AppIcon|AppIcons::image|AppIcons::symbol|HandoffSession::card)\(\s*"([^"]+)")re");
    // The cards of the moments' send table: {K::kind, "symbol", ...}.
    const QRegularExpression sceneCards(R"re(\{K::\w+,\s*"([^"]+)")re");
    QStringList checked;
    QDirIterator it(TestEnv::sourceDir() + "/main", {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // Stops the test at an unreadable file, since skipping it would leave its names unchecked.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto* re : {&iconNames, &calls, &sceneCards}) {
            // One literal can match several patterns and so be checked twice, which does no harm.
            for (auto m = re->globalMatch(text); m.hasNext();) {
                const QString name = m.next().captured(1);
                checked << name;
                EXPECT_TRUE(AppIcons::hasIcon(name) || AppIcons::hasSymbol(name))
                    << qPrintable(name) << " used in " << qPrintable(path);
            }
        }
    }
    // Without these three checks, a wrong folder or a broken pattern would find nothing and the
    // test would still pass. The dotted names cannot match the prefix pattern, so they show that
    // the others work too.
    EXPECT_TRUE(checked.contains("app_logo")) << "the scan sees the program's own uses";
    EXPECT_TRUE(checked.contains("hand.raised.fill"));
    EXPECT_TRUE(checked.contains("moon.stars.fill"));
}

TEST(AppIcons, ASymbolAndItsIconNameShareOneCachedImage) {
    const QImage byIcon = AppIcons::image("send_heart");
    // Taken after the first image is loaded, so an unchanged count shows that the lookup by symbol
    // loaded nothing more.
    const int loads = AppIcons::loadCount();
    const QImage bySymbol = AppIcons::image("heart.fill");
    // QImage copies that share their pixels have the same cacheKey, so equal keys mean one image
    // and not two alike.
    EXPECT_EQ(bySymbol.cacheKey(), byIcon.cacheKey());
    EXPECT_EQ(AppIcons::loadCount(), loads);
    EXPECT_TRUE(AppIcons::image("no_such_icon").isNull());

    // currentColor becomes the colour asked for.
    const QImage blue = AppIcons::image("send_heart", 48, Qt::blue);
    const QRgb centre = blue.pixel(24, 24);
    EXPECT_GT(qBlue(centre), 200);
    EXPECT_LT(qRed(centre), 30);
}

TEST(AppIcons, AppIconDrawsTheIconOrElseTheSymbolSmallerInTheAccent) {
    struct Row {
        const char* name;
        double size;
        double minInk, maxInk;  // the drawn extent, in points
    } rows[] = {
        {"nav_home", 22, 16, 22},        // an icon name: fills its square
        {"house", 40, 30, 40},           // a system symbol in the table: its icon
        {"chevron.right", 22, 4, 17.6},  // outside the table: 0.8 of the size
    };
    for (const Row& r : rows) {
        AppIcon icon(r.name, r.size);
        EXPECT_EQ(icon.size(), QSize(int(std::ceil(r.size)), int(std::ceil(r.size)))) << r.name;
        const QRect box = inked(render(icon));
        ASSERT_FALSE(box.isEmpty()) << r.name << " draws something";
        // The longer side is measured, so a narrow shape such as a chevron is judged by its
        // height.
        const double extent = std::max(box.width(), box.height());
        EXPECT_GE(extent, r.minInk) << r.name;
        // The extra point allows for antialiased edges that touch one more pixel.
        EXPECT_LE(extent, r.maxInk + 1) << r.name;
        EXPECT_NEAR(box.center().x(), r.size / 2, 2) << r.name << " is centred";
    }
    // The symbol is drawn in the accent colour.
    AppIcon symbol("checkmark.circle.fill", 22);
    const QImage image = render(symbol);
    // At 0.8 of 22 the drawing spans 17.6 points and starts 2.2 from the left, so x = 5 at
    // mid-height lies just inside its left edge.
    const QColor middle = image.pixelColor(5, 11);
    const QColor accent = Palette::accent().light;
    EXPECT_NEAR(middle.red(), accent.red(), 3);
    EXPECT_NEAR(middle.green(), accent.green(), 3);
}

TEST(AppIcons, GoalIconShowsTheGoalsIconOrTheEmojiAsText) {
    GoalIcon car(QString::fromUtf8("🚗"), 40);
    EXPECT_EQ(car.iconName(), "goal_car");
    EXPECT_EQ(car.size(), QSize(40, 40));
    EXPECT_FALSE(inked(render(car)).isEmpty());

    GoalIcon rocket(QString::fromUtf8("🚀"));
    // An emoji with no goal icon yields an empty name and is drawn as text at 0.8 of the size: 0.8
    // * 24 = 19.2.
    EXPECT_FALSE(rocket.iconName());
    EXPECT_EQ(rocket.size(), QSize(24, 24));
    EXPECT_DOUBLE_EQ(rocket.textSize(), 19.2);
}
