#pragma once

#include <QString>
#include <QStringList>

// Shared libraries built next to the executable that hold what only some
// features need (and the system libraries those pull in), loaded the first
// time one of them is used so that a launch which needs none maps none.
namespace ModuleLoader {

// The folder the modules are in: the executable's own when they are there
// (a build or a copied program), otherwise where an installation puts them.
QString folder();
// The same for an executable in `programFolder`.
QString folder(const QString& programFolder);
// The modules' file names, for whatever copies the program.
QStringList fileNames();

// The result of the entry point `symbol` of the module `name` ("zinvo_sound"
// for zinvo_sound.so) in `folder`. The module is loaded once and stays
// loaded; null when it or its entry point is missing, which is logged once.
const void* entry(const QString& folder, const QString& name, const char* symbol);

}  // namespace ModuleLoader
