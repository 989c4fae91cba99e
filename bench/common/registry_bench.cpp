// Cost of one settings read and write: every call opens and closes its key, as the
// programs do, against a store in a private temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/registery1.h"

namespace {

// Sets both environment variables to folders under one fresh temporary folder before any settings
// call, then seeds PdfQuality so that the read benchmark has a value to find.
struct PrivateStore {
    std::filesystem::path dir;
    PrivateStore() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "morvane-bench-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("MORVANE_MACHINE_DIR", (dir / "machine").c_str(), 1);
        Registery1::WriteRegString("HKCU", "software\\quarn\\morvane", "PdfQuality", "prepress");
    }
    ~PrivateStore() { std::filesystem::remove_all(dir); }
};
// Function-local static: the first benchmark to run creates the store, all four share it, and its
// folder is removed when the program exits.
PrivateStore& store() {
    static PrivateStore s;
    return s;
}

void BM_ReadRegString(benchmark::State& state) {
    store();
    for (auto _ : state)
        benchmark::DoNotOptimize(Registery1::ReadRegString("HKCU", "software\\quarn\\morvane", "PdfQuality"));
}
BENCHMARK(BM_ReadRegString);

// Reads under a key that was never written, timing a lookup that finds nothing.
void BM_ReadRegStringMissingKey(benchmark::State& state) {
    store();
    for (auto _ : state)
        benchmark::DoNotOptimize(Registery1::ReadRegString("HKCU", "software\\quarn\\nothing", "x"));
}
BENCHMARK(BM_ReadRegStringMissingKey);

// The counter gives every iteration a new number to store.
void BM_WriteRegString(benchmark::State& state) {
    store();
    long i = 0;
    for (auto _ : state) Registery1::WriteRegString("HKCU", "software\\quarn\\morvane", "PdfImageRes", ++i);
}
BENCHMARK(BM_WriteRegString);

// Same as the write above, but against the HKLM store.
void BM_WriteRegStringMachine(benchmark::State& state) {
    store();
    long i = 0;
    for (auto _ : state) Registery1::WriteRegString("HKLM", "software\\quarn\\morvane", "Scratch", ++i);
}
BENCHMARK(BM_WriteRegStringMachine);

}  // namespace

BENCHMARK_MAIN();
