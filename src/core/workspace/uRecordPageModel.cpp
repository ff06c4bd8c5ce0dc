#include "core/workspace/uRecordPageModel.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/storage/uRecordTraits.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>

namespace {

// The capital of a lower-case letter of the two-byte UTF-8 range (U+0080 to U+07FF), or the code
// point itself. Capitals of these letters lie in the same range, so the text keeps its length.
char32_t UpperOf(char32_t c)
{
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    // Latin Extended-A: capital and small letter side by side, the capital first in most runs.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c - 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : c - 1;
    // Greek, with the final sigma and the accented vowels.
    if (c == 0x3C2)
        return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3CB)
        return c - 0x20;
    if (c == 0x3AC)
        return 0x386;
    if (c >= 0x3AD && c <= 0x3AF)
        return c - 0x25;
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return c - 0x3F;
    // Cyrillic.
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF))
        return (c & 1) ? c - 1 : c;
    return c;
}

bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
}

} // namespace

std::string UpperCaseText(const std::string& text)
{
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b >= 'a' && b <= 'z') {
            out[i] = static_cast<char>(b - 0x20);
            continue;
        }
        if ((b & 0xE0) != 0xC0 || i + 1 >= out.size())
            continue;
        const auto b2 = static_cast<unsigned char>(out[i + 1]);
        if ((b2 & 0xC0) != 0x80)
            continue;
        const char32_t c = (static_cast<char32_t>(b & 0x1F) << 6) | (b2 & 0x3F);
        const char32_t u = UpperOf(c);
        if (u != c && u >= 0x80 && u <= 0x7FF) {
            out[i] = static_cast<char>(0xC0 | (u >> 6));
            out[i + 1] = static_cast<char>(0x80 | (u & 0x3F));
        }
        ++i;
    }
    return out;
}

std::string TrimBlanks(const std::string& text)
{
    size_t start = 0, end = text.size();
    while (start < end && IsBlankOrControl(text[start]))
        ++start;
    while (end > start && IsBlankOrControl(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

std::string CleanRecordNumber(const std::string& text)
{
    return TrimBlanks(UpperCaseText(text));
}

TCellCheck CheckRecordNumber(const std::string& number,
                             bool inUseByOther,
                             const char* requiredPhrase,
                             const char* controlsPhrase,
                             const char* inUsePhrase)
{
    TCellCheck check;
    if (number.empty())
        check.Problem = Translate(requiredPhrase);
    else if (HasControlCharacters(number))
        check.Problem = TumbralFormat(Translate(controlsPhrase), {VisibleControls(number)});
    else if (inUseByOther)
        check.Problem = TumbralFormat(Translate(inUsePhrase), {number});
    check.Valid = check.Problem.empty();
    return check;
}

TRecordPageModel::TRecordPageModel(TTumbralFile& file)
    : m_file(file)
{}

void TRecordPageModel::SetFilter(const std::string& text)
{
    CancelEdit();
    m_filter = text;
    m_ids.clear();
    if (!m_file.IsOpen())
        return;
    const std::string upper = UpperCaseText(text);
    const int count = KindCount();
    m_ids.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (upper.empty() || MatchesFilter(i, upper))
            m_ids.push_back(IdByOrder(i));
}

int64_t TRecordPageModel::IdAt(int row) const
{
    return row >= 0 && row < Count() ? m_ids[static_cast<size_t>(row)] : 0;
}

int TRecordPageModel::RowOf(int64_t id) const
{
    // The list is in order, not by id: a linear look, done once per selection.
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    return it == m_ids.end() ? -1 : static_cast<int>(it - m_ids.begin());
}

int TRecordPageModel::OrderPosition(int row) const
{
    if (row < 0 || row >= Count() || !m_file.IsOpen())
        return -1;
    return OrderPositionOf(m_ids[static_cast<size_t>(row)]);
}

TColor TRecordPageModel::CellColour(int, int, bool& systemGrey) const
{
    systemGrey = false;
    return kClBlack;
}

bool TRecordPageModel::CanEdit(int row, int col) const
{
    return col >= lcNumber && col <= lcThird && OrderPosition(row) >= 0;
}

std::vector<TEditChoice> TRecordPageModel::EditChoices(int, int) const
{
    return {};
}

bool TRecordPageModel::Move(int from, int to)
{
    const int a = OrderPosition(from), b = OrderPosition(to);
    if (a < 0 || b < 0 || a == b)
        return false;
    CancelEdit();
    MoveInOrder(a, b);
    Refresh();
    return true;
}

bool TRecordPageModel::CanDelete(int row) const
{
    return OrderPosition(row) >= 0 && Version(row) <= 0;
}

bool TRecordPageModel::Delete(int row)
{
    if (!CanDelete(row))
        return false;
    CancelEdit();
    DeleteRecord(IdAt(row));
    Refresh();
    return true;
}

int64_t TRecordPageModel::Insert(int row, const std::vector<std::string>& numbers)
{
    if (numbers.empty() || !m_file.IsOpen())
        return 0;
    CancelEdit();
    const int position = OrderPosition(row);
    // The project file puts records after the last one for a position outside the order.
    const int64_t last = InsertRecords(position >= 0 ? position : KindCount() - 1, numbers);
    SetFilter({});
    return last;
}
