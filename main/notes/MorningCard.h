#pragma once

// The morning card: the day's summary note.
// Waiting for its own issue: shows nothing yet.
class MorningCard {
  public:
    static MorningCard& shared();
    void show();
};
