#pragma once

struct OutItem;

// The backend client, reduced to what the history of sent items hands over.
class CoupleCloud {
public:
    static CoupleCloud& shared();

    // Turns a recorded item into an event for the partner (a surprise is sent
    // by its own panel and skipped here).
    void forward(const OutItem& item);
};
