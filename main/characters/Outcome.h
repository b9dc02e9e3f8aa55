/*
 * Holds either a result or an error, and ok() tells which. The void form keeps just an optional
 * error, so an empty one means success.
 */
#pragma once

#include <optional>
#include <utility>
#include <variant>

// A value, or the error that kept it from being made.
template <typename T, typename E>
class Outcome {
  public:
    Outcome(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Outcome(E error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Throws std::bad_variant_access if an error is held, so test ok() first.
    const T& operator*() const { return std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }
    const E& error() const { return std::get<1>(v_); }

  private:
    std::variant<T, E> v_;
};

template <typename E>
class Outcome<void, E> {
  public:
    Outcome() = default;
    Outcome(E error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    // Call only when ok() is false; an empty optional must not be dereferenced.
    const E& error() const { return *error_; }

  private:
    std::optional<E> error_;
};
