#pragma once

// A once-only copy of settings written by an older build; runs before anything else.
namespace DefaultsMigration {
void run();
}
