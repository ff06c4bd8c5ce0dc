/*
 * Holds the behaviour shared by every axis kind of a composite system. A process-wide registry
 * keeps the axis classes and finds them by class name. The TAxis defaults either pass the call to
 * the owning composite (change notice, freeze check, loading state, current chamber flags, top
 * master key) or act on the axis's own chamber range, FirstChamber..LastChamber, inside the
 * composite's shared arrays. A chamber-count change makes the owner recompute chamber ranges. Pin
 * values are written one character each: '0'-'9', then 'A' onward.
 */
#include "core/engine/composite/uAxis.h"

#include "core/common/TumbralTranslate.h"
#include "core/engine/composite/uSystemType_Composite.h"

#include <algorithm>

TClassRegistry<TAxisClass>& AxisClasses()
{
    // A function-local static, so the registry is built on first use whatever the order of static
    // initialisation.
    static TClassRegistry<TAxisClass> registry("Axis class index out of bounds ");
    return registry;
}

int RegisterAxisClass(const TAxisClass* cls)
{
    return AxisClasses().Register(cls);
}

const TAxisClass* FindAxisClass(const std::string& className)
{
    return AxisClasses().Find([&](const TAxisClass& c) { return c.ClassName == className; });
}

// Returns def both when the name is absent and when its text is not a decimal number, so
// "ChamberCount=x" reads as def.
int AxisSettingInt(const std::vector<RCommaValue>& values, const std::string& name, int def)
{
    const std::string* text = FindCommaValue(values, name);
    int value = 0;
    return text && ParseDecimal(*text, value) ? value : def;
}

TAxis::TAxis(TSystemType_Composite& owner, std::string axisName, std::string caption)
    : Owner(owner)
    , AxisName(std::move(axisName))
    , Caption(std::move(caption))
{}

TAxis::~TAxis() = default;

void TAxis::AxisChanged()
{
    Owner.AxisSettingsChanged();
}

void TAxis::SetChamberCount(int32_t n)
{
    // The clamp runs before the comparison, so 0 becomes 1 and 25 becomes 20, and a value that
    // clamps to the current count returns before the freeze check.
    n = std::clamp(n, 1, 20);
    if (n == ChamberCount)
        return;
    CheckNotFrozen();
    ChamberCount = n;
    Owner.RecomputeChamberRanges();
}

// No range check: 0..9 give '0'..'9', and 10 gives 'A', 15 gives 'F'.
char TAxis::PinDigit(int value) const
{
    return value < 10 ? static_cast<char>('0' + value) : static_cast<char>('A' + value - 10);
}

// Inverse of PinDigit: '7' gives 7 and 'A' (65) gives 10. Non-digits below 'A' give -1. Lowercase
// letters are not folded: 'a' gives 42.
int TAxis::PinValue(char ch) const
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    unsigned char u = static_cast<unsigned char>(ch);
    return u >= 'A' ? u - 55 : -1;
}

void TAxis::ClearShearLines(TShearLines& shearLines) const
{
    // Also bounded by the array's size, so a short shearLines is cleared only as far as it
    // reaches.
    for (int32_t c = FirstChamber; c <= LastChamber && c < static_cast<int32_t>(shearLines.size());
         ++c)
        shearLines[static_cast<size_t>(c)] = 0;
}

void TAxis::InitialChamberFlags(const RCuts& node, std::vector<uint8_t>& flags)
{
    // resize keeps existing entries and only new ones start at 0. A chamber becomes 0 when the
    // node's cut equals the master key's cut; otherwise, including without a usable master key, it
    // becomes 2.
    flags.resize(static_cast<size_t>(Owner.TotalChambers), 0);
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        size_t i = static_cast<size_t>(c);
        int t = Tmk(c);
        flags[i] = (i < node.cuts.size() && t >= 0 && node.cuts[i] == t) ? 0 : 2;
    }
    DecideRotating();
}

bool TAxis::DrawKeyPart(TCanvas&, const RKey*, TRect& rect)
{
    // Collapsing the rect to its top-left corner is how a kind reports that it drew nothing.
    rect.right = rect.left;
    rect.bottom = rect.top;
    return false;
}

bool TAxis::DrawLockPart(TCanvas&, const RLock*, TRect& rect)
{
    rect.right = rect.left;
    rect.bottom = rect.top;
    return false;
}

// The chamber number counts '/'-separated fields: for "12/3/45", chamber 0 gives "12", chamber 2
// gives "45" and chamber 3 gives "" because there is no third '/'.
std::string TAxis::PinningPart(const RLock* lock, int32_t chamber) const
{
    if (!lock)
        return {};
    const std::string& p = lock->lock_pinning;
    size_t pos = 0;
    for (int32_t i = 0; i < chamber; ++i) {
        pos = p.find('/', pos);
        if (pos == std::string::npos)
            return {};
        ++pos;
    }
    size_t end = p.find('/', pos);
    return p.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

std::string TAxis::Translated(const std::string& code) const
{
    return Translate(code);
}

int TAxis::Tmk(int32_t chamber) const
{
    // A master key whose length differs from TotalChambers is treated as absent, so a stale key is
    // never indexed.
    const TCuts& tmk = Owner.TopMasterCuts;
    if (chamber < 0 || static_cast<size_t>(chamber) >= tmk.size()
        || tmk.size() != static_cast<size_t>(Owner.TotalChambers))
        return -1;
    return tmk[static_cast<size_t>(chamber)];
}

const std::vector<uint8_t>& TAxis::Flags() const
{
    return Owner.CurrentFlags();
}

void TAxis::CheckNotFrozen() const
{
    Owner.CheckChangeAllowed();
}

bool TAxis::Loading() const
{
    return Owner.Loading();
}
