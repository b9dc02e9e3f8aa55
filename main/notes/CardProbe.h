#pragma once

#include <QString>

// "--card-test": shows the note cards, the pin board, a send and an envelope
// opening one after the other for whole-program checks, and with a snapshot
// folder saves pictures of them: every card kind, a letter in ink, cards
// mid write-on, the envelope mid-flip, and the whole screen while the pins
// are folded, unfolded, a card flies into the lip and an envelope opens.
namespace CardProbe {

void run(const QString& snapshotDir);

}  // namespace CardProbe
