/*
 * Checks that a click in the reply field makes its panel the active window again after another
 * window took the keyboard.
 */
#include "notes/ReplyFieldPanel.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(ReplyFieldPanel, AClickInTheFieldTakesTheKeyboardBackFromAnotherWindow) {
    ReplyFieldPanel panel(QRectF(100, 100, 304, 70));
    panel.presentAndFocus();
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.activateWindow();
    other.setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);

    QTest::mouseClick(panel.field()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &panel);
    EXPECT_EQ(QApplication::focusWidget(), panel.field());
    // The keys go to whichever widget has the focus, so the text arriving shows where typing
    // really lands.
    QTest::keyClicks(QApplication::focusWidget(), "olur");
    EXPECT_EQ(panel.text(), "olur");
}
