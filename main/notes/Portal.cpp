#include "notes/Portal.h"

void Portal::send(const LayerPtr&, QPointF, QScreen*, const QString&) {}

void Portal::send(const QImage&, QPointF, QScreen*, const QString&) {}
