#pragma once

// Opening the program at login.
namespace LoginItem {
void enableOnFirstLaunch();
}
