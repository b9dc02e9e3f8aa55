#pragma once

#include <QString>

#include <utility>

// The running profile: a key prefix that keeps a test run's data apart.
namespace Storage {

// Empty normally, "test." in self-test and snapshot runs; set once at start-up.
QString& prefix();
// The prefixed name of a profile entry or file.
inline QString key(const QString& name) {
    return prefix() + name;
}

// The application-support folder "VendrixPrototype", created on demand and
// kept private (0700) (a failure to create it shows up at the following read or write).
QString folder();
// `folder()` + "/" + key(name) + ".json".
QString file(const QString& name);

// Lends the process another prefix until the scope ends, for a service that
// keys its entries by the running profile while a client of another profile
// (tests run two side by side) reads or writes them. Synchronous code only.
class Scope {
  public:
    explicit Scope(QString lent) : saved_(std::exchange(prefix(), std::move(lent))) {}
    ~Scope() { prefix() = std::move(saved_); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    QString saved_;
};

}  // namespace Storage
