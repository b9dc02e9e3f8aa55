#pragma once

// How a voice note's take is recorded: mono AAC at a constant bit rate.
namespace VoiceFormat {

inline constexpr int kSampleRate = 22050;
inline constexpr int kBitRate = 32000;  // bits per second
inline constexpr double kLongestSeconds = 30;

}  // namespace VoiceFormat
