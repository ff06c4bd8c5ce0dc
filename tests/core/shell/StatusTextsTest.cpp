// The status bar's texts: counts in the right number.
#include "core/shell/uStatusTexts.h"

#include <gtest/gtest.h>

namespace {

// The cases cover zero, one and many: 0 and 12 take the plural nouns and 1 takes the singular, for
// keys and cylinders alike.
TEST(StatusTexts, CountsTakeTheirSingularOrPlural)
{
    struct TCase
    {
        int keys, locks;
        const char* text;
    };

    const TCase cases[] = {{0, 0, "0 keys, 0 cylinders"},
                           {1, 1, "1 key, 1 cylinder"},
                           {2, 12, "2 keys, 12 cylinders"}};
    for (const auto& c : cases)
        EXPECT_EQ(ProjectCountsText(c.keys, c.locks), c.text);
    // Zero phantoms gets a text of its own rather than a count, while 1 and 3 choose the singular
    // or plural verb and pronoun along with the noun.
    EXPECT_EQ(PhantomStatusText(0), "No phantoms");
    EXPECT_EQ(PhantomStatusText(1), "Phantoms: 1 key opens cylinders it should not");
    EXPECT_EQ(PhantomStatusText(3), "Phantoms: 3 keys open cylinders they should not");
    // TranslateCount chooses the singular form of the "PhantomsFound.Text" entry for a count of 1.
    EXPECT_EQ(TranslateCount("PhantomsFound.Text", 1),
              "1 key opens cylinders it is not meant to open:");
}

} // namespace
