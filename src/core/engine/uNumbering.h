#pragma once

#include "core/common/uClassRegistry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Numbering schemes name the keys and locks of a system a wizard builds, from each key's
// place in the hierarchy.

class TNumberingSystem;

// A registered numbering scheme class: its class name (what the wizards remember in the
// setting "LastNumberingSystem"), the phrase code of its display name and a way to make one.
struct TNumberingSystemClass
{
    std::string ClassName;  // for example "TNumbering_Serial"
    std::string SchemeName; // phrase code, for example "NumberingSystem-Serial"
    std::function<std::unique_ptr<TNumberingSystem>()> Create;
};

class TNumberingSystem
{
public:
    virtual ~TNumberingSystem() = default;

    // Levels of the system, the top key included (2, 3 or 4 in practice).
    int32_t Levels = 0;
    // The key's 0-based index among its siblings at each level below the top; empty for the
    // top master key.
    std::vector<int32_t> Path;

    // Phrase code of the scheme's name (its class's, unless a scheme says otherwise).
    virtual std::string SchemeName() const { return Class().SchemeName; }

    // Sets the scheme's counters to 0.
    virtual void Reset() {}

    // The number of the key described by Levels and Path.
    virtual std::string KeyNumber() = 0;
    // The number of the lock of the change key just numbered.
    virtual std::string LockNumber() = 0;

    virtual const TNumberingSystemClass& Class() const = 0;

protected:
    int Depth() const { return static_cast<int>(Path.size()); }
};

inline constexpr const char* kLettersAZ = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// N (made non-negative) written with the alphabet as digits, most significant first, where
// the first letter stands for 0: with A to Z, 0 is A, 25 is Z and 26 is BA.
std::string Letters(int64_t n, const std::string& alphabet = kLettersAZ);
// N in decimal, padded on the left with zeros to at least width characters.
std::string ZeroPadded(int64_t n, int width);

// Top "AA"/"A"/"GMK" and letter-digit numbers for systems of 2 to 4 levels; anything else
// counts through "0A", "0B", ...
class TNumbering_USStandard : public TNumberingSystem
{
public:
    static const TNumberingSystemClass& StaticClass();

    const TNumberingSystemClass& Class() const override { return StaticClass(); }

    void Reset() override;
    std::string KeyNumber() override;
    std::string LockNumber() override;

protected:
    virtual const std::string& Alphabet() const;
    // The regular number for 2 to 4 levels, empty when Levels and Path fit none of them.
    std::string RegularNumber() const;

    int32_t m_fallbackCounter = 0;
    std::string m_lastFallback;
};

// US standard without the letters I, L, O and Q, which read like digits.
class TNumbering_USSelective : public TNumbering_USStandard
{
public:
    static const TNumberingSystemClass& StaticClass();

    const TNumberingSystemClass& Class() const override { return StaticClass(); }

protected:
    const std::string& Alphabet() const override;
};

// "TMK", then letters, 4 digits and letters by level: A, A0001, A0001B.
class TNumbering_AlphaNumeric : public TNumberingSystem
{
public:
    static const TNumberingSystemClass& StaticClass();

    const TNumberingSystemClass& Class() const override { return StaticClass(); }

    std::string KeyNumber() override;
    std::string LockNumber() override;
};

// "TMK", "GMK01", "MK01" and change keys 0001, 0002, ... counted across the whole system; a
// change key's lock carries the key's number.
class TNumbering_Serial : public TNumberingSystem
{
public:
    static const TNumberingSystemClass& StaticClass();

    const TNumberingSystemClass& Class() const override { return StaticClass(); }

    void Reset() override;
    std::string KeyNumber() override;
    std::string LockNumber() override;

private:
    int32_t m_changeCounter = 0;
    int32_t m_masterCounter = 0;
    int32_t m_grandMasterCounter = 0;
};

// "M", "M1", "M1.1", "M1.1.2": the path written out with dots.
class TNumbering_Europe : public TNumberingSystem
{
public:
    static const TNumberingSystemClass& StaticClass();

    const TNumberingSystemClass& Class() const override { return StaticClass(); }

    std::string KeyNumber() override;
    std::string LockNumber() override;
};

// M&C Holland: top "GHS", other keys "HS1", "HS2", ..., locks "C1", "C2", ...
class TNumbering_MCHolland : public TNumberingSystem
{
public:
    static const TNumberingSystemClass& StaticClass();

    const TNumberingSystemClass& Class() const override { return StaticClass(); }

    void Reset() override;
    std::string KeyNumber() override;
    std::string LockNumber() override;

private:
    int32_t m_keyCounter = 0;
    int32_t m_lockCounter = 0;
};

// Registry of numbering scheme classes, in registration order; never emptied. The functions
// below forward to it.
TClassRegistry<TNumberingSystemClass>& NumberingSystemClasses();
int RegisterNumberingSystem(const TNumberingSystemClass* cls);
int NumberingSystemCount();
// Raises std::out_of_range "NumberSystems Index out of bounds <index>" outside the range.
const TNumberingSystemClass* GetNumberingSystem(int index);
// The registered class with this class name, or null; its position, or -1.
const TNumberingSystemClass* FindNumberingSystem(const std::string& className);
int IndexOfNumberingSystem(const std::string& className);

// Registers the built-in schemes in their fixed order (US selective, US standard,
// alphanumeric, serial, European, M&C Holland).
void RegisterNumberingSystems();
