#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// Which locks a key's cuts open and which keys a lock's shear lines let in, for hardware where a
// key opens a lock exactly when, in every chamber, its cut is one of the lock's shear lines.
//
// Per chamber and cut value there is one row of bits over the lock slots (the locks that have
// that value as a shear line in that chamber) and one row over the key slots (the keys cut to
// that value there). The locks a cut array opens are then the AND of one row per chamber; the
// keys that get into a set of shear lines are an AND over the chambers of ORs of rows. The rows
// of each side lie in one block, row after row, so the inner loops walk plain words. Slots are
// positions chosen by the caller; the index knows nothing of the records behind them.
class TOpeningIndex
{
public:
    using TLines = std::vector<uint64_t>; // one set per chamber, bit v for cut value v
    using TCutArray = std::vector<uint8_t>;

    // Empties the index for cuts of `values` values (at most 64) in `chambers` chambers.
    void Reset(int chambers, int values, size_t lockSlots = 0, size_t keySlots = 0);

    int Chambers() const { return m_chambers; }

    int Values() const { return m_values; }

    size_t LockSlots() const { return m_lockSlots; }

    size_t KeySlots() const { return m_keySlots; }

    // Makes room for at least this many slots (new slots are empty).
    void GrowLocks(size_t slots);
    void GrowKeys(size_t slots);

    // A lock's shear lines; sets past the chambers are ignored, bits past the values never match.
    // Only the rows whose bit changes are touched, so lines may shrink as well as grow.
    void SetLock(size_t slot, const TLines& lines);
    void ClearLock(size_t slot);
    TLines LockLines(size_t slot) const;
    void LockLines(size_t slot, TLines& lines) const;

    // A key's cuts. A key with fewer cuts than chambers, or a cut past the values, opens nothing
    // and sits in no row; an empty array clears the slot.
    void SetKey(size_t slot, const TCutArray& cuts);
    void ClearKey(size_t slot);
    bool HasKey(size_t slot) const;
    TCutArray KeyCuts(size_t slot) const;

    // Calls visit(slot) for every lock the cuts open, in rising slot order, until visit returns
    // true; returns whether it did.
    template <class TVisit>
    bool AnyLockOpenedBy(const TCutArray& cuts, TVisit&& visit) const;
    // Calls visit(slot) for every key that opens the shear lines, in rising slot order, until
    // visit returns true; returns whether it did.
    template <class TVisit>
    bool AnyKeyOpening(const TLines& lines, TVisit&& visit) const;

    // The slot contents and every row agree with a rebuild from the contents (for tests).
    bool Consistent() const;

private:
    size_t Row(int chamber, int value) const
    {
        return static_cast<size_t>(chamber) * static_cast<size_t>(m_values)
               + static_cast<size_t>(value);
    }

    static void Regrow(std::vector<uint64_t>& bits, size_t rows, size_t oldWords, size_t newWords);

    int m_chambers = 0;
    int m_values = 0;
    uint64_t m_valueMask = 0;

    size_t m_lockSlots = 0;
    size_t m_lockWords = 0;
    std::vector<uint64_t> m_lockRows;  // chambers x values rows of m_lockWords words
    std::vector<uint32_t> m_lockCount; // set bits per row
    std::vector<uint64_t> m_lockLines; // per slot, one set per chamber

    size_t m_keySlots = 0;
    size_t m_keyWords = 0;
    std::vector<uint64_t> m_keyRows;
    std::vector<uint32_t> m_keyCount;
    std::vector<uint8_t> m_keyCuts;       // per slot, one cut per chamber
    std::vector<uint64_t> m_keyPresent;   // one bit per key slot in a row
    std::vector<uint64_t> m_keyWordsUsed; // one bit per word of m_keyPresent that is not zero
    size_t m_keysPresent = 0;
};

template <class TVisit>
bool TOpeningIndex::AnyLockOpenedBy(const TCutArray& cuts, TVisit&& visit) const
{
    if (m_chambers <= 0 || cuts.size() < static_cast<size_t>(m_chambers))
        return false;
    // The sparsest rows first: most words are settled by the first one or two.
    const uint64_t* rows[64];
    uint32_t counts[64];
    for (int c = 0; c < m_chambers; ++c) {
        int v = cuts[static_cast<size_t>(c)];
        if (v >= m_values)
            return false;
        size_t r = Row(c, v);
        uint32_t n = m_lockCount[r];
        if (n == 0)
            return false;
        int i = c;
        while (i > 0 && counts[i - 1] > n) {
            counts[i] = counts[i - 1];
            rows[i] = rows[i - 1];
            --i;
        }
        counts[i] = n;
        rows[i] = m_lockRows.data() + r * m_lockWords;
    }
    const uint64_t* first = rows[0];
    for (size_t w = 0; w < m_lockWords; ++w) {
        uint64_t x = first[w];
        for (int c = 1; x && c < m_chambers; ++c)
            x &= rows[c][w];
        while (x) {
            size_t slot = w * 64 + static_cast<size_t>(std::countr_zero(x));
            if (visit(slot))
                return true;
            x &= x - 1;
        }
    }
    return false;
}

template <class TVisit>
bool TOpeningIndex::AnyKeyOpening(const TLines& lines, TVisit&& visit) const
{
    if (m_chambers <= 0 || m_keysPresent == 0 || lines.size() < static_cast<size_t>(m_chambers))
        return false;

    // Per chamber the rows of the values the lines hold; a chamber that lets every present key
    // pass filters nothing and is left out, and the chambers letting the fewest keys pass go first.
    struct TChamber
    {
        size_t firstRow;
        uint64_t values;
        size_t keys;
    };

    TChamber chambers[64];
    int used = 0;
    for (int c = 0; c < m_chambers; ++c) {
        uint64_t values = lines[static_cast<size_t>(c)] & m_valueMask;
        size_t keys = 0;
        for (uint64_t v = values; v; v &= v - 1)
            keys += m_keyCount[Row(c, std::countr_zero(v))];
        if (keys == 0)
            return false;
        if (keys == m_keysPresent)
            continue;
        TChamber item{Row(c, 0), values, keys};
        int i = used++;
        while (i > 0 && chambers[i - 1].keys > keys) {
            chambers[i] = chambers[i - 1];
            --i;
        }
        chambers[i] = item;
    }
    for (size_t u = 0; u < m_keyWordsUsed.size(); ++u) {
        for (uint64_t summary = m_keyWordsUsed[u]; summary; summary &= summary - 1) {
            size_t w = u * 64 + static_cast<size_t>(std::countr_zero(summary));
            uint64_t x = m_keyPresent[w];
            for (int c = 0; x && c < used; ++c) {
                uint64_t y = 0;
                for (uint64_t v = chambers[c].values; v; v &= v - 1) {
                    size_t r = chambers[c].firstRow + static_cast<size_t>(std::countr_zero(v));
                    y |= m_keyRows[r * m_keyWords + w];
                }
                x &= y;
            }
            while (x) {
                size_t slot = w * 64 + static_cast<size_t>(std::countr_zero(x));
                if (visit(slot))
                    return true;
                x &= x - 1;
            }
        }
    }
    return false;
}
