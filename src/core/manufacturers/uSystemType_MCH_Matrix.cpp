// M&C Holland Matrix: the snake table, settings, cut conversions and rules, and the generator's
// snake step.
#include "core/manufacturers/uSystemType_MCH_Matrix.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uClock.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uPresets.h"
#include "core/engine/uSettingsText.h"
#include "core/manufacturers/uInlineExtras.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

// Implements the Matrix type over the generic in-line type: a key's cut array is kDimples dimple
// depths followed by a kSnakeLength snake sequence from a fixed table, written as the snake's
// two-character code and the dimple symbols. SetSnakeTable parses the table into Snakes plus two
// pointer indexes, sorted by code and by sequence, which the Find functions search. Before
// generation BuildUsableSnakes picks the snakes that may progress from the master key's snake.
// NextCombination then steps dimples with DimpleStep and the snake with SnakeStep in cylinder
// order, like an odometer. Settings keep the hardware-fixed values through SetFixedSettings and
// store the type's own options in a separate row, and the hardware helpers build part numbers and
// descriptions.
const char* const kMatrixRow = "TSystemType_MCH_Matrix";
const char* const kCondorRow = "TSystemType_MCH_Condor";
constexpr int kDimples = TSystemType_MCH_Matrix::kDimples;

// The generator's in-place quicksort by score (the order of equal scores matters: it decides
// which snakes survive the limit).
void SortByScore(std::vector<PSnake>& a, int lo, int hi)
{
    // Sorts a[lo..hi] ascending by score: each pass partitions around the middle element's score,
    // recurses into the left part and loops on the right part until i reaches hi.
    int i = lo;
    do {
        i = lo;
        int j = hi;
        int32_t pivot = a[static_cast<size_t>((lo + hi) / 2)]->score;
        do {
            while (pivot > a[static_cast<size_t>(i)]->score)
                ++i;
            while (pivot < a[static_cast<size_t>(j)]->score)
                --j;
            if (i <= j) {
                std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (lo < j)
            SortByScore(a, lo, j);
        lo = i;
    } while (i < hi);
}

std::string TF(bool value)
{
    return value ? "T" : "F";
}

// Only "yes" and "T" count as true; any other text, empty included, is false.
bool FlagValue(const std::string& value)
{
    return value == "yes" || value == "T";
}

} // namespace

// Parsed by SetSnakeTable: comma-separated entries, each a two-character code followed by
// kSnakeLength digits from 1 to 3.
const char* const TSystemType_MCH_Matrix::kSnakeTable =
    "1A22113,1B23211,1C21132,1D23113,1E12321,1F32132,1G13221,1H33212,1K31122,1M11332,2A22131,"
    "2B23213,2C21312,2D23131,2E12323,2F32312,2G13223,2H11233,2K31322,2M13132,3A22133,3B23231,"
    "3C21332,3D23311,3E32121,3F12133,3G31221,3H13213,3K33122,3M13312,4A22311,4B21123,4C23112,"
    "4D12213,4E32123,4F12313,4G31223,4H13231,4K11323,4M31132,5A22313,5B21321,5C23132,5D12231,"
    "5E32321,5F12331,5G11232,5H31213,5K13123,5M31312,6A22331,6B21323,6C23312,6D12233,6E12132,"
    "6F32113,6G13212,6H31231,6K13321,6M33112,7A21213,7B23121,7C21133,7D32213,7E12312,7F32131,"
    "7G13232,7H11322,7K31123,8A21231,8B23123,8C21313,8D32231,8E12332,8F32311,8G31212,8H13122,"
    "8K31321,9A21233,9B23321,9C21331,9D12123,9E32112,9F11223,9G31232,9H13322,9K33121,AA11112,"
    "AB11113,AC11121,AD11122,AE11123,AF11131,AG11132,AH11133,AK11211,AM11212,BA11213,BB11221,"
    "BC11222,BD11311,BE11312,BF11313,BG11321,BH11331,BK11333,BM12111,CA12112,CB12113,CC12121,"
    "CD12122,CE12131,CF12211,CG12212,CH12221,CK12222,CM12223,DA12232,DB12311,DC12322,DD12333,"
    "DE13111,DF13112,DG13113,DH13121,DK13131,DM13133,EA13211,EB13222,EC11231,ED13233,EE13311,"
    "EF13313,EG13323,EH13331,EK13332,EM13333,FA21111,FB21112,FC21113,FD21121,FE21122,FF21131,"
    "FG21211,FH21212,FK21221,FM21222,GA21223,GB21232,GC21311,GD21322,GE21333,GF22111,GG22112,"
    "GH22121,GK22122,GM22123,HA22211,HB22212,HC22213,HD22221,HE22222,HF22223,HG22231,HH22232,"
    "HK22233,HM22321,KA22322,KB22323,KC22332,KD22333,KE23111,KG23122,KK22312,KM23133,MA23212,"
    "MB23222,MC23232,MD23233,ME22132,MF23313,MG23322,MH23323,MK23331,MM23332,PA23333,PB31112,"
    "PC31113,PD31121,PE31131,PF31133,PG31211,PH31222,PM31233,SA31311,SB31313,SC31323,SD31331,"
    "SE31333,SF32111,SG32122,SH32133,SK32211,SM32212,TA32221,TB32222,TC32223,TD32232,TE32233,"
    "TF32313,TG32322,TH32323,TK32331,TM32332,UA32333,UB33111,UC33113,UE33123,UF33131,UG33132,"
    "UH33133,UK33211,UM33213,WA33221,WB33222,WX33223,WD33231,WE33232,WF33233,WG33311,WH33312,"
    "WK33313,WM33321,WT33322,WO33323,WY33331,WP33332,WZ33333,XA11111,XB31111,XX23221,XO31332,"
    "XZ23223";

const TSystemTypeClass& TSystemType_MCH_Matrix::StaticClass()
{
    static const TSystemTypeClass cls{"TSystemType_MCH_Matrix",
                                      "MCH_Matrix",
                                      [](TTumbralFile& file) -> std::unique_ptr<TSystemType> {
                                          return std::make_unique<TSystemType_MCH_Matrix>(file);
                                      },
                                      {},
                                      {}};
    return cls;
}

TSystemType_MCH_Matrix::TSystemType_MCH_Matrix(TTumbralFile& file)
    : TSystemType_GenericInline(file)
{
    // The in-line part was read as the in-line type reads it; now as a Matrix.
    bool fresh = file.GetInfo("TSystemType_GenericInline").empty();
    // Virtual calls made here reach the Matrix's own overrides even when a Condor is being built;
    // fresh is taken before LoadSettings runs.
    SetSnakeTable(kSnakeTable);
    m_loading = true;
    SetFixedSettings();
    m_loading = false;
    LoadSettings();
    // A project without settings gets a master key of this type, not the in-line one read as ours.
    if (fresh) {
        m_loading = true;
        TCuts cuts;
        // A fresh project replaces the in-line master key with a random Matrix key; when no key
        // passes within 10001 tries, MasterKey stays as it was.
        if (RandomMasterKey(cuts, true))
            SetMasterKey(CutsToString(cuts));
        m_loading = false;
    }
}

void TSystemType_MCH_Matrix::SetFixedSettings()
{
    // Each call resets the hardware-fixed values: depths 0 to 6, MaxAdjDiff 3 and no reverse
    // bitting. It also rebuilds the cylinder order from ProgressionOrder, together with
    // InverseOrder, which maps a chamber back to its position.
    NumberPins = kDimples;
    CutSymbols = "1234567";
    DeepestCut = 6;
    ShallowestCut = 0;
    DeepestFirstCut = 6;
    MaxAdjDiff = 3;
    ReverseBitting = false;
    MinPinSize = std::clamp(MinPinSize, 1, 3);
    ChamberCountOverride = -1;
    CylinderOrder = ProgressionCylinderOrder(ProgressionOrder);
    InverseOrder.assign(CylinderOrder.size(), 0);
    for (size_t p = 0; p < CylinderOrder.size(); ++p)
        InverseOrder[CylinderOrder[p]] = static_cast<uint8_t>(p);
    RevalidateMasterKey();
}

TCuts TSystemType_MCH_Matrix::ProgressionCylinderOrder(int32_t value)
{
    // Each order lists kDimples + 1 chamber numbers; numbers below kDimples are dimples and any
    // other is the snake. Progression order 1 gives the first list and any other value gives the
    // second.
    return value == 1 ? TCuts{5, 4, 2, 1, 3, 0} : TCuts{4, 3, 1, 0, 2, 5};
}

void TSystemType_MCH_Matrix::SetProgressionOrder(int32_t value)
{
    // SetCylinderOrder ignores its text, so this setter is the only way the Matrix order changes;
    // values outside 0 and 1 are clamped.
    ProgressionOrder = std::clamp(value, 0, 1);
    CylinderOrder = ProgressionCylinderOrder(ProgressionOrder);
    InverseOrder.assign(CylinderOrder.size(), 0);
    for (size_t p = 0; p < CylinderOrder.size(); ++p)
        InverseOrder[CylinderOrder[p]] = static_cast<uint8_t>(p);
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_MCH_Matrix::SetDontProgressSnake(bool value)
{
    DontProgressSnake = value;
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_MCH_Matrix::SetNoOneBottomPin(bool value)
{
    NoOneBottomPin = value;
    // The master key is checked again at once, since the rule changes which dimple depths pass.
    RevalidateMasterKey();
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_MCH_Matrix::SetSnakeLimit(int32_t value)
{
    // Tens, a half going to the even ten (15 and 25 both give 20).
    int32_t v = std::clamp(value, -1000, 1000);
    // lrint uses the current rounding mode, round-half-even by default: 44 gives 40, 47 rounds to
    // 50 and is clamped to 40, and any negative value ends at 0.
    long tens = std::lrint(v / 10.0);
    SnakeLimit = std::clamp(static_cast<int32_t>(tens) * 10, 0, 40);
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_MCH_Matrix::SetSnakeTable(const std::string& text)
{
    // Everything that points into Snakes is cleared first, TopMasterSnake included, because the
    // old entries go away.
    Snakes.clear();
    SnakesByCode.clear();
    SnakesBySequence.clear();
    UsableSnakes.clear();
    TopMasterSnake = nullptr;
    size_t pos = 0;
    // After the last entry pos runs one past the end, so a final entry without a trailing comma is
    // still read. Entries of the wrong length are skipped, entries with a digit outside 1 to 3 are
    // dropped, and digits are stored as 0 to 2.
    while (pos <= text.size()) {
        size_t end = text.find(',', pos);
        std::string entry =
            text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() + 1 : end + 1;
        if (entry.size() != 2 + kSnakeLength)
            continue;
        RSnake s;
        s.code = entry.substr(0, 2);
        bool ok = true;
        for (int i = 0; i < kSnakeLength; ++i) {
            char d = entry[static_cast<size_t>(2 + i)];
            ok = ok && d >= '1' && d <= '3';
            s.sequence[static_cast<size_t>(i)] = static_cast<uint8_t>(d - '1');
        }
        if (ok)
            Snakes.push_back(s);
    }
    // The indexes are filled only after every push_back, since growing Snakes would move its
    // elements and leave the pointers dangling; stable_sort keeps table order among equal codes or
    // sequences.
    for (auto& s : Snakes) {
        SnakesByCode.push_back(&s);
        SnakesBySequence.push_back(&s);
    }
    std::stable_sort(SnakesByCode.begin(), SnakesByCode.end(), [](PSnake a, PSnake b) {
        return a->code < b->code;
    });
    std::stable_sort(SnakesBySequence.begin(), SnakesBySequence.end(), [](PSnake a, PSnake b) {
        return a->sequence < b->sequence;
    });
}

PSnake TSystemType_MCH_Matrix::FindSnakeByCode(const std::string& text) const
{
    // Only the first two characters are the code, so a whole key text can be passed; among
    // duplicate codes, the first in table order is found.
    if (text.size() < 2)
        return nullptr;
    std::string code = text.substr(0, 2);
    auto it = std::lower_bound(SnakesByCode.begin(),
                               SnakesByCode.end(),
                               code,
                               [](PSnake s, const std::string& c) { return s->code < c; });
    return it != SnakesByCode.end() && (*it)->code == code ? *it : nullptr;
}

PSnake TSystemType_MCH_Matrix::FindSnakeBySequence(const uint8_t* values) const
{
    // Reads kSnakeLength bytes from values, so the caller must supply that many.
    std::array<uint8_t, 5> key;
    std::copy(values, values + kSnakeLength, key.begin());
    auto it =
        std::lower_bound(SnakesBySequence.begin(),
                         SnakesBySequence.end(),
                         key,
                         [](PSnake s, const std::array<uint8_t, 5>& k) { return s->sequence < k; });
    return it != SnakesBySequence.end() && (*it)->sequence == key ? *it : nullptr;
}

PSnake TSystemType_MCH_Matrix::SnakeOfCuts(const TCuts& cuts) const
{
    if (cuts.size() < static_cast<size_t>(kDimples + kSnakeLength))
        return nullptr;
    return FindSnakeBySequence(&cuts[kDimples]);
}

PSnake TSystemType_MCH_Matrix::MasterKeySnake() const
{
    return FindSnakeByCode(MasterKey);
}

void TSystemType_MCH_Matrix::BuildUsableSnakes()
{
    UsableSnakes.clear();
    // TopMasterSnake is reset even when the master key's code is not in the table, and
    // UsableSnakes then stays empty.
    PSnake t = MasterKeySnake();
    TopMasterSnake = t;
    if (!t)
        return;
    // 1 and 2: the snakes three positions one step from the master key's, with it.
    std::vector<PSnake> list;
    for (auto& s : Snakes) {
        // The score counts 1 for each position one step away and 10 for each position two steps
        // away. Only 0 (the same sequence) and 3 (exactly three positions one step away, the rest
        // equal) are kept; for example, {1,1,0,0,2} against {0,2,1,0,2} scores 3.
        int32_t score = 0;
        for (int i = 0; i < kSnakeLength; ++i) {
            int d =
                std::abs(s.sequence[static_cast<size_t>(i)] - t->sequence[static_cast<size_t>(i)]);
            score += d == 1 ? 1 : d == 2 ? 10 : 0;
        }
        s.score = score;
        if (score == 0 || score == 3)
            list.push_back(&s);
    }
    // 3: keep a snake only when it differs in three positions from the entries before it; the
    // comparison runs over the list as it stands while it is compacted.
    size_t accepted = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        PSnake c = list[i];
        // d is the summed distance from the master key's snake: 0 for itself and 3 for every other
        // kept snake.
        int d = 0;
        for (int p = 0; p < kSnakeLength; ++p)
            d +=
                std::abs(c->sequence[static_cast<size_t>(p)] - t->sequence[static_cast<size_t>(p)]);
        bool accept = c == t;
        // n ends as the difference count of the entry where the scan stopped: the first earlier
        // entry differing in at most one position, or else the last entry before i. The first
        // entry keeps n = d. Any other score-0 entry, a duplicate sequence, is never accepted.
        if (d > 2) {
            int n = d;
            for (size_t j = 0; j < i; ++j) {
                int differ = 0;
                for (int p = 0; p < kSnakeLength; ++p)
                    differ += c->sequence[static_cast<size_t>(p)]
                              != list[j]->sequence[static_cast<size_t>(p)];
                n = differ;
                if (differ <= 1)
                    break;
            }
            accept = accept || n >= 3;
        }
        if (accept)
            list[accepted++] = c;
    }
    list.resize(accepted);
    // 4: the limit keeps the master key's snake first.
    if (SnakeLimit != 0 && SnakeLimit < static_cast<int32_t>(list.size())) {
        // After step 3 the master key's snake is the only entry with score 0, so it sorts first;
        // all others score 3, and their order after the sort decides which survive the limit.
        SortByScore(list, 0, static_cast<int>(list.size()) - 1);
        list.resize(static_cast<size_t>(SnakeLimit));
    }
    UsableSnakes = std::move(list);
}

bool TSystemType_MCH_Matrix::IsHalf26(int64_t hardwareId) const
{
    // A hardware id of 0, or one the file cannot find, is not a 26 half.
    PHardware hw = hardwareId ? m_file.FindHardware(hardwareId) : nullptr;
    if (!hw)
        return false;
    const std::string& pn = hw->part_number;
    size_t slash = pn.find('/');
    // The part number must hold exactly one '/'. The left half must be all digits, at most nine of
    // them, while the right half is read from its first two characters only, so "26/32N" and
    // "Kn32/26N" are both true.
    if (slash == std::string::npos || pn.find('/', slash + 1) != std::string::npos)
        return false;
    auto readsAs26 = [](const std::string& text) {
        // A whole decimal number, as the part number's halves are read.
        if (text.empty() || text.size() > 9)
            return false;
        for (char c : text)
            if (c < '0' || c > '9')
                return false;
        return std::stoi(text) == 26;
    };
    return readsAs26(pn.substr(0, slash)) || readsAs26(pn.substr(slash + 1, 2));
}

// --- conversions and rules ---

TCuts TSystemType_MCH_Matrix::StringToCuts(const std::string& text) const
{
    // The first two characters pick the snake and the rest goes to the in-line parser; an unknown
    // code or unreadable dimples give an empty array.
    PSnake snake = FindSnakeByCode(text);
    if (!snake)
        return {};
    TCuts cuts = TSystemType_GenericInline::StringToCuts(text.substr(2));
    if (cuts.empty())
        return {};
    cuts.insert(cuts.end(), snake->sequence.begin(), snake->sequence.end());
    return cuts;
}

std::string TSystemType_MCH_Matrix::CutsToString(const TCuts& cuts) const
{
    // A short array has an empty dimple part and the all-shallow snake.
    TCuts dimples;
    uint8_t snake[kSnakeLength] = {0, 0, 0, 0, 0};
    if (cuts.size() >= static_cast<size_t>(kSnakeLength)) {
        dimples.assign(cuts.begin(), cuts.end() - kSnakeLength);
        std::copy(cuts.end() - kSnakeLength, cuts.end(), snake);
    }
    PSnake s = FindSnakeBySequence(snake);
    return (s ? s->code : std::string("!!")) + TSystemType_GenericInline::CutsToString(dimples);
}

std::string TSystemType_MCH_Matrix::KeyCutsDisplayText(const std::string& text) const
{
    if (text.empty())
        return {};
    // Shows "dimple symbols,snake digits", with the snake values as 1 to 3; fewer than
    // kSnakeLength values means the text did not parse.
    TCuts cuts = StringToCuts(DisplayOrder(text));
    if (cuts.size() < static_cast<size_t>(kSnakeLength))
        return text; // unreadable: shown as stored
    std::string out;
    for (size_t i = 0; i + kSnakeLength < cuts.size(); ++i)
        out += CutSymbol(cuts[i]);
    out += ',';
    for (size_t i = cuts.size() - kSnakeLength; i < cuts.size(); ++i)
        out += static_cast<char>('1' + cuts[i]);
    return out;
}

bool TSystemType_MCH_Matrix::ValidateDimples(const TCuts& cuts, bool isMaster) const
{
    // When NoOneBottomPin is set, any dimple at depth 0 is rejected after the in-line rules pass.
    if (!InlineRulesHold(*this, cuts, cuts.size(), isMaster))
        return false;
    if (NoOneBottomPin)
        for (uint8_t c : cuts)
            if (c == 0)
                return false;
    return true;
}

bool TSystemType_MCH_Matrix::ValidateCuts(const TCuts& cuts, bool isMaster) const
{
    // Needs exactly kDimples + kSnakeLength values with a snake from the table; only the dimple
    // part goes through the in-line rules.
    if (cuts.size() != static_cast<size_t>(kDimples + kSnakeLength) || !SnakeOfCuts(cuts))
        return false;
    return ValidateDimples(TCuts(cuts.begin(), cuts.begin() + kDimples), isMaster);
}

bool TSystemType_MCH_Matrix::RandomMasterKey(TCuts& cuts, bool isMaster)
{
    SetFixedSettings();
    // Snakes, in code order, with as many depth-2 positions as the rules allow (at most four).
    std::vector<PSnake> choice;
    // The snake must have between min(MaxAlikeAdjCuts, 4) and MaxAlikeAdjCuts positions at value
    // 1: with 4 that is exactly four, with 2 exactly two, and with 6 four or five.
    int high = MaxAlikeAdjCuts;
    int low = std::min(MaxAlikeAdjCuts, 4);
    for (PSnake s : SnakesByCode) {
        int twos = static_cast<int>(std::count(s->sequence.begin(), s->sequence.end(), 1));
        if (twos <= high && twos >= low)
            choice.push_back(s);
    }
    auto& random = GlobalClock();
    cuts.assign(kDimples + kSnakeLength, 0);
    // Makes up to 10001 random tries over the full depth range; when choice is empty, the snake
    // part stays all zero and passes only if the table has that sequence.
    for (int attempt = 0; attempt < 10001; ++attempt) {
        for (int i = 0; i < kDimples; ++i)
            cuts[static_cast<size_t>(i)] =
                static_cast<uint8_t>(random.RandomInt(0, std::max(0, DeepestCut)));
        if (!choice.empty()) {
            PSnake s = choice[static_cast<size_t>(
                random.RandomInt(0, static_cast<int>(choice.size()) - 1))];
            std::copy(s->sequence.begin(), s->sequence.end(), cuts.begin() + kDimples);
        }
        if (ValidateCuts(cuts, isMaster))
            return true;
    }
    return false;
}

void TSystemType_MCH_Matrix::SetCylinderOrder(const std::string&)
{
    // The order follows the progression order alone.
}

// --- settings ---

std::string TSystemType_MCH_Matrix::OwnRowText(bool withProgression) const
{
    // withProgression is false when the Condor writes this row.
    TSettingsText s;
    s.SetInt("SnakeLimit", SnakeLimit);
    if (withProgression)
        s.SetInt("ProgressionOrder", ProgressionOrder);
    s.Set("DontProgressSnake", TF(DontProgressSnake));
    s.Set("NoOneBottomPin", TF(NoOneBottomPin));
    return s.Text();
}

void TSystemType_MCH_Matrix::ReadOwnRows()
{
    // The Matrix row is tried first, and the Condor row only when the Matrix row is empty. Flags
    // count only as "T", and each value goes through its setter, so clamping, rounding and
    // notification apply.
    std::string row = m_file.GetInfo(kMatrixRow);
    if (row.empty())
        row = m_file.GetInfo(kCondorRow);
    TSettingsText s(row);
    SetSnakeLimit(s.GetInt("SnakeLimit", 0));
    SetProgressionOrder(s.GetInt("ProgressionOrder", 0));
    SetDontProgressSnake(s.Get("DontProgressSnake") == "T");
    SetNoOneBottomPin(s.Get("NoOneBottomPin") == "T");
}

void TSystemType_MCH_Matrix::LoadSettings()
{
    // The table is parsed again when Snakes is empty, so settings never load against a missing
    // table.
    if (Snakes.empty())
        SetSnakeTable(kSnakeTable);
    bool wasLoading = m_loading;
    m_loading = true;
    try {
        TSystemType_GenericInline::LoadSettings();
        // Runs once after the in-line load to override whatever that row held, and again after the
        // own rows, so the fixed values and the order are applied with those rows in place.
        SetFixedSettings();
        ReverseBitting = false;
        ReadOwnRows();
        SetFixedSettings();
    } catch (...) {
        // m_loading is restored on every exit, and SettingsChanged is sent only after a load that
        // did not throw.
        m_loading = wasLoading;
        throw;
    }
    m_loading = wasLoading;
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_MCH_Matrix::SaveSettings()
{
    TSystemType_GenericInline::SaveSettings();
    m_file.SetInfo(kMatrixRow, OwnRowText(true));
}

void TSystemType_MCH_Matrix::ApplyPreset(int64_t presetId)
{
    TSystemType_GenericInline::ApplyPreset(presetId);
    // A preset cannot change what the hardware fixes.
    bool wasLoading = m_loading;
    m_loading = true;
    // Any fixed value the in-line preset set, such as CutSymbols in the preset texts, is put back
    // before saving.
    SetFixedSettings();
    m_loading = wasLoading;
    SaveSettings();
}

bool TSystemType_MCH_Matrix::IsFixedSetting(const std::string& name) const
{
    for (const char* fixed : {"NumberPins",
                              "CutSymbols",
                              "DeepestCut",
                              "ShallowestCut",
                              "DeepestFirstCut",
                              "MaxAdjDiff",
                              "ReverseBitting",
                              "CylinderOrder"})
        if (name == fixed)
            return true;
    return false;
}

std::vector<TSettingInfo> TSystemType_MCH_Matrix::Settings() const
{
    std::vector<TSettingInfo> list = TSystemType_GenericInline::Settings();
    // The cap of 3 matches the clamp in SetFixedSettings and ApplySetting.
    for (auto& info : list)
        if (info.Name == "MinPinSize")
            info.High = 3;
    auto add = [&](const char* name, TSettingKind kind, int32_t low, int32_t high) {
        TSettingInfo info;
        info.Name = name;
        info.Kind = kind;
        info.Low = low;
        info.High = high;
        list.push_back(info);
    };
    add("SnakeLimit", TSettingKind::Integer, 0, 40);
    // ProgressionOrder is offered only when the object is exactly a Matrix, not a subclass such as
    // the Condor.
    if (&Class() == &StaticClass())
        add("ProgressionOrder", TSettingKind::Integer, 0, 1);
    add("DontProgressSnake", TSettingKind::Boolean, 0, 0);
    add("NoOneBottomPin", TSettingKind::Boolean, 0, 0);
    return list;
}

std::string TSystemType_MCH_Matrix::GetSetting(const std::string& name) const
{
    if (name == "SnakeLimit")
        return std::to_string(SnakeLimit);
    if (name == "ProgressionOrder" && &Class() == &StaticClass())
        return std::to_string(ProgressionOrder);
    if (name == "DontProgressSnake")
        return TF(DontProgressSnake);
    if (name == "NoOneBottomPin")
        return TF(NoOneBottomPin);
    return TSystemType_GenericInline::GetSetting(name);
}

std::string TSystemType_MCH_Matrix::ApplySetting(const std::string& name, const std::string& value)
{
    TSettingInfo info;
    // Unknown names and hardware-fixed names throw before anything changes; a MinPinSize accepted
    // by the in-line code is clamped to 1 to 3 and its warning passed on.
    if (!FindSetting(name, info))
        throw TTumbralException("Error_UnknownSetting", {name});
    if (IsFixedSetting(name))
        throw TTumbralException("Error_SettingFixedByType", {name});
    if (name == "MinPinSize") {
        std::string warning = TSystemType_GenericInline::ApplySetting(name, value);
        MinPinSize = std::clamp(MinPinSize, 1, 3);
        return warning;
    }
    if (name == "SnakeLimit")
        SetSnakeLimit(SettingNumber(info, value));
    else if (name == "ProgressionOrder")
        SetProgressionOrder(SettingNumber(info, value));
    else if (name == "DontProgressSnake")
        SetDontProgressSnake(FlagValue(value));
    else if (name == "NoOneBottomPin")
        SetNoOneBottomPin(FlagValue(value));
    else
        return TSystemType_GenericInline::ApplySetting(name, value);
    // Only the Matrix's own settings schedule a save here; the in-line branch returns its own
    // result.
    ScheduleSave();
    return {};
}

// --- generation ---

void TSystemType_MCH_Matrix::Generate()
{
    // Reset before the check, so a failed generation leaves no snake from an earlier run.
    TopMasterSnake = nullptr;
    // Without a snake of the table in the master key there is nothing to progress from.
    if (!MasterKeySnake() || TopMasterCuts.size() != CutArrayLength())
        throw TTumbralException("Error_InvalidMasterKey", {DisplayOrder(MasterKey)});
    BuildUsableSnakes();
    TSystemType_GenericInline::Generate();
}

void TSystemType_MCH_Matrix::InitialChamberFlags(std::vector<uint8_t>& flags, const RCuts& node)
{
    // There are kDimples + 1 flags. A dimple or snake equal to the top master's gets 0 and any
    // other gets 2, and DontProgressSnake forces the snake flag to 2.
    flags.assign(kDimples + 1, 2);
    for (int c = 0; c < kDimples; ++c) {
        size_t i = static_cast<size_t>(c);
        bool same =
            i < node.cuts.size() && i < TopMasterCuts.size() && node.cuts[i] == TopMasterCuts[i];
        flags[i] = same ? 0 : 2;
    }
    PSnake snake = SnakeOfCuts(node.cuts);
    bool tmkSnake = snake && snake == SnakeOfCuts(TopMasterCuts);
    flags[kDimples] = tmkSnake && !DontProgressSnake ? 0 : 2;
    DecideRotating();
    BruteModeStarted(flags);
}

void TSystemType_MCH_Matrix::DecideRotating()
{
    TSystemType_GenericInline::DecideRotating();
    // A plain Matrix, not a subclass, rotates whenever more than three ChamberFlags entries are 1,
    // whatever the base decided.
    if (&Class() == &StaticClass()
        && std::count(ChamberFlags.begin(), ChamberFlags.end(), uint8_t{1}) > 3)
        Rotating = true;
}

void TSystemType_MCH_Matrix::BruteModeStarted(std::vector<uint8_t>& flags)
{
    if (DontProgressSnake && flags.size() > static_cast<size_t>(kDimples))
        flags[kDimples] = 2;
}

bool TSystemType_MCH_Matrix::DimpleStep(const TCuts& base, int ch, RCuts& node)
{
    size_t c = static_cast<size_t>(ch);
    // A chamber that does not progress takes the base value and carries, so the next position
    // steps.
    if (ChamberFlags[c] != 1) {
        node.cuts[c] = base[c];
        return true;
    }
    // Steps by MinCutDiff (at least 1), wraps past DeepestCut to the top master's depth modulo the
    // step, and carries when it lands back on that depth. With step 2, DeepestCut 6 and top master
    // 3, the chamber runs 3, 5, 1, 3 and carries at the last.
    int step = std::max(1, MinCutDiff);
    int t = TopMasterCuts[c];
    int v = node.cuts[c] + step;
    if (v > DeepestCut)
        v = t % step;
    node.cuts[c] = static_cast<uint8_t>(v);
    return v == t;
}

bool TSystemType_MCH_Matrix::SnakeStep(const TCuts& base, RCuts& node)
{
    auto first = node.cuts.begin() + kDimples;
    if (ChamberFlags[kDimples] != 1) {
        std::copy(base.begin() + kDimples, base.begin() + kDimples + kSnakeLength, first);
        return true;
    }
    // The node's snake must be in UsableSnakes, or std::runtime_error is thrown.
    PSnake current = FindSnakeBySequence(&node.cuts[kDimples]);
    auto at = std::find(UsableSnakes.begin(), UsableSnakes.end(), current);
    if (!current || at == UsableSnakes.end())
        throw std::runtime_error("Invalid Child Snake Code");
    PSnake baseSnake = FindSnakeBySequence(&base[kDimples]);
    size_t n = UsableSnakes.size();
    size_t next = (static_cast<size_t>(at - UsableSnakes.begin()) + 1) % n;
    bool carry = false;
    // The base snake is skipped and carries, since it closes the cycle: with the list {M, S1, S2},
    // base M and current S2, next wraps to M, moves on to S1 and carries.
    if (UsableSnakes[next] == baseSnake) {
        next = (next + 1) % n;
        carry = true;
    } else if (next == 0
               && std::find(UsableSnakes.begin(), UsableSnakes.end(), baseSnake)
                      == UsableSnakes.end()) {
        // A base outside the list would never be met again: the wrap carries instead.
        carry = true;
    }
    std::copy(UsableSnakes[next]->sequence.begin(), UsableSnakes[next]->sequence.end(), first);
    return carry;
}

int32_t TSystemType_MCH_Matrix::NextCombination(const TCuts& base, int32_t position, RCuts& node)
{
    // Works as an odometer over the cylinder order from position upward: each carry moves to the
    // next position, the first step without a carry returns its position, and a return of
    // positions means every wheel wrapped.
    const int32_t positions = kDimples + 1;
    const size_t length = kDimples + kSnakeLength;
    if (position >= positions)
        return position;
    if (node.cuts.size() < length || base.size() < length || TopMasterCuts.size() < length
        || ChamberFlags.size() < static_cast<size_t>(positions)
        || CylinderOrder.size() < static_cast<size_t>(positions))
        return positions; // nothing fits: no further combination
    for (; position < positions; ++position) {
        int ch = CylinderOrder[static_cast<size_t>(position)];
        bool carry = ch < kDimples ? DimpleStep(base, ch, node) : SnakeStep(base, node);
        if (!carry)
            return position;
    }
    return position;
}

// --- hardware ---

namespace {

TMatrixHardwareEditor& MatrixEditor()
{
    static TMatrixHardwareEditor editor;
    return editor;
}

} // namespace

void SetMatrixHardwareEditor(TMatrixHardwareEditor editor)
{
    MatrixEditor() = std::move(editor);
}

bool TSystemType_MCH_Matrix::EditHardware(RHardware& hardware)
{
    // Without an editor set through SetMatrixHardwareEditor, nothing is edited and false is
    // returned.
    if (!MatrixEditor())
        return false;
    // The editor works on a copy, and hardware changes only when the editor returns true.
    RHardware copy = hardware;
    if (!MatrixEditor()(copy))
        return false;
    hardware = copy;
    return true;
}

const std::vector<std::string>& MatrixHalfSizes()
{
    static const std::vector<std::string> sizes{"10",
                                                "26",
                                                "32",
                                                "35",
                                                "37",
                                                "42",
                                                "47",
                                                "52",
                                                "57",
                                                "62",
                                                "67",
                                                "72",
                                                "77",
                                                "82",
                                                "87",
                                                "92",
                                                "97",
                                                "102"};
    return sizes;
}

const std::vector<std::string>& MatrixHalfTypeCodes()
{
    static const std::vector<std::string> codes{"Normal", "Knob", "ButtonKnob"};
    return codes;
}

const std::vector<std::string>& MatrixFinishCodes()
{
    static const std::vector<std::string> codes{"Nickel", "Brass", "Black"};
    return codes;
}

void BuildMatrixHardware(const RMatrixHalf& left,
                         const RMatrixHalf& right,
                         int finish,
                         const std::function<std::string(const std::string&)>& caption,
                         std::string& partNumber,
                         std::string& description)
{
    // These part tables follow the order of MatrixHalfTypeCodes and MatrixFinishCodes, which give
    // the caption codes for the same indexes.
    static const char* const kTypeParts[] = {"", "Kn", "PKn"};
    static const char* const kFinishParts[] = {"N", "B", "W"};
    // Types and finish are clamped to 0 to 2 before indexing. For example, left {1, "32"}, right
    // {0, "26"} and finish 0 give part number "Kn32/26N" and, with caption returning its argument,
    // the description "(Knob) 32/26 Nickel".
    int lt = std::clamp(left.Type, 0, 2);
    int rt = std::clamp(right.Type, 0, 2);
    int f = std::clamp(finish, 0, 2);
    const auto& types = MatrixHalfTypeCodes();
    partNumber = std::string(kTypeParts[lt]) + left.Size + "/" + kTypeParts[rt] + right.Size
                 + kFinishParts[f];
    description.clear();
    if (lt != 0)
        description += "(" + caption(types[static_cast<size_t>(lt)]) + ") ";
    description += left.Size + "/" + right.Size;
    if (rt != 0)
        description += " (" + caption(types[static_cast<size_t>(rt)]) + ")";
    description += " " + caption(MatrixFinishCodes()[static_cast<size_t>(f)]);
}
