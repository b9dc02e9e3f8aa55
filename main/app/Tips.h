#pragma once

// The two tip bubbles of the first launch.
namespace Tips {
void showIntroIfNeeded();
}
