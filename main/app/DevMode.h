#pragma once

#include "platform/Services.h"

#include <QStringList>

// Developer behaviour for this run: "--dev", else the "devMode" setting.
namespace DevMode {

// Decided at first use and then fixed for the run.
bool on();
// The decision for a set of launch arguments and the stored setting.
bool decide(const QStringList& arguments);
// Where the decision is kept: a service of the program.
Services::Maker state();

}  // namespace DevMode
