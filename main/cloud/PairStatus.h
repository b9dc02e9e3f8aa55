#pragma once

#include <QString>

#include <utility>

// The pairing status the cloud client reports; two `waiting` values are equal
// when their codes are. Its own header, so that a window can read it without
// the client.
struct PairStatus {
    enum class Case { waiting, offline, unpaired, paired };
    Case value = Case::offline;
    QString code{};  // the open invite code while waiting

    static PairStatus waiting(QString code) { return {Case::waiting, std::move(code)}; }
    static PairStatus offline() { return {Case::offline}; }
    static PairStatus unpaired() { return {Case::unpaired}; }
    static PairStatus paired() { return {Case::paired}; }

    bool operator==(const PairStatus& o) const {
        return value == o.value && (value != Case::waiting || code == o.code);
    }
    // "waiting", "offline", "unpaired", "paired".
    QString name() const;
};
