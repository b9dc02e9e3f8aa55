#pragma once

#include "platform/Services.h"

#include <QString>

#include <functional>

class CoupleCloud;

// The user's safety tools: block the partner and leave the pair in one step,
// and delete the account with every local trace of the program. Each asks
// first, then calls the cloud client.
namespace Safety {

// The cloud client is the program's own unless a test gives another.
void blockAndLeave(CoupleCloud* cloud = nullptr);
void deleteEverything(CoupleCloud* cloud = nullptr);

// Removes the data folder of every profile and the settings, and the
// prototype's old settings with them, so that nothing comes back through
// the settings migration at the next launch.
void wipeLocal();

// The reason a report carries: the chosen reason, then ": " and the
// description when there is one (spaces count).
QString reasonText(const QString& reason, const QString& detail);

// Ends the program after a deletion; tests replace it.
std::function<void()>& terminator();
// Where it is kept: a service of the program.
Services::Maker state();

}  // namespace Safety
