// Writes the application's own short notification sounds as 16-bit mono WAV files.
// Usage: quillmark_soundgen <output-folder>
// Every sound is synthesised from a few sine partials, filtered noise and envelopes, so the build
// needs no recorded material and gives the same bytes every time.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

struct Partial {
    double ratio;  // of the fundamental
    double amp;
    double decay;  // time constant in seconds; 0 means the note's own
};

class Buffer {
public:
    explicit Buffer(double seconds)
        : m_samples(std::size_t(seconds * kRate), 0.0)
    {
    }

    // A note whose pitch glides exponentially from `f0` to `f1` over `glide` seconds.
    void note(double start, double length, double f0, double f1, double glide, double amp, double attack,
              double decay, const std::vector<Partial>& partials, double vibratoHz = 0, double vibratoDepth = 0)
    {
        const std::size_t first = std::size_t(start * kRate);
        const std::size_t count = std::size_t(length * kRate);
        std::vector<double> phases(partials.size(), 0.0);
        for (std::size_t i = 0; i < count && first + i < m_samples.size(); ++i) {
            const double t = double(i) / kRate;
            double f = glide > 0 ? f0 * std::pow(f1 / f0, std::min(t / glide, 1.0)) : f0;
            if (vibratoHz > 0)
                f *= 1.0 + vibratoDepth * std::sin(kTwoPi * vibratoHz * t);
            double value = 0;
            for (std::size_t p = 0; p < partials.size(); ++p) {
                phases[p] += kTwoPi * f * partials[p].ratio / kRate;
                const double tau = partials[p].decay > 0 ? partials[p].decay : decay;
                value += partials[p].amp * std::exp(-t / tau) * std::sin(phases[p]);
            }
            m_samples[first + i] += amp * envelope(t, length, attack) * value;
        }
    }

    // Noise through a two-pole resonator at `centre` Hz, shaped by `shape(t)`.
    void noise(double start, double length, double centre, double q, double amp,
               const std::function<double(double)>& shape)
    {
        const std::size_t first = std::size_t(start * kRate);
        const std::size_t count = std::size_t(length * kRate);
        const double w = kTwoPi * centre / kRate;
        const double r = std::exp(-w / (2 * q));
        const double a1 = 2 * r * std::cos(w);
        const double a2 = -r * r;
        double y1 = 0, y2 = 0;
        for (std::size_t i = 0; i < count && first + i < m_samples.size(); ++i) {
            const double t = double(i) / kRate;
            const double x = nextNoise() * (1 - r);
            const double y = x + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            m_samples[first + i] += amp * shape(t) * y;
        }
    }

    // Multiplies the span by 1 - depth + depth * (0.5 + 0.5 sin) at `hz`: a tremolo or a croak.
    void tremolo(double start, double length, double hz, double depth)
    {
        const std::size_t first = std::size_t(start * kRate);
        const std::size_t count = std::size_t(length * kRate);
        for (std::size_t i = 0; i < count && first + i < m_samples.size(); ++i) {
            const double t = double(i) / kRate;
            m_samples[first + i] *= 1 - depth + depth * (0.5 + 0.5 * std::sin(kTwoPi * hz * t - kTwoPi / 4));
        }
    }

    // Adds a quieter, later copy of the whole buffer.
    void echo(double delay, double gain)
    {
        const std::size_t offset = std::size_t(delay * kRate);
        for (std::size_t i = m_samples.size(); i-- > offset;)
            m_samples[i] += gain * m_samples[i - offset];
    }

    std::vector<std::int16_t> pcm(double peak = 0.7) const
    {
        double max = 1e-9;
        for (double s : m_samples)
            max = std::max(max, std::abs(s));
        std::vector<std::int16_t> out(m_samples.size());
        const std::size_t fade = std::min<std::size_t>(m_samples.size(), kRate / 100);
        for (std::size_t i = 0; i < m_samples.size(); ++i) {
            double s = m_samples[i] / max * peak;
            const std::size_t fromEnd = m_samples.size() - 1 - i;
            if (fromEnd < fade)
                s *= double(fromEnd) / double(fade);
            out[i] = std::int16_t(std::lround(std::clamp(s, -1.0, 1.0) * 32767));
        }
        return out;
    }

private:
    static double envelope(double t, double length, double attack)
    {
        double e = attack > 0 ? std::min(t / attack, 1.0) : 1.0;
        // A short release at the end of every note keeps it free of clicks.
        const double release = std::min(0.01, length / 4);
        if (length - t < release)
            e *= std::max(0.0, (length - t) / release);
        return e;
    }

    double nextNoise()
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return double(m_seed >> 8) / double(1u << 24) * 2.0 - 1.0;
    }

    std::vector<double> m_samples;
    std::uint32_t m_seed = 0x5eed1234u;
};

const std::vector<Partial> kSine = {{1, 1, 0}};

Buffer basso()
{
    Buffer b(0.6);
    b.note(0, 0.6, 104, 96, 0.15, 1, 0.005, 0.18, {{1, 1, 0}, {2, 0.5, 0.12}, {3, 0.3, 0.08}, {4, 0.15, 0.05}});
    return b;
}

Buffer blow()
{
    Buffer b(0.55);
    b.noise(0, 0.55, 700, 6, 1, [](double t) { return t < 0.12 ? t / 0.12 : std::exp(-(t - 0.12) / 0.12); });
    b.note(0, 0.55, 700, 680, 0.5, 0.08, 0.12, 0.15, kSine);
    return b;
}

Buffer bottle()
{
    Buffer b(0.4);
    b.note(0, 0.4, 500, 540, 0.04, 1, 0.015, 0.12, {{1, 1, 0}, {3, 0.1, 0.05}});
    return b;
}

Buffer frog()
{
    Buffer b(0.36);
    const std::vector<Partial> reedy = {{1, 1, 0}, {2, 0.5, 0}, {3, 0.33, 0}, {4, 0.25, 0}, {5, 0.2, 0}, {6, 0.16, 0}};
    b.note(0.0, 0.11, 170, 150, 0.11, 1, 0.01, 0.2, reedy);
    b.note(0.17, 0.14, 160, 135, 0.14, 1, 0.01, 0.2, reedy);
    b.tremolo(0, 0.36, 38, 0.85);
    return b;
}

Buffer funk()
{
    Buffer b(0.5);
    const std::vector<Partial> pluck = {{1, 1, 0}, {2, 0.6, 0.06}, {3, 0.4, 0.04}, {4, 0.25, 0.03}};
    b.note(0.0, 0.16, 110, 110, 0, 1, 0.003, 0.12, pluck);
    b.note(0.15, 0.35, 147, 165, 0.2, 1, 0.003, 0.15, pluck);
    return b;
}

Buffer glass()
{
    Buffer b(1.0);
    b.note(0, 1.0, 1568, 1568, 0, 1, 0.002, 0.35, {{1, 1, 0}, {2.76, 0.4, 0.15}, {5.40, 0.2, 0.07}});
    return b;
}

Buffer hero()
{
    Buffer b(0.9);
    const std::vector<Partial> bell = {{1, 1, 0}, {2, 0.25, 0.1}, {3, 0.1, 0.06}};
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i) {
        const double start = 0.09 * i;
        b.note(start, 0.9 - start, notes[i], notes[i], 0, i == 3 ? 1.0 : 0.8, 0.004, i == 3 ? 0.3 : 0.14, bell);
    }
    return b;
}

Buffer morse()
{
    Buffer b(0.5);
    const std::vector<Partial> beep = {{1, 1, 1}, {3, 0.15, 1}};
    b.note(0.00, 0.06, 880, 880, 0, 1, 0.004, 1, beep);
    b.note(0.12, 0.06, 880, 880, 0, 1, 0.004, 1, beep);
    b.note(0.24, 0.18, 880, 880, 0, 1, 0.004, 1, beep);
    return b;
}

Buffer ping()
{
    Buffer b(0.7);
    b.note(0, 0.7, 1318.5, 1318.5, 0, 1, 0.002, 0.2, {{1, 1, 0}, {2, 0.1, 0.08}});
    return b;
}

Buffer pop()
{
    Buffer b(0.12);
    b.note(0, 0.12, 900, 180, 0.05, 1, 0.001, 0.025, kSine);
    return b;
}

Buffer purr()
{
    Buffer b(0.7);
    std::vector<Partial> rumble;
    for (int n = 1; n <= 8; ++n)
        rumble.push_back({double(n), 1.0 / n, 0});
    b.note(0, 0.7, 70, 66, 0.7, 1, 0.08, 0.6, rumble);
    b.tremolo(0, 0.7, 22, 0.8);
    return b;
}

Buffer sosumi()
{
    Buffer b(0.55);
    const std::vector<Partial> marimba = {{1, 1, 0}, {4, 0.3, 0.04}, {10, 0.05, 0.015}};
    b.note(0.0, 0.3, 783.99, 783.99, 0, 1, 0.002, 0.15, marimba);
    b.note(0.14, 0.41, 523.25, 523.25, 0, 1, 0.002, 0.15, marimba);
    return b;
}

Buffer submarine()
{
    Buffer b(1.2);
    b.note(0, 0.8, 1046.5, 1040, 0.8, 1, 0.01, 0.25, kSine, 5, 0.003);
    b.echo(0.28, 0.3);
    return b;
}

Buffer tink()
{
    Buffer b(0.2);
    b.note(0, 0.2, 2637, 2637, 0, 1, 0.001, 0.04, {{1, 1, 0}, {2, 0.3, 0.03}, {3.9, 0.15, 0.02}});
    return b;
}

void put16(std::ofstream& out, std::uint16_t v)
{
    const char bytes[2] = {char(v & 0xff), char(v >> 8)};
    out.write(bytes, 2);
}

void put32(std::ofstream& out, std::uint32_t v)
{
    const char bytes[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    out.write(bytes, 4);
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (std::int16_t s : samples)
        put16(out, std::uint16_t(s));
    return bool(out.flush());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output-folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::pair<const char*, Buffer (*)()> sounds[] = {
        {"basso.wav", basso}, {"blow.wav", blow},   {"bottle.wav", bottle}, {"frog.wav", frog},
        {"funk.wav", funk},   {"glass.wav", glass}, {"hero.wav", hero},     {"morse.wav", morse},
        {"ping.wav", ping},   {"pop.wav", pop},     {"purr.wav", purr},     {"sosumi.wav", sosumi},
        {"submarine.wav", submarine},               {"tink.wav", tink},
    };
    // Steady beeps sound louder than decaying notes of the same peak.
    for (const auto& [fileName, make] : sounds) {
        const std::string path = folder + "/" + fileName;
        const double peak = std::string(fileName) == "morse.wav" ? 0.45 : 0.7;
        if (!writeWav(path, make().pcm(peak))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
