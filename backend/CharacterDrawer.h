#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <atomic>

// What the character function asks of the drawing module
// (zinvo_backend_drawing.so). Decoding photos and drawing sheets need Qt's
// GUI library, which pulls in the window system's client libraries: the
// server links none of it and loads the module the first time a character
// is drawn, so it runs on a host that has no display.
struct CharacterDrawer {
    // The module beside the server, else where an installation puts it; null
    // (and logged) when it does not load.
    static const CharacterDrawer* get();

    static constexpr int kMinSide = 32;
    static constexpr int kMaxSide = 8000;
    static constexpr qint64 kMaxPixels = 40'000'000;
    static constexpr int kMaxAspect = 8;  // longer side over shorter side
    static constexpr int kMaxDecodeMs = 3000;

    enum class Photo { Read, Unreadable, BadSize, TooComplex };
    struct Portrait {
        Photo photo = Photo::Unreadable;
        QJsonObject look;  // the colours taken from it, once read
    };

    // The colours of a JPEG portrait whose sides keep the limits above,
    // decoding for at most kMaxDecodeMs and only until `stopping` is set.
    Portrait (*readPortrait)(const QByteArray& jpeg, const std::atomic<bool>& stopping);
    // Sheet 1 or 2 of a character of `look` as PNG; empty when `look` does not read.
    QByteArray (*drawSheet)(const QJsonObject& look, int sheet);
};

extern "C" const CharacterDrawer* zinvo_backend_drawer();
