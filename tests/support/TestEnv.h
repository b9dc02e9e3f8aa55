#pragma once

#include <QByteArray>
#include <QString>

// Per-process test environment: own HOME and XDG folders, a fixed time zone,
// the Turkish language, and the offscreen platform unless one is set.
namespace TestEnv {

// Called by the test main, with its arguments, before the application
// object exists. A death test's child keeps the home of the test that
// started it: it dies without removing one of its own.
void prepare(int argc, char** argv);
// Removes the temporary home; called by the test main once every test ran.
void finish();
// The temporary home of this test process.
QString home();
// Writes `data` to a file of that name in the temporary home; returns its path.
QString writeFile(const QString& name, const QByteArray& data);
// The source tree (for resources and fixtures).
QString sourceDir();

}  // namespace TestEnv

// Switches the run loop to virtual time for one test and back afterwards.
class VirtualTime {
  public:
    VirtualTime();
    ~VirtualTime();
};
