/*
 * Keeps a bit-sliced index of locks and keys for fast opening checks. There is one row for each
 * chamber and cut value. A lock row is a bitset over lock slots with a bit set where that lock has
 * a shear line at that value in that chamber. A key row is a bitset over key slots with a bit set
 * where that key has that cut. Each row also has a population count. The source data sits beside
 * the rows: one value bitmask per chamber for each lock, and one cut byte per chamber for each
 * key, with kNoCut marking an empty key slot. Reset must come first, because it fixes the chamber
 * and value counts and the row count. SetLock, SetKey and the clear calls update the rows, counts
 * and presence bits together, and Consistent rebuilds everything from the source data to check it.
 */
#include "core/engine/uOpeningIndex.h"

namespace {

inline size_t Words(size_t slots)
{
    // Rounds up, so 64 slots need 1 word and 65 need 2.
    return (slots + 63) / 64;
}

inline void SetBit(uint64_t* row, size_t slot)
{
    // Bit slot % 64 of word slot / 64; the callers must have grown the row to cover the slot.
    row[slot / 64] |= uint64_t{1} << (slot % 64);
}

inline void ClearBit(uint64_t* row, size_t slot)
{
    row[slot / 64] &= ~(uint64_t{1} << (slot % 64));
}

inline bool TestBit(const uint64_t* row, size_t slot)
{
    return (row[slot / 64] >> (slot % 64)) & 1;
}

// Values are clamped to at most 64, so 0xFF never clashes with a real cut.
constexpr uint8_t kNoCut = 0xFF;

} // namespace

void TOpeningIndex::Reset(int chambers, int values, size_t lockSlots, size_t keySlots)
{
    // Each chamber's lock lines are one uint64_t with a bit per value, so neither count can pass
    // 64.
    m_chambers = std::clamp(chambers, 0, 64);
    m_values = std::clamp(values, 0, 64);
    // Shifting by 64 would be undefined, hence the all-ones case. For example, 5 values give the
    // mask 0x1F.
    m_valueMask = m_values >= 64 ? ~uint64_t{0} : (uint64_t{1} << m_values) - 1;
    const size_t rows = static_cast<size_t>(m_chambers) * static_cast<size_t>(m_values);

    m_lockSlots = 0;
    m_lockWords = 0;
    m_lockRows.clear();
    m_lockCount.assign(rows, 0);
    m_lockLines.clear();

    m_keySlots = 0;
    m_keyWords = 0;
    m_keyRows.clear();
    m_keyCount.assign(rows, 0);
    m_keyCuts.clear();
    m_keyPresent.clear();
    m_keyWordsUsed.clear();
    m_keysPresent = 0;

    GrowLocks(lockSlots);
    GrowKeys(keySlots);
}

void TOpeningIndex::Regrow(std::vector<uint64_t>& bits,
                           size_t rows,
                           size_t oldWords,
                           size_t newWords)
{
    // Each row keeps its old words at the start of a wider row, and the new words start at zero.
    // bits must hold rows * oldWords entries.
    std::vector<uint64_t> grown(rows * newWords, 0);
    for (size_t r = 0; r < rows; ++r)
        std::copy_n(bits.begin() + static_cast<std::ptrdiff_t>(r * oldWords),
                    oldWords,
                    grown.begin() + static_cast<std::ptrdiff_t>(r * newWords));
    bits.swap(grown);
}

void TOpeningIndex::GrowLocks(size_t slots)
{
    if (slots <= m_lockSlots)
        return;
    size_t words = Words(slots);
    if (words > m_lockWords) {
        // Room for growth, so that adding locks one by one does not copy every time.
        size_t grown = m_lockWords == 0 ? words : std::max(words, m_lockWords + m_lockWords / 2);
        // The row count comes from m_lockCount, whose size Reset fixed at chambers times values.
        Regrow(m_lockRows, m_lockCount.size(), m_lockWords, grown);
        m_lockWords = grown;
    }
    m_lockLines.resize(slots * static_cast<size_t>(m_chambers), 0);
    m_lockSlots = slots;
}

void TOpeningIndex::GrowKeys(size_t slots)
{
    if (slots <= m_keySlots)
        return;
    size_t words = Words(slots);
    if (words > m_keyWords) {
        size_t grown = m_keyWords == 0 ? words : std::max(words, m_keyWords + m_keyWords / 2);
        Regrow(m_keyRows, m_keyCount.size(), m_keyWords, grown);
        m_keyPresent.resize(grown, 0);
        // m_keyWordsUsed has one bit per word of m_keyPresent, so 70 words of presence need 2
        // words here.
        m_keyWordsUsed.resize(Words(grown), 0);
        m_keyWords = grown;
    }
    // New key slots start as empty, with every chamber set to kNoCut.
    m_keyCuts.resize(slots * static_cast<size_t>(m_chambers), kNoCut);
    m_keySlots = slots;
}

void TOpeningIndex::SetLock(size_t slot, const TLines& lines)
{
    GrowLocks(slot + 1);
    uint64_t* stored = m_lockLines.data() + slot * static_cast<size_t>(m_chambers);
    for (int c = 0; c < m_chambers; ++c) {
        // Chambers missing from lines count as no shear lines, and bits at or above the value
        // count are dropped.
        uint64_t now = static_cast<size_t>(c) < lines.size() ? lines[static_cast<size_t>(c)] : 0;
        now &= m_valueMask;
        // Only the bits that changed touch the rows and counts. For example, stored 0b0110 and now
        // 0b0011 give changed 0b0101: value 0 is set and value 2 is cleared. changed &= changed -
        // 1 removes the lowest bit on each pass.
        uint64_t changed = now ^ stored[c];
        for (; changed; changed &= changed - 1) {
            int v = std::countr_zero(changed);
            size_t r = Row(c, v);
            uint64_t* row = m_lockRows.data() + r * m_lockWords;
            if ((now >> v) & 1) {
                SetBit(row, slot);
                ++m_lockCount[r];
            } else {
                ClearBit(row, slot);
                --m_lockCount[r];
            }
        }
        stored[c] = now;
    }
}

void TOpeningIndex::ClearLock(size_t slot)
{
    // A slot past the capacity never held lines; an existing slot stays allocated, just with no
    // lines.
    if (slot < m_lockSlots)
        SetLock(slot, {});
}

TOpeningIndex::TLines TOpeningIndex::LockLines(size_t slot) const
{
    TLines lines;
    LockLines(slot, lines);
    return lines;
}

void TOpeningIndex::LockLines(size_t slot, TLines& lines) const
{
    // An unknown slot gives m_chambers zeros rather than an empty vector.
    lines.assign(static_cast<size_t>(m_chambers), 0);
    if (slot < m_lockSlots)
        std::copy_n(m_lockLines.begin() + static_cast<std::ptrdiff_t>(slot * m_chambers),
                    m_chambers,
                    lines.begin());
}

void TOpeningIndex::SetKey(size_t slot, const TCutArray& cuts)
{
    // The old key is removed before the checks, so a rejected key leaves the slot empty. Cuts past
    // m_chambers are ignored.
    ClearKey(slot);
    if (m_chambers <= 0 || cuts.size() < static_cast<size_t>(m_chambers))
        return;
    for (int c = 0; c < m_chambers; ++c)
        if (cuts[static_cast<size_t>(c)] >= m_values)
            return;
    GrowKeys(slot + 1);
    uint8_t* stored = m_keyCuts.data() + slot * static_cast<size_t>(m_chambers);
    for (int c = 0; c < m_chambers; ++c) {
        stored[c] = cuts[static_cast<size_t>(c)];
        size_t r = Row(c, stored[c]);
        SetBit(m_keyRows.data() + r * m_keyWords, slot);
        ++m_keyCount[r];
    }
    SetBit(m_keyPresent.data(), slot);
    // A word's bit is set once any slot in that word holds a key.
    SetBit(m_keyWordsUsed.data(), slot / 64);
    ++m_keysPresent;
}

void TOpeningIndex::ClearKey(size_t slot)
{
    if (!HasKey(slot))
        return;
    uint8_t* stored = m_keyCuts.data() + slot * static_cast<size_t>(m_chambers);
    for (int c = 0; c < m_chambers; ++c) {
        size_t r = Row(c, stored[c]);
        ClearBit(m_keyRows.data() + r * m_keyWords, slot);
        --m_keyCount[r];
        stored[c] = kNoCut;
    }
    ClearBit(m_keyPresent.data(), slot);
    // The used bit clears only when its whole 64-slot word of presence is empty.
    if (m_keyPresent[slot / 64] == 0)
        ClearBit(m_keyWordsUsed.data(), slot / 64);
    --m_keysPresent;
}

bool TOpeningIndex::HasKey(size_t slot) const
{
    // The bound check comes first, because m_keyPresent only covers the grown slots.
    return slot < m_keySlots && TestBit(m_keyPresent.data(), slot);
}

TOpeningIndex::TCutArray TOpeningIndex::KeyCuts(size_t slot) const
{
    if (!HasKey(slot))
        return {};
    auto first = m_keyCuts.begin() + static_cast<std::ptrdiff_t>(slot * m_chambers);
    return TCutArray(first, first + m_chambers);
}

bool TOpeningIndex::Consistent() const
{
    std::vector<uint64_t> lockRows(m_lockRows.size(), 0), keyRows(m_keyRows.size(), 0);
    std::vector<uint32_t> lockCount(m_lockCount.size(), 0), keyCount(m_keyCount.size(), 0);
    for (size_t s = 0; s < m_lockSlots; ++s) {
        for (int c = 0; c < m_chambers; ++c) {
            uint64_t lines = m_lockLines[s * static_cast<size_t>(m_chambers) + c];
            if (lines & ~m_valueMask)
                return false;
            for (; lines; lines &= lines - 1) {
                size_t r = Row(c, std::countr_zero(lines));
                SetBit(lockRows.data() + r * m_lockWords, s);
                ++lockCount[r];
            }
        }
    }
    std::vector<uint64_t> present(m_keyPresent.size(), 0), used(m_keyWordsUsed.size(), 0);
    size_t keys = 0;
    for (size_t s = 0; s < m_keySlots; ++s) {
        const uint8_t* cuts = m_keyCuts.data() + s * static_cast<size_t>(m_chambers);
        // A key slot must be all kNoCut or all valid cuts. A mix, or a cut at or above m_values,
        // makes the index inconsistent.
        bool any = m_chambers > 0 && cuts[0] != kNoCut;
        for (int c = 0; c < m_chambers; ++c) {
            if ((cuts[c] != kNoCut) != any || (any && cuts[c] >= m_values))
                return false;
            if (!any)
                continue;
            size_t r = Row(c, cuts[c]);
            SetBit(keyRows.data() + r * m_keyWords, s);
            ++keyCount[r];
        }
        if (any) {
            SetBit(present.data(), s);
            SetBit(used.data(), s / 64);
            ++keys;
        }
    }
    // The rebuilt vectors have the same sizes, so padding words past the last slot must also be
    // zero in the stored rows.
    return lockRows == m_lockRows && keyRows == m_keyRows && lockCount == m_lockCount
           && keyCount == m_keyCount && present == m_keyPresent && used == m_keyWordsUsed
           && keys == m_keysPresent;
}
