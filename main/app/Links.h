#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Links of the program's own scheme. Only an invitation, vendrix://join/…,
// does anything: it opens the pairing window with the link's whole text.
// Every other link, of this scheme or any other, is ignored.
namespace Links {

constexpr const char* kScheme = "vendrix";

// Whether the text is a link of the form vendrix://join/...
bool isJoin(const QString& text);
// The command-line arguments that are links of the program's scheme.
QStringList fromArguments(const QStringList& arguments);
// How the pairing window is opened with a prefilled link. Empty until the
// composition connects it.
std::function<void(const QString& prefill)>& pairingWindow();
// Where it is kept: a service of the program.
struct Hooks {
    std::function<void(const QString& prefill)> pairingWindow;
};

// Hands each invitation link, in order and as written, to `openPairing`.
void open(const QStringList& links, const std::function<void(const QString&)>& openPairing);

// Whether some program on this computer opens links of `scheme`, as
// xdg-mime tells; true when that cannot be asked, so opening the link decides.
bool hasHandler(const QString& scheme);

// Registers the program as the handler of the scheme for this user: a
// desktop entry with "MimeType=x-scheme-handler/vendrix" under the XDG data
// folder (unless an installed entry of the system already starts this
// program for the scheme) and the default in mimeapps.list. Rewrites only
// what changed.
void registerHandler(const QString& program);
// The desktop entry's text for a program path.
QString desktopEntry(const QString& program);

}  // namespace Links
