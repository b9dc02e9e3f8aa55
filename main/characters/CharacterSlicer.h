#pragma once

#include "characters/CharacterStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Cuts the two character sheets (three by three figures each) into the 18
// named pose images.
class CharacterSlicer {
  public:
    // The poses or the description of why the sheets could not be cut.
    class Result {
      public:
        Result(CharacterStore::Poses poses) : poses_(std::move(poses)) {}
        static Result failure(QString error) { return Result(std::move(error)); }

        explicit operator bool() const { return poses_.has_value(); }
        const CharacterStore::Poses& operator*() const { return *poses_; }
        const CharacterStore::Poses* operator->() const { return &*poses_; }
        const QString& error() const { return error_; }

      private:
        explicit Result(QString error) : error_(std::move(error)) {}
        std::optional<CharacterStore::Poses> poses_;
        QString error_;
    };

    // The pose names of each sheet, row by row from the top left.
    static const QStringList& sheet1Poses();
    static const QStringList& sheet2Poses();

    static Result slice(const QByteArray& sheet1, const QByteArray& sheet2);
};
