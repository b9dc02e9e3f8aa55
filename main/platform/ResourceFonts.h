#pragma once

#include <QString>

// Fonts shipped in the program's resources, registered with the
// application's font database once per process: the database is the
// process's, so what was registered stays for every later caller.
namespace ResourceFonts {

// Registers the font file at `path` (a resource) on the first call for that
// path and answers whether it was registered; later calls answer the same
// without looking again, so a missing file is not looked for twice.
bool registerOnce(const QString& path);

}  // namespace ResourceFonts
