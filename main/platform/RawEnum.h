#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>

// The table behind an enumeration whose cases travel or are stored as text:
// the cases in their order, each with its raw value; parsing accepts exactly
// those texts.
template <typename E>
class RawEnum {
  public:
    RawEnum(std::initializer_list<std::pair<E, const char*>> cases) {
        for (const auto& [value, raw] : cases) {
            cases_ << value;
            raws_ << QString::fromUtf8(raw);
        }
    }

    const QList<E>& all() const { return cases_; }
    QString raw(E value) const { return raws_.value(cases_.indexOf(value)); }
    std::optional<E> parse(const QString& raw) const {
        const int at = raws_.indexOf(raw);
        if (at < 0) return std::nullopt;
        return cases_[at];
    }

  private:
    QList<E> cases_;
    QStringList raws_;
};
