#pragma once

// Developer behaviour for this run: "--dev", else the "devMode" setting.
namespace DevMode {
bool on();
}
