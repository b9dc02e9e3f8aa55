#pragma once

// The periodic check of the update feed.
namespace Updater {
void start();
void check(bool manual);
}
