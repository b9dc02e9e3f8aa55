#pragma once

#include "HttpReply.h"

#include <utility>
#include <variant>

// A value or the HTTP refusal that explains why there is none. Handlers pass
// the refusal straight back to the client.
template <typename T>
class Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    Result(HttpReply refusal) : state_(std::move(refusal)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<T>(state_); }
    T& value() { return std::get<T>(state_); }
    const T* operator->() const { return &value(); }
    const HttpReply& refusal() const { return std::get<HttpReply>(state_); }

  private:
    std::variant<T, HttpReply> state_;
};
