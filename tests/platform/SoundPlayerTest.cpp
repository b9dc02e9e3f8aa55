/*
 * Checks that the bundled sounds are well-formed short waves, that unknown names are refused, and
 * that a started sound reports its end even where no audio device exists.
 */
#include "platform/SoundPlayer.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

TEST(SoundPlayer, TheFourSoundsAreShortWavesInTheResources) {
    for (const char* name : {"Pop", "Blow", "Tink", "Purr"}) {
        ASSERT_TRUE(SoundPlayer::has(name)) << name;
        QFile file(QString(":/Sounds/%1.wav").arg(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        // A plain WAVE header takes 44 bytes, with the sample rate at byte 24 and the bytes per
        // second at byte 28, both little-endian.
        ASSERT_GT(wav.size(), 44);
        EXPECT_EQ(wav.left(4), "RIFF");
        EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
        const quint32 rate = qFromLittleEndian<quint32>(wav.constData() + 24);
        const quint32 bytesPerSecond = qFromLittleEndian<quint32>(wav.constData() + 28);
        // Data bytes over bytes per second: at 88200 bytes per second, 11466 bytes would last 0.13
        // s.
        const double seconds = double(wav.size() - 44) / bytesPerSecond;
        EXPECT_EQ(rate, 44100u) << name;
        EXPECT_GT(seconds, 0.05) << name;
        EXPECT_LT(seconds, 1.5) << name;
    }
    EXPECT_FALSE(SoundPlayer::has("Meow"));
    EXPECT_FALSE(SoundPlayer::has(""));
}

TEST(SoundPlayer, ARealPlayFinishesEvenWithoutAnAudioDevice) {
    auto play = SoundPlayer::make("Pop");
    ASSERT_TRUE(play);
    EXPECT_FALSE(SoundPlayer::make("Meow"));
    play->start(0.5f);
    // The Pop lasts 0.13 s; played or refused by the audio output, it ends.
    QElapsedTimer clock;
    clock.start();
    // Events are processed while waiting, and the six-second limit turns a sound that never ends
    // into a failure instead of a hang.
    while (!play->finished() && clock.elapsed() < 6000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(play->finished());
}
