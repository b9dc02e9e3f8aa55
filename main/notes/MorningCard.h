#pragma once

// The morning card: the day's summary note.
class MorningCard {
public:
    static MorningCard& shared();
    void show();
};
