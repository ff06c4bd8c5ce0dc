#pragma once

#include "core/common/TumbralTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TSystemType;
class TTumbralJob;

// One row of the hardware totals (the bill of materials of a job or of a list of keys and locks):
// the count in decimal, the multiplication sign and the caption, all translated. A heading row
// has an empty count and sign; its caption names the group of rows under it.
struct RHardwareTotalsRow
{
    std::string Count;
    std::string Times;
    std::string Caption;

    bool IsHeading() const { return Count.empty(); }

    bool operator==(const RHardwareTotalsRow&) const = default;
};

using AHardwareTotalsRows = std::vector<RHardwareTotalsRow>;

// How the rows read. The job window writes "x" and ends the pin-kind headings with ":"; a printed
// report writes " x " everywhere and no ":". Rows of further groups (the parts that composite
// and manufacturer types count by name) always take " x ", and their headings never a ":".
struct THardwareTotalsStyle
{
    std::string Times = "x";
    bool HeadingColon = true;

    static THardwareTotalsStyle Window() { return {}; }

    static THardwareTotalsStyle Print() { return {" x ", false}; }
};

// Lines to count: a record and the number of copies (quantities below 1 count nothing).
using AKeyQuantities = std::vector<std::pair<const RKey*, int32_t>>;
using ALockQuantities = std::vector<std::pair<const RLock*, int32_t>>;

// The rows, in this order:
// - "Key Blanks", always;
// - "Lock Cylinders": cylinders without hardware, when there are any;
// - one row per hardware item of the project's list with cylinders: "part - description";
// - per pin kind with counts (bottom, master, control, driver, snake, side, top pins): a heading
//   and one row per size: bottom pins "pin" and the in-line type's cut symbol (a type that is not
//   in-line: the size index); master, control and driver pins "size" and the index; snake, side
//   and top pins "pin" and index + 1. The Corbin Russwin core counts control pins as "pin" and
//   index - 6 ("+2" above 0) and driver pins as "size" and 7 - index;
// - per further group with counts: its caption (a phrase code when the language has it) and one
//   row per name in byte order.
AHardwareTotalsRows HardwareTotalsRows(const TSystemType& type,
                                       const THardwareCounter& counter,
                                       const THardwareTotalsStyle& style);

// Counts the lines into the type's Counter (cleared first, one tally per hardware item) through
// AddKeyToTotals and AddLockToTotals, and gives its rows. With useDefaultHardware a lock without
// hardware counts under the project's default hardware.
AHardwareTotalsRows HardwareTotals(TSystemType& type,
                                   const AKeyQuantities& keys,
                                   const ALockQuantities& locks,
                                   bool useDefaultHardware,
                                   const THardwareTotalsStyle& style);

// A job's lines with their quantities, counted by the project's system type (none: no rows). A job
// line's hardware is its own (new lines copy the lock's or the default), so a line without hardware
// counts under "Lock Cylinders".
AHardwareTotalsRows JobHardwareTotals(const TTumbralJob& job, const THardwareTotalsStyle& style);
