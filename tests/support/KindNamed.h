#pragma once

#include "platform/EventKind.h"

#include <QString>

#include <gtest/gtest.h>

// The kind a test names by its wire name; a name the table lacks fails the test.
inline EventKind kindNamed(const QString& wire) {
    const EventKindInfo* row = EventKinds::find(wire);
    EXPECT_NE(row, nullptr) << wire.toStdString() << " is no kind";
    return row ? row->kind : EventKind::heart;
}
