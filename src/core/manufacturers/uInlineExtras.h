#pragma once

#include "core/engine/uSystemType_GenericInline.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Pieces the manufacturers' in-line types share: the in-line cut rules on the chamber part of a
// longer cut array, pin patterns of side and top pins, and the counting of cylinders.

// The in-line cut rules on the first `count` entries of cuts (the chambers), against the master
// key's first `count` cuts.
bool InlineRulesHold(const TSystemType_GenericInline& type,
                     const TCuts& cuts,
                     size_t count,
                     bool isMaster);

// Number of set bits among the lowest `bits` bits.
int PinCount(uint32_t mask, int bits = 8);

// The pin patterns a family under a master with the pins `mask` progresses through: every subset
// of mask with k pins, ascending, where k follows from the master's number of pins by `kOf`
// (0: no patterns).
std::vector<uint8_t> PinPatterns(uint32_t mask, int bits, int (*kOf)(int pins));

// One odometer step of a pin-pattern position (side or top pins). Returns true when the
// position carries into the next one.
bool PatternStep(uint8_t& value, uint8_t base, const std::vector<uint8_t>& patterns);

// The cylinder and its hardware of a lock for job totals, as the in-line type counts them.
void AddCylinderToTotals(const TTumbralFile& file,
                         const RLock* lock,
                         int32_t quantity,
                         THardwareCounter& counter);

// Bottom and master pins of chamber texts (first character the bottom pin, the rest masters).
void AddChamberPinsToTotals(const std::vector<std::string>& chambers,
                            size_t count,
                            int32_t quantity,
                            THardwareCounter& counter);

// The number after the n-th "^" of a pinning text (0 when there is none).
int PinningMask(const std::string& pinning, int n);

// A shear-line set holding one cut index (0 for an index outside 0..31).
inline uint64_t CutBit(int index)
{
    return (index >= 0 && index < 32) ? (uint64_t{1} << index) : 0;
}

// Pin stacks of pin chart rows as the in-line type draws them, from Rect's top-left corner;
// Rect becomes the drawn area. False (Rect collapsed) for no rows.
bool DrawPinStacks(TCanvas& canvas,
                   const APinningRows& rows,
                   int deepestCut,
                   const std::function<std::string(int value, TPinningRowType type)>& pinText,
                   TRect& rect);

// A row of extra pins (snake, side or top pins) right of the area drawn so far: one column per
// pin, a pin of `heights[i]` (0: absent) steps and its caption under it. Rect grows to the right
// and down as needed.
void DrawExtraPins(TCanvas& canvas,
                   const std::vector<int>& heights,
                   const std::vector<std::string>& captions,
                   TColor colour,
                   TRect& rect);

// A dimple key seen from above (the 7x7 picture): a six-sided outline with one dimple per
// chamber, as deep as its cut, and the symbols above. Rect becomes the drawn area.
void DrawDimpleKey(TCanvas& canvas,
                   const TCuts& cuts,
                   const TSystemType_GenericInline& type,
                   TRect& rect);
