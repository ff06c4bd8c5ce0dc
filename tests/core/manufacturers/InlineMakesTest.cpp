// The 7x7, Abus Vitess and Mottura C28 types: key texts, cut rules, pinnings and pictures.
#include "EngineFixture.h"
#include "core/common/uCanvas.h"
#include "core/manufacturers/uSystemType_InlineMakes.h"

namespace {

class InlineMakesTest : public EngineTest
{
protected:
    template <class T>
    T& UsePreset(const std::string& identifier)
    {
        file().SelectSystemType(identifier);
        auto* t = dynamic_cast<T*>(file().GetSystemType());
        EXPECT_NE(t, nullptr);
        auto presets = Global().ListPresets(identifier);
        EXPECT_EQ(presets.size(), 1u);
        t->ApplyPreset(presets.front().Id);
        return *t;
    }
};

} // namespace

TEST_F(InlineMakesTest, MotturaKeyTexts)
{
    auto& t = UsePreset<TSystemType_MotturaC28>("MotturaC28");

    struct TCase
    {
        std::string text;
        TCuts cuts; // empty: unreadable
    };

    const std::vector<TCase> cases{
        {"01234AW", {0, 1, 2, 3, 4, 1, 1}},
        {"01234", {0, 1, 2, 3, 4, 0, 0}},
        {"65432ABCDWXYZ", {6, 5, 4, 3, 2, 15, 15}},
        {"01234BDX", {0, 1, 2, 3, 4, 10, 2}},
        {"01234AE", {}},
        {"01234AV", {}},
        {"0123-4", {}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(t.StringToCuts(c.text), c.cuts) << c.text;
        if (!c.cuts.empty()) {
            EXPECT_EQ(t.CutsToString(c.cuts), c.text);
        }
    }
}

TEST_F(InlineMakesTest, MotturaPinningCarriesTopThenSidePins)
{
    auto& t = UsePreset<TSystemType_MotturaC28>("MotturaC28");
    PKey a = AddKey("A", "01234ABW", -1);
    PKey b = AddKey("B", "21234ABWX", -1);
    PLock lock = AddLock("L");
    for (PKey k : {a, b})
        file().AddKeyLock(k->key_id, lock->lock_id);
    t.UpdateLockPinning(lock, false);
    // Top pins W (1), side pins A and B (3): each mask is what every key on the lock has.
    const std::string& pinning = lock->lock_pinning;
    ASSERT_GE(pinning.size(), 4u);
    EXPECT_EQ(pinning.substr(pinning.size() - 4), "^1^3") << pinning;
    EXPECT_EQ(t.SplitPinning(pinning).size(), 5u);
    for (PKey k : {a, b})
        EXPECT_TRUE(t.KeyOpensLock(k, lock));
    PKey c = AddKey("C", "01234AW", -1);
    EXPECT_FALSE(t.KeyOpensLock(c, lock)); // no side pin B

    THardwareCounter counter;
    t.AddLockToTotals(lock, 2, counter);
    ASSERT_FALSE(counter.TopPins.empty());
    ASSERT_FALSE(counter.SidePins.empty());
    EXPECT_EQ(counter.TopPins[0], 2);
    EXPECT_EQ(counter.SidePins[0], 4);
}

TEST_F(InlineMakesTest, VitessRules)
{
    auto& t = UsePreset<TSystemType_AbusVites>("Abus_Vitess");
    ASSERT_EQ(t.CutSymbols, "ZYX0123456789");
    // As a master key, so only the cuts' own rules count.
    const std::vector<std::pair<std::string, bool>> cases{
        {"539712", true},
        {"539710", true},  // last cut "0": index 3
        {"53971X", false}, // last cut index 2
        {"439712", false}, // first cut not "5"
        {"939712", false},
        {"593712", true},  // first two 4 apart
        {"503712", false}, // first two 5 apart
        {"513712", true},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(t.ValidateCuts(t.StringToCuts(text), true), valid) << text;
}

TEST_F(InlineMakesTest, SevenBySevenKeyPicture)
{
    auto& t = UsePreset<TSystemType_7x7>("Inline_7x7");
    ASSERT_EQ(t.NumberPins, 7);
    ASSERT_EQ(t.CutSymbols, "123456");
    PKey key = AddKey("K", "1234561", -1);

    // With a "0" 8 wide: U = 16, cuts from x 30.8, tip at x 163.6, centre line y 54.6, bottom 70.6.
    struct TCase
    {
        bool reverse;
        std::vector<TPoint> outline;
    };

    const std::vector<TCase> cases{
        {false, {{9, 20}, {143, 20}, {164, 30}, {164, 60}, {143, 71}, {9, 71}}},
        {true, {{165, 20}, {31, 20}, {10, 30}, {10, 60}, {31, 71}, {165, 71}}},
    };
    for (const TCase& c : cases) {
        t.SetReverseBitting(c.reverse);
        TRecordingCanvas canvas;
        TRect rect{10, 20, 0, 0};
        ASSERT_TRUE(t.DrawKey(canvas, key, rect));
        EXPECT_EQ(rect.left, 10);
        EXPECT_EQ(rect.top, 20);
        EXPECT_EQ(rect.right, 165);
        EXPECT_EQ(rect.bottom, 72);
        ASSERT_FALSE(canvas.ops.empty());
        const auto& outline = canvas.ops.front();
        EXPECT_EQ(outline.kind, "polygon");
        ASSERT_EQ(outline.points.size(), c.outline.size());
        for (size_t i = 0; i < c.outline.size(); ++i) {
            EXPECT_EQ(outline.points[i].x, c.outline[i].x) << c.reverse << " " << i;
            EXPECT_EQ(outline.points[i].y, c.outline[i].y) << c.reverse << " " << i;
        }
        EXPECT_EQ(outline.brush, RGBColor(224, 224, 224));
        EXPECT_EQ(outline.pen, RGBColor(160, 160, 160));
    }

    t.SetReverseBitting(false);
    TRecordingCanvas canvas;
    TRect rect{10, 20, 0, 0};
    t.DrawKey(canvas, key, rect);
    // One circle per depth step (cut index), the symbols on the top line centred on the cuts.
    int circles = 0;
    std::string symbols;
    std::vector<int> lefts;
    for (size_t i = 1; i < canvas.ops.size(); ++i) {
        const auto& op = canvas.ops[i];
        if (op.kind == "polygon")
            ++circles;
        if (op.kind == "text") {
            symbols += op.text;
            lefts.push_back(op.points[0].x);
            EXPECT_EQ(op.points[0].y, 21);
        }
    }
    EXPECT_EQ(circles, 0 + 1 + 2 + 3 + 4 + 5 + 0);
    EXPECT_EQ(symbols, "1234561");
    EXPECT_EQ(lefts, (std::vector<int>{35, 51, 67, 83, 99, 115, 131}));

    // No cuts, no picture.
    PKey blank = AddKey("B");
    TRect empty{10, 20, 99, 99};
    EXPECT_FALSE(t.DrawKey(canvas, blank, empty));
    EXPECT_EQ(empty.right, 10);
    EXPECT_EQ(empty.bottom, 20);
}
