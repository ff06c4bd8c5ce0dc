/*
 * Checks the stamping texts shown before a project is stamped, how a stored scheme choice is read
 * back, and which outline colour stays visible on a panel. Each test is table-driven: a case list
 * is looped and any failure message names the case. The project test builds an in-memory project
 * file through the global shell, fills its keys, locks and info values, and closes it afterwards.
 */
#include "core/common/uColours.h"
#include "core/jobs/uStamping.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

namespace {

// Joins the lines with CRLF and puts no separator before the first, so an empty list gives an
// empty string.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* l : lines)
        text += (text.empty() ? "" : "\r\n") + std::string(l);
    return text;
}

// Each preview has five rows, and rows beyond the given items are named by the letter argument
// plus the row index, as in "K2". An empty system drops the system part and its dash.
TEST(Stamping, PreviewOfEachSchemeAndMissingItems)
{
    const std::vector<std::string> keys = {"AA", "AB"};

    struct
    {
        std::string system;
        TStampingScheme scheme;
        std::vector<std::string> items;
        std::string expected;
    } cases[] = {
        {"S12",
         TStampingScheme::SystemItemCounter,
         keys,
         Lines({"S12-AA-1", "S12-AB-1", "S12-K2-1", "S12-K3-1", "S12-K4-1"})},
        {"S12",
         TStampingScheme::SystemCounter,
         keys,
         Lines({"S12-1", "S12-2", "S12-3", "S12-4", "S12-5"})},
        {"S12",
         TStampingScheme::ItemCounter,
         keys,
         Lines({"AA-1", "AB-1", "K2-1", "K3-1", "K4-1"})},
        {"",
         TStampingScheme::SystemItemCounter,
         keys,
         Lines({"AA-1", "AB-1", "K2-1", "K3-1", "K4-1"})},
        {"", TStampingScheme::SystemCounter, {}, Lines({"1", "2", "3", "4", "5"})},
        {"S1", TStampingScheme::ItemCounter, {}, Lines({"K0-1", "K1-1", "K2-1", "K3-1", "K4-1"})},
    };

    for (const auto& c : cases)
        EXPECT_EQ(StampingPreview(c.system, c.scheme, c.items, 'K'), c.expected)
            << c.system << " " << static_cast<int>(c.scheme);
}

TEST(Stamping, StoredChoiceOtherThanOneOrTwoIsTheFirstScheme)
{
    // Only the exact texts "1" and "2" choose another scheme, so a leading space or a leading zero
    // falls back to the first scheme.
    for (const char* text : {"", "0", "7", " 1", "01", "x"})
        EXPECT_EQ(ReadStampingScheme(text), TStampingScheme::SystemItemCounter) << text;
    EXPECT_EQ(ReadStampingScheme("1"), TStampingScheme::SystemCounter);
    EXPECT_EQ(ReadStampingScheme("2"), TStampingScheme::ItemCounter);
    // The fallback is written back as "0" and not as the unreadable text.
    EXPECT_EQ(StampingSchemeText(ReadStampingScheme("7")), "0");
}

TEST(Stamping, ProjectPreviewReadsSavedValuesAndOrder)
{
    TTumbralFile& file = Global().ProjectFile();
    file.NewFile(":memory:");
    file.InsertKeys(-1, {"AA", "AB"});
    file.InsertLocks(-1, {"L9"});
    // Moving key 1 to position 0 puts AB first, and the key preview follows this saved order.
    file.MoveKey(1, 0);
    file.SetInfo("SystemNumber", "S12");
    // With lock stamping "2", the lock preview uses the item-counter scheme and drops "S12".
    file.SetInfo("LockStamping", "2");
    EXPECT_EQ(ProjectStampingPreview(file, false),
              Lines({"S12-AB-1", "S12-AA-1", "S12-K2-1", "S12-K3-1", "S12-K4-1"}));
    // Passing true gives the lock preview, which fills its missing rows with "L" and the row
    // index.
    EXPECT_EQ(ProjectStampingPreview(file, true), Lines({"L9-1", "L1-1", "L2-1", "L3-1", "L4-1"}));
    file.Close();
}

TEST(Colours, OutlineKeepsAVisibleColourOrContrasts)
{
    struct
    {
        TColor panel, pen, expected;
    } cases[] = {
        // A channel differs by more than 128: the pen stays.
        {RGBColor(240, 240, 240), RGBColor(0, 120, 215), RGBColor(0, 120, 215)},
        {RGBColor(0, 0, 0), RGBColor(129, 0, 0), RGBColor(129, 0, 0)},
        // Exactly 128 apart is not enough.
        {RGBColor(0, 0, 0), RGBColor(128, 0, 0), RGBColor(255, 255, 255)},
        // Far from mid-grey (sum 3 * 112 = 336): the negative.
        {RGBColor(240, 240, 240), RGBColor(200, 200, 200), RGBColor(15, 15, 15)},
        // Sum exactly 320 counts as far.
        {RGBColor(255, 255, 62), RGBColor(255, 255, 62), RGBColor(0, 0, 193)},
        // Near mid-grey: each channel moves 160 away from the middle, clamped.
        {RGBColor(128, 127, 200), RGBColor(128, 127, 200), RGBColor(0, 255, 40)},
        {RGBColor(100, 150, 130), RGBColor(90, 140, 120), RGBColor(255, 0, 0)},
    };

    // A failing case prints the panel's channels, because several cases share one pen.
    for (const auto& c : cases)
        EXPECT_EQ(VisibleOutlineColour(c.panel, c.pen), c.expected)
            << RedOf(c.panel) << "," << GreenOf(c.panel) << "," << BlueOf(c.panel);
}

} // namespace
