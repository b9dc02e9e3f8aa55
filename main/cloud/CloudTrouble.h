#pragma once

#include <QString>

// What keeps the client from its backend now, named for the user: each case
// asks something else of them.
enum class CloudTrouble {
    none,
    unreachable,  // no answer: the network or the server is down
    certificate,  // the server's certificate was refused
    key,          // the server refused the program's publishable key
    session,      // the server no longer knows this computer's session; the pair is kept
};

namespace CloudTroubles {

// A few words beside the partner's name.
QString caption(CloudTrouble trouble);
// What happened and what to do; empty for none.
QString detail(CloudTrouble trouble);
// The toast of a moment that waits for it to pass.
QString waiting(CloudTrouble trouble);

}  // namespace CloudTroubles
