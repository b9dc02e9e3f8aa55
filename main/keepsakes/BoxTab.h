#pragma once

// The tabs of the keepsake box.
enum class BoxTab { list, drawer, letters, stamps };
