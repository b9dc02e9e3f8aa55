// Writes a picture a hostile partner might send: "scans" is a small
// progressive JPEG whose one scan repeats thousands of times, so that a
// decoder passes over the whole image once per copy.
#include "support/ImageFixtures.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3 || QByteArray(argv[1]) != "scans") {
        std::fprintf(stderr, "usage: zinvo-hostile-image scans FILE\n");
        return 2;
    }
    const QByteArray jpeg = ImageFixtures::manyScans(
        ImageFixtures::progressiveJpeg(ImageFixtures::noise({1200, 900})), 4000);
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) return 1;
    return 0;
}
