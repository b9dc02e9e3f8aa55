#pragma once

#include <QList>
#include <QString>

#include <optional>

// What one typed line becomes: a note to the partner, a reminder, a shared
// list entry or a note pinned on the user's own screen.
class Intent {
  public:
    enum Value { partner, remind, list, mine };

    constexpr Intent(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static const QList<Intent>& all();
    QString rawValue() const;
    QString id() const { return rawValue(); }
    static std::optional<Intent> fromRaw(const QString& raw);
    // The chip's title.
    QString title() const;

  private:
    Value value_;
};
