// MonitorChain::process on 512-frame stereo blocks against a plain copy of
// the same blocks, for the pass-through and for the full band path (every
// band soloed). Also prints the band path's share of a block's playing time
// at 48 kHz.

#include "BenchTiming.h"

#include "QVXCore/Monitor/MonitorChain.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace tavrel;

namespace {

constexpr int kBlock = 512;
constexpr int kBlocks = 20000;  // about 213 s of audio

}  // namespace

int main() {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> any(-1, 1);
    std::vector<float> sourceL(kBlock * 16), sourceR(kBlock * 16);
    for (auto& v : sourceL) v = any(random);
    for (auto& v : sourceR) v = any(random);
    std::vector<float> left(kBlock), right(kBlock);
    auto copyBlocks = [&] {
        for (int b = 0; b < kBlocks; ++b) {
            const std::size_t at = static_cast<std::size_t>(b % 16) * kBlock;
            std::memcpy(left.data(), sourceL.data() + at, kBlock * sizeof(float));
            std::memcpy(right.data(), sourceR.data() + at, kBlock * sizeof(float));
        }
    };
    auto chainBlocks = [&](MonitorChain& chain) {
        for (int b = 0; b < kBlocks; ++b) {
            const std::size_t at = static_cast<std::size_t>(b % 16) * kBlock;
            std::memcpy(left.data(), sourceL.data() + at, kBlock * sizeof(float));
            std::memcpy(right.data(), sourceR.data() + at, kBlock * sizeof(float));
            chain.process(left.data(), right.data(), kBlock);
        }
    };

    MonitorChain plain(48000);
    plain.snap();
    fmt::print("pass-through, {} blocks of {} stereo frames\n", kBlocks, kBlock);
    const auto through = bench::compare(7, copyBlocks, [&] { chainBlocks(plain); });
    bench::report(through, "plain copy", "chain, pass-through");

    MonitorChain bands(48000);
    bands.setSoloMask(0b11111);
    bands.snap();
    fmt::print("\nfull band path, {} blocks of {} stereo frames\n", kBlocks, kBlock);
    const auto full = bench::compare(7, copyBlocks, [&] { chainBlocks(bands); });
    const double perBlock = full.ours / kBlocks;
    const double playing = kBlock / 48000.0;
    fmt::print("band path per block: {:.2f} us of {:.2f} ms playing time: {:.3f} %\n", perBlock * 1e6, playing * 1e3,
               100 * perBlock / playing);
    bench::report(full, "plain copy", "chain, full band path");
    return std::isfinite(left[0]) ? 0 : 1;
}
