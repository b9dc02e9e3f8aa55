/*
 * Checks that the text caret stops blinking, but stays drawn, after a quiet spell, and blinks
 * again on input. CaretRest does this through the application-wide cursor flash time, where 0
 * means no blinking. Two clocks are in play: the quiet spell runs on virtual time moved by pass(),
 * while Qt's own blinking needs real waiting.
 */
#include "platform/CaretRest.h"
#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class CaretRestTest : public ::testing::Test {
  protected:
    CaretRestTest() {
        field.resize(200, 30);
        field.show();
        field.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&field));
        field.setFocus();
        rest = std::make_unique<CaretRest>();
    }
    void pass(double seconds) {
        RunLoop::advance(seconds);
        QApplication::processEvents();
    }
    // Counts dark pixels. The caret adds some, so of two grabs of the same field the one with more
    // ink shows it.
    static int inked(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 160;
        return n;
    }
    // The field as drawn while the blinking caret is on (Qt blinks it on a
    // timer of its own, in real time).
    QImage blinkPhaseWithCaret() {
        // This may be either phase. Up to 15 looks, 100 ms apart, wait for the picture to change,
        // and then the two are compared.
        const QImage first = field.grab().toImage();
        for (int i = 0; i < 15; ++i) {
            QTest::qWait(100);
            const QImage now = field.grab().toImage();
            if (now != first) return inked(now) > inked(first) ? now : first;
        }
        ADD_FAILURE() << "the caret does not blink";
        return first;
    }

    VirtualTime time;
    // Read before the constructor body makes rest, so it holds the flash time that has to come
    // back later.
    const int blink = QApplication::cursorFlashTime();
    QLineEdit field;
    std::unique_ptr<CaretRest> rest;
};

TEST_F(CaretRestTest, RestsShownAfterTenQuietSecondsAndBlinksAgainOnInput) {
    ASSERT_GT(blink, 0);
    // Taken while the caret still blinks, as the picture the resting field has to match.
    const QImage withCaret = blinkPhaseWithCaret();
    pass(CaretRest::kRestAfter - 1);
    EXPECT_EQ(QApplication::cursorFlashTime(), blink);
    pass(1);
    EXPECT_TRUE(rest->resting());
    EXPECT_EQ(QApplication::cursorFlashTime(), 0);
    EXPECT_TRUE(field.grab().toImage() == withCaret) << "the resting caret is drawn";

    const std::function<void()> inputs[] = {
        [&] { QTest::keyClick(&field, Qt::Key_A); },
        [&] { QTest::mouseClick(&field, Qt::LeftButton); },
    };
    for (const auto& input : inputs) {
        input();
        EXPECT_FALSE(rest->resting());
        EXPECT_EQ(QApplication::cursorFlashTime(), blink);
        pass(CaretRest::kRestAfter);
        EXPECT_TRUE(rest->resting());
    }
}

TEST_F(CaretRestTest, TypingKeepsTheCaretBlinkingAndTheRestCountsFromTheLastKey) {
    // Each pause ends two seconds short of the limit. Together they exceed it, so the caret would
    // rest if a key did not start the count afresh.
    for (int i = 0; i < 5; ++i) {
        pass(CaretRest::kRestAfter - 2);
        QTest::keyClick(&field, Qt::Key_B);
    }
    EXPECT_FALSE(rest->resting());
    pass(CaretRest::kRestAfter - 0.5);
    EXPECT_FALSE(rest->resting());
    pass(0.5);
    EXPECT_TRUE(rest->resting());
    // Destroyed while resting, it must put the flash time back, or the carets of the whole
    // application would stay still.
    rest.reset();
    EXPECT_EQ(QApplication::cursorFlashTime(), blink);
}

}  // namespace
