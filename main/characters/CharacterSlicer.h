#pragma once

#include "characters/CharacterStore.h"
#include "characters/Outcome.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Cuts the two character sheets (three by three figures each on a flat green
// background) into the 18 named pose images: keys out the green with soft
// edges, finds each cell's figure, crops it and scales every figure of a
// sheet by one factor so that a standing figure is `standingHeight` tall.
// Pure functions without state: any thread may call them.
class CharacterSlicer {
  public:
    // Why a sheet could not be cut.
    class SliceError {
      public:
        enum class Kind { missing, unreadable, notGreen };

        static SliceError missing(int count) { return SliceError(Kind::missing, count); }
        static SliceError unreadable() { return SliceError(Kind::unreadable); }
        static SliceError notGreen() { return SliceError(Kind::notGreen); }

        Kind kind() const { return kind_; }
        // The number of figures not cut, for `missing`.
        int count() const { return count_; }
        // The translated text the user sees.
        QString errorDescription() const;
        bool operator==(const SliceError&) const = default;

      private:
        explicit SliceError(Kind kind, int count = 0) : kind_(kind), count_(count) {}
        Kind kind_;
        int count_;
    };

    // One figure cut from a sheet: premultiplied RGBA, and the height in rows
    // of its largest part (margins and detached small parts excluded).
    struct Figure {
        QImage image;
        int bodyHeight = 0;
    };

    using Result = Outcome<CharacterStore::Poses, SliceError>;

    static constexpr int standingHeight = 355;
    // Sheets come from outside: their size is read before anything is
    // decoded, and larger ones are refused as unreadable.
    static constexpr int kMaxSide = 8192;
    static constexpr qint64 kMaxPixels = 40'000'000;

    // The pose names of each sheet, row by row from the top left.
    static const QStringList& sheet1Poses();
    static const QStringList& sheet2Poses();
    // The cells (0 to 8) of upright figures, whose heights set a sheet's scale.
    static const QList<int>& standingCells(int sheet);

    // Pose name to PNG data, normally 18 entries; a pose whose encoding
    // fails is left out.
    static Result slice(const QByteArray& sheet1, const QByteArray& sheet2);
    // Exactly nine figures in grid order.
    static Outcome<QList<Figure>, SliceError> cut(const QByteArray& sheet);
    // Scaled by `scale`, at least 1 × 1; the input itself if scaling fails.
    static QImage resized(const QImage& image, double scale);
    static std::optional<QByteArray> png(const QImage& image);
};
