#pragma once

#include <cstdint>
#include <random>

// Date-times are days since 1899-12-30, the fraction being the time of day.
using TDateTime = double;

constexpr double kOneSecond = 1.0 / 86400.0;

// Clock and randomness of the program. One random engine, seeded once; tests fix the seed.
class TClock
{
public:
    virtual ~TClock() = default;
    virtual TDateTime Now() const;

    std::mt19937_64& Random() { return m_random; }

    void Seed(uint64_t seed) { m_random.seed(seed); }

    // Uniform integer in [low, high].
    int RandomInt(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }

protected:
    std::mt19937_64 m_random{std::random_device{}()};
};

TClock& GlobalClock();
// Installs another clock (tests); null restores the system clock.
void SetGlobalClock(TClock* clock);

// Date helpers over the day-count form.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms);
bool TryEncodeDateTime(
    int year, int month, int day, int hour, int minute, int second, int ms, TDateTime& result);
void DecodeDateTime(
    TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& ms);
