#pragma once

// Qt's raster engine splits every fill taller than a hundred or so lines over
// the global thread pool and waits for the pieces. For the stage's overlays,
// a sprite or a heart a frame, waking several threads costs more than the
// split saves (in a profile of the demo, a third of the CPU went to pool
// threads and futex waits); one pool thread keeps the hand-off to one wake.
namespace PaintThreads {

void limit();

}  // namespace PaintThreads
