#pragma once

#include <QString>

#include <optional>

// Opening the program at login: an XDG autostart entry,
// "<XDG config>/autostart/zinvo.desktop".
namespace LoginItem {

QString entryPath();
// The entry's text for a program path.
QString entryText(const QString& program);
// The program that login should start: the application image this run
// came from, else the running executable.
QString program();

// The entry exists and is not hidden.
bool enabled();
// Writes (true) or removes (false) the entry; none on success, else the
// reason in words.
std::optional<QString> set(bool on);

// Registers once per installation ("loginItemTried"), so a user who later
// switches it off is never switched on again. An entry that is on but names
// another program (the program moved) is pointed at this one.
void enableOnFirstLaunch();

}  // namespace LoginItem
