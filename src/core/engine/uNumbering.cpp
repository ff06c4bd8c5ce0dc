/*
 * Gives keys and locks their numbers under several naming schemes, and keeps a registry of the
 * scheme classes. A wizard sets Levels and Path on one scheme object for each key and asks
 * KeyNumber. For a change key it then asks LockNumber. The US standard, serial and M&C Holland
 * schemes keep counters between these calls. Reset zeroes those counters, so the order of the
 * calls decides the numbers that come out. Letters and ZeroPadded are the shared digit writers.
 * RegisterNumberingSystems fills the registry in a fixed order, and the lookup functions read it
 * by position or by class name.
 */
#include "core/engine/uNumbering.h"

namespace {

std::string Decimal(int64_t n)
{
    return std::to_string(n);
}

template <class T>
TNumberingSystemClass MakeClass(const char* className, const char* schemeName)
{
    // The factory lambda makes a new, default-built scheme of type T each time it is called.
    return {className, schemeName, [] { return std::make_unique<T>(); }};
}

} // namespace

std::string Letters(int64_t n, const std::string& alphabet)
{
    // An empty alphabet has no digits to write with, so the result is empty.
    if (alphabet.empty())
        return {};
    // Negating in unsigned arithmetic keeps INT64_MIN from overflowing.
    uint64_t value = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    const uint64_t base = alphabet.size();
    std::string result;
    // The do-while writes at least one digit, so 0 gives the first letter. Tracing 26 with A to Z:
    // 26 % 26 = 0 gives "A" and leaves 1, then 1 gives "B" in front, so the result is "BA".
    do {
        result.insert(result.begin(), alphabet[static_cast<size_t>(value % base)]);
        value /= base;
    } while (value != 0);
    return result;
}

std::string ZeroPadded(int64_t n, int width)
{
    std::string text = Decimal(n);
    // A text already at least width long is kept as it is. For example, 7 with width 4 becomes
    // "0007", and 12345 stays "12345".
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return text;
}

const TNumberingSystemClass& TNumbering_USStandard::StaticClass()
{
    static const TNumberingSystemClass cls =
        MakeClass<TNumbering_USStandard>("TNumbering_USStandard", "NumberingSystem-USStandard");
    return cls;
}

const std::string& TNumbering_USStandard::Alphabet() const
{
    // A function-local static, so the reference returned stays valid.
    static const std::string alphabet = kLettersAZ;
    return alphabet;
}

void TNumbering_USStandard::Reset()
{
    m_fallbackCounter = 0;
    m_lastFallback.clear();
}

std::string TNumbering_USStandard::RegularNumber() const
{
    const std::string& abc = Alphabet();
    const int d = Depth();
    // The Path entries are 0-based, so the digit parts add 1. With 2 levels, Path {2} gives "3AA".
    // With 3 levels, Path {1,4} gives "AB5". With 4 levels, Path {0,1,2} gives "AB3". Any other
    // Levels, or a Path deeper than Levels allows, falls through to the empty result.
    switch (Levels) {
    case 2:
        if (d == 0)
            return "AA";
        if (d == 1)
            return Decimal(int64_t{Path[0]} + 1) + "AA";
        break;
    case 3:
        if (d == 0)
            return "A";
        if (d == 1)
            return "A" + Letters(Path[0], abc);
        if (d == 2)
            return "A" + Letters(Path[0], abc) + Decimal(int64_t{Path[1]} + 1);
        break;
    case 4:
        if (d == 0)
            return "GMK";
        if (d == 1)
            return Letters(Path[0], abc);
        if (d == 2)
            return Letters(Path[0], abc) + Letters(Path[1], abc);
        if (d == 3)
            return Letters(Path[0], abc) + Letters(Path[1], abc) + Decimal(int64_t{Path[2]} + 1);
        break;
    default:
        break;
    }
    return {};
}

std::string TNumbering_USStandard::KeyNumber()
{
    std::string number = RegularNumber();
    if (!number.empty())
        return number;
    // The first fallback number is "0A", so the counter is used before it moves on.
    m_lastFallback = "0" + Letters(m_fallbackCounter, Alphabet());
    ++m_fallbackCounter;
    return m_lastFallback;
}

std::string TNumbering_USStandard::LockNumber()
{
    // The lock takes the number its key just got; a fallback key's lock must not use up a
    // fallback number of its own.
    std::string number = RegularNumber();
    // After Reset, and before any fallback key, m_lastFallback is empty, so the lock gets an empty
    // number.
    return number.empty() ? m_lastFallback : number;
}

const TNumberingSystemClass& TNumbering_USSelective::StaticClass()
{
    static const TNumberingSystemClass cls =
        MakeClass<TNumbering_USSelective>("TNumbering_USSelective", "NumberingSystem-USSelective");
    return cls;
}

const std::string& TNumbering_USSelective::Alphabet() const
{
    static const std::string alphabet = "ABCDEFGHJKMNPRSTUVWXYZ";
    return alphabet;
}

const TNumberingSystemClass& TNumbering_AlphaNumeric::StaticClass()
{
    static const TNumberingSystemClass cls = MakeClass<TNumbering_AlphaNumeric>(
        "TNumbering_AlphaNumeric", "NumberingSystem-AlphaNumeric");
    return cls;
}

std::string TNumbering_AlphaNumeric::KeyNumber()
{
    const int d = Depth();
    if (d == 0)
        return "TMK";
    // This uses the default A to Z alphabet. Path {0,4,1} gives "A" + "0005" + "B" = "A0005B".
    // Path entries past the third are ignored.
    std::string number = Letters(Path[0]);
    if (d >= 2)
        number += ZeroPadded(int64_t{Path[1]} + 1, 4);
    if (d >= 3)
        number += Letters(Path[2]);
    return number;
}

std::string TNumbering_AlphaNumeric::LockNumber()
{
    return KeyNumber();
}

const TNumberingSystemClass& TNumbering_Serial::StaticClass()
{
    static const TNumberingSystemClass cls =
        MakeClass<TNumbering_Serial>("TNumbering_Serial", "NumberingSystem-Serial");
    return cls;
}

void TNumbering_Serial::Reset()
{
    m_changeCounter = 0;
    m_masterCounter = 0;
    m_grandMasterCounter = 0;
}

std::string TNumbering_Serial::KeyNumber()
{
    const int d = Depth();
    if (d == 0)
        return "TMK";
    // Grand master and master keys have their own counters, which start at 01 because they are
    // pre-incremented. Every other non-top key takes the next change number.
    if ((Levels == 3 && d == 1) || (Levels == 4 && d == 2))
        return "MK" + ZeroPadded(++m_masterCounter, 2);
    if (Levels == 4 && d == 1)
        return "GMK" + ZeroPadded(++m_grandMasterCounter, 2);
    return ZeroPadded(++m_changeCounter, 4);
}

std::string TNumbering_Serial::LockNumber()
{
    // The lock reads the change counter without moving it, so it must be asked right after its
    // key. Before any change key it gives "0000".
    return ZeroPadded(m_changeCounter, 4);
}

const TNumberingSystemClass& TNumbering_Europe::StaticClass()
{
    static const TNumberingSystemClass cls =
        MakeClass<TNumbering_Europe>("TNumbering_Europe", "NumberingSystem-Europe");
    return cls;
}

std::string TNumbering_Europe::KeyNumber()
{
    std::string number = "M";
    for (size_t i = 0; i < Path.size(); ++i) {
        if (i > 0)
            number += ".";
        // Each 0-based entry is written 1-based, so Path {0,0,1} gives "M1.1.2" and an empty Path
        // gives "M".
        number += Decimal(int64_t{Path[i]} + 1);
    }
    return number;
}

std::string TNumbering_Europe::LockNumber()
{
    return KeyNumber();
}

const TNumberingSystemClass& TNumbering_MCHolland::StaticClass()
{
    static const TNumberingSystemClass cls =
        MakeClass<TNumbering_MCHolland>("TNumbering_MCHolland", "NumberingSystem-MCHolland");
    return cls;
}

void TNumbering_MCHolland::Reset()
{
    m_keyCounter = 0;
    m_lockCounter = 0;
}

std::string TNumbering_MCHolland::KeyNumber()
{
    if (Path.empty())
        return "GHS";
    // Every non-top key moves m_keyCounter, masters included. The lock counter moves only on
    // LockNumber, so HS and C numbers can drift apart.
    return "HS" + Decimal(++m_keyCounter);
}

std::string TNumbering_MCHolland::LockNumber()
{
    return "C" + Decimal(++m_lockCounter);
}

TClassRegistry<TNumberingSystemClass>& NumberingSystemClasses()
{
    // Built on first use, so registering works from any startup order. The text is the start of
    // the out-of-range message.
    static TClassRegistry<TNumberingSystemClass> registry("NumberSystems Index out of bounds ");
    return registry;
}

int RegisterNumberingSystem(const TNumberingSystemClass* cls)
{
    return NumberingSystemClasses().Register(cls);
}

int NumberingSystemCount()
{
    return NumberingSystemClasses().Count();
}

const TNumberingSystemClass* GetNumberingSystem(int index)
{
    return NumberingSystemClasses().Get(index);
}

int IndexOfNumberingSystem(const std::string& className)
{
    return NumberingSystemClasses().IndexOf(
        [&](const TNumberingSystemClass& cls) { return cls.ClassName == className; });
}

const TNumberingSystemClass* FindNumberingSystem(const std::string& className)
{
    const int index = IndexOfNumberingSystem(className);
    // A name that is not found (index -1) maps to null instead of reaching the range check in Get.
    return index < 0 ? nullptr : GetNumberingSystem(index);
}

void RegisterNumberingSystems()
{
    // The registry keeps registration order, so these calls fix the positions GetNumberingSystem
    // takes: US selective is 0 and M&C Holland is 5.
    RegisterNumberingSystem(&TNumbering_USSelective::StaticClass());
    RegisterNumberingSystem(&TNumbering_USStandard::StaticClass());
    RegisterNumberingSystem(&TNumbering_AlphaNumeric::StaticClass());
    RegisterNumberingSystem(&TNumbering_Serial::StaticClass());
    RegisterNumberingSystem(&TNumbering_Europe::StaticClass());
    RegisterNumberingSystem(&TNumbering_MCHolland::StaticClass());
}
