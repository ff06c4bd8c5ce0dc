#pragma once

// What the benchmark programs share: a scratch home for the global database, numbered record
// texts, CPU time, and a large project written with direct SQL.

#include <functional>
#include <string>

class TTumbralFile;

// "K00012" for ("K", 12).
std::string Numbered(const char* prefix, int i);

// CPU seconds the process has used so far.
double CpuSeconds();

// Resident memory of the process now, in bytes.
double ResidentBytes();

// Opens a new in-memory project as the project file (closing an open one) and writes, in one
// transaction, `keys` keys with random six-digit cuts (the same every run), `locks` locks with
// `lockPinning` (none when empty), and `linksPerKey` links from every key spread over the locks;
// then loads them. With `markupInTexts` the descriptions hold quotes, ampersands and angle
// brackets (for the writers that escape).
void NewBenchProject(TTumbralFile& file,
                     int keys,
                     int locks,
                     int linksPerKey,
                     const std::string& lockPinning = {},
                     bool markupInTexts = false);

// The main program of a benchmark: reads the benchmark flags, makes a scratch home (removed at
// the end unless TUMBRAL_BENCH_KEEP is set) so the global database is never the user's, registers
// the built-ins, creates the global object, runs setUp with the home folder (the fixtures), the
// benchmarks, then tearDown. An exception from any of them is printed and gives exit code 1.
int RunBenchmarks(int argc,
                  char** argv,
                  const std::function<void(const std::string& home)>& setUp = {},
                  const std::function<void()>& tearDown = {});

// The same, with the work between the global object's creation and its end wrapped by `around`
// (the desktop benchmarks create their application there).
int RunBenchmarksWrapped(int argc,
                         char** argv,
                         const std::function<void(const std::function<void()>& body)>& around,
                         const std::function<void(const std::string& home)>& setUp,
                         const std::function<void()>& tearDown);

// A home for benchmarks that set up lazily inside a benchmark (BENCHMARK_MAIN programs): made
// and the global object created on the first call.
void EnsureBenchHome();
