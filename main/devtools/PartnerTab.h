#pragma once

// The partner test panel's tabs, in bar order.
enum class PartnerTab { send, inbox, games, goals };
