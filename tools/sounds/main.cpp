// Synthesises the program's four sounds as 16-bit mono WAVs:
//   Pop   a short bubbly pop (sends arriving, cards opening)
//   Blow  a soft breathy whoosh (something flying off)
//   Tink  a small bright bell (a tap, a catch)
//   Purr  a low, warm rumble (the character content)
// Noise comes from a fixed-seed generator, so every run writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = std::numbers::pi;

struct Noise {
    uint32_t state = 0x2545F491;
    // Uniform in [-1, 1].
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483647.5 - 1.0;
    }
};

// A one-pole low-pass filter.
struct LowPass {
    double y = 0;
    double step(double x, double cutoff) {
        const double a = 1 - std::exp(-2 * kPi * cutoff / kRate);
        y += a * (x - y);
        return y;
    }
};

using Samples = std::vector<double>;

Samples render(double seconds, const std::function<double(double t, int i)>& f) {
    Samples s(size_t(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = f(double(i) / kRate, int(i));
    return s;
}

// Short fades at both ends so no sound starts or stops with a click.
void fadeEdges(Samples& s, double in = 0.002, double out = 0.01) {
    const size_t a = size_t(in * kRate), b = size_t(out * kRate);
    for (size_t i = 0; i < a && i < s.size(); ++i) s[i] *= double(i) / a;
    for (size_t i = 0; i < b && i < s.size(); ++i) s[s.size() - 1 - i] *= double(i) / b;
}

void normalise(Samples& s, double peak) {
    double max = 0;
    for (double v : s) max = std::max(max, std::abs(v));
    if (max > 0)
        for (double& v : s) v *= peak / max;
}

Samples pop() {
    // A sine whose pitch drops fast, like a bubble closing, over a tiny click.
    Noise noise;
    double phase = 0;
    Samples s = render(0.13, [&](double t, int) {
        const double freq = 260 + 820 * std::exp(-t * 38);
        phase += 2 * kPi * freq / kRate;
        const double body = std::sin(phase) * std::exp(-t * 30) * std::min(1.0, t * 900);
        const double click = noise.next() * std::exp(-t * 900) * 0.35;
        return body + click;
    });
    fadeEdges(s, 0.0005);
    normalise(s, 0.85);
    return s;
}

Samples blow() {
    // Band-limited noise swelling and fading, its brightness sweeping down.
    Noise noise;
    LowPass low, high;
    const double length = 0.55;
    Samples s = render(length, [&](double t, int) {
        const double u = t / length;
        const double envelope = std::sin(kPi * std::pow(u, 0.6)) * (1 - u * 0.3);
        const double cutoff = 2600 - 1800 * u;
        const double n = low.step(noise.next(), cutoff);
        return (n - high.step(n, 180)) * envelope;
    });
    fadeEdges(s);
    normalise(s, 0.7);
    return s;
}

Samples tink() {
    // A small bell: a bright fundamental with inharmonic partials that die faster.
    const double f = 2093;  // C7
    const struct {
        double ratio, gain, decay;
    } partials[] = {{1.0, 1.0, 9}, {2.76, 0.45, 16}, {5.40, 0.25, 26}, {8.93, 0.12, 40}};
    Samples s = render(0.45, [&](double t, int) {
        double v = 0;
        for (const auto& p : partials)
            v += p.gain * std::sin(2 * kPi * f * p.ratio * t) * std::exp(-t * p.decay);
        return v * std::min(1.0, t * 2000);
    });
    fadeEdges(s, 0.0005);
    normalise(s, 0.6);
    return s;
}

Samples purr() {
    // A low buzz pulsing about 24 times a second, breathing in and out twice.
    Noise noise;
    LowPass low;
    const double length = 0.95;
    double phase = 0;
    Samples s = render(length, [&](double t, int) {
        const double u = t / length;
        const double breath = 0.55 + 0.45 * std::cos(2 * kPi * 2 * u);
        phase += 2 * kPi * (68 + 6 * std::sin(2 * kPi * 1.3 * t)) / kRate;
        // A soft sawtooth: the first few harmonics only.
        double buzz = 0;
        for (int h = 1; h <= 6; ++h) buzz += std::sin(h * phase) / h;
        const double pulse = std::pow(0.5 + 0.5 * std::sin(2 * kPi * 24 * t), 2);
        const double grit = low.step(noise.next(), 400) * 0.8;
        const double envelope = std::sin(kPi * u);
        return (buzz * 0.6 + grit) * pulse * breath * envelope;
    });
    fadeEdges(s);
    normalise(s, 0.75);
    return s;
}

template <typename T>
void put(std::ofstream& out, T value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof(T));
}

bool writeWav(const std::string& path, const Samples& s) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    const uint32_t dataBytes = uint32_t(s.size() * 2);
    out.write("RIFF", 4);
    put<uint32_t>(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put<uint32_t>(out, 16);
    put<uint16_t>(out, 1);  // PCM
    put<uint16_t>(out, 1);  // mono
    put<uint32_t>(out, kRate);
    put<uint32_t>(out, kRate * 2);
    put<uint16_t>(out, 2);
    put<uint16_t>(out, 16);
    out.write("data", 4);
    put<uint32_t>(out, dataBytes);
    for (double v : s) put<int16_t>(out, int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767)));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::pair<const char*, Samples> sounds[] = {
        {"Pop", pop()}, {"Blow", blow()}, {"Tink", tink()}, {"Purr", purr()}};
    for (const auto& [name, samples] : sounds) {
        const std::string path = folder + "/" + name + ".wav";
        if (!writeWav(path, samples)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s  %.2f s\n", path.c_str(), double(samples.size()) / kRate);
    }
    return 0;
}
