#pragma once

// Offers to move the program into the place installed programs live; true
// when the launch must stop because the program is being moved.
namespace AppMover {
bool offerIfNeeded();
}
