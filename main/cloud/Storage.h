#pragma once

#include <QString>

// The running profile: a key prefix that keeps a test run's data apart.
namespace Storage {

// Empty normally, "test." in self-test and snapshot runs; set once at start-up.
QString& prefix();
// The prefixed name of a profile entry or file.
inline QString key(const QString& name) { return prefix() + name; }

// The application-support folder "VendrixPrototype", created on demand
// (a failure to create it shows up at the following read or write).
QString folder();
// `folder()` + "/" + key(name) + ".json".
QString file(const QString& name);

}  // namespace Storage
