// The encoder against the word-level packer, for texts of 1, 80 and 160
// septets. Each pair is checked to give the same hex before it is timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Unit3.h"
#include "wordpacker.h"

namespace {

const std::string Centre = "12125550199";
const std::string Recipient = "15551234567";

// Plain text of n septets (no escape pairs), the way a message is typed.
std::string TextOf(int n)
{
    static const std::string words = "Meet me at the station at 6, bring the tickets please! ";
    std::string t;
    while (int(t.size()) < n)
        t += words;
    // The 55-character phrase is repeated until long enough, then cut: 80 takes two copies (110)
    // cut to 80, 160 takes three (165) cut to 160, and 1 gives "M".
    return t.substr(0, std::size_t(n));
}

void Check(int n)
{
    const std::string text = TextOf(n);
    // The word-level functions run only after BuildGsmTables, here and in their benchmarks; the
    // encoder's benchmarks never call it.
    BuildGsmTables();
    std::string hex;
    const int septets = WordPacker::PackUserData(text, hex);
    const TUserData ours = EncodeUserData(text);
    const std::string pdu = BuildSubmitPdu(Centre, Recipient, text).pdu;
    // User-data hex, septet count and the whole PDU must all match; otherwise the program exits
    // with 1 before anything is timed.
    if (ours.hex != hex || ours.septets != septets || pdu != WordPacker::BuildPdu(Centre, Recipient, text)) {
        std::fprintf(stderr, "the baseline packer disagrees with the encoder for %d septets\n", n);
        std::exit(1);
    }
}

void BM_EncodeUserData(benchmark::State &state)
{
    const std::string text = TextOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeUserData(text));
}

void BM_WordPackUserData(benchmark::State &state)
{
    const std::string text = TextOf(int(state.range(0)));
    BuildGsmTables();
    for (auto _ : state) {
        // A fresh string with room reserved each iteration, so output never accumulates across
        // iterations.
        std::string hex;
        hex.reserve(text.size() * 2);
        benchmark::DoNotOptimize(WordPacker::PackUserData(text, hex));
        benchmark::DoNotOptimize(hex);
    }
}

void BM_BuildSubmitPdu(benchmark::State &state)
{
    const std::string text = TextOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildSubmitPdu(Centre, Recipient, text));
}

void BM_WordBuildPdu(benchmark::State &state)
{
    const std::string text = TextOf(int(state.range(0)));
    BuildGsmTables();
    for (auto _ : state)
        benchmark::DoNotOptimize(WordPacker::BuildPdu(Centre, Recipient, text));
}

}  // namespace

// Each Arg becomes state.range(0) and part of a run name such as BM_EncodeUserData/80, which
// bench_run looks up.
BENCHMARK(BM_EncodeUserData)->Arg(1)->Arg(80)->Arg(160);
BENCHMARK(BM_WordPackUserData)->Arg(1)->Arg(80)->Arg(160);
BENCHMARK(BM_BuildSubmitPdu)->Arg(1)->Arg(80)->Arg(160);
BENCHMARK(BM_WordBuildPdu)->Arg(1)->Arg(80)->Arg(160);

int main(int argc, char **argv)
{
    // All three lengths are checked before the benchmark flags are even parsed, so a mismatch
    // stops the run early.
    for (const int n : {1, 80, 160})
        Check(n);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
