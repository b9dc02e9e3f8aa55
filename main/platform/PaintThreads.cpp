/*
 * Caps Qt's global pool only; offMainThreadPool() keeps its own threads.
 */
#include "platform/PaintThreads.h"

#include <QThreadPool>

namespace PaintThreads {

void limit() {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

}  // namespace PaintThreads
