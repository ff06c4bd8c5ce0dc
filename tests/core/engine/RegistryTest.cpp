// The class registries of the keying engine share one implementation and keep their own texts.
#include "core/common/uClassRegistry.h"
#include "core/engine/uNumbering.h"
#include "core/engine/uSystemType.h"
#include "core/engine/uWizards.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// A minimal registered item whose name lets the Find and IndexOf predicates pick it out.
struct TSample
{
    std::string Name;
};

// Returns the message of a std::out_of_range thrown by fn, or "(no error)" when nothing is thrown;
// any other exception passes on to the test.
std::string ErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(Registry, RegistersOnceFindsAndNamesABadIndex)
{
    // The registry appends the bad index to this prefix, as the check for index 2 shows.
    TClassRegistry<TSample> registry("Sample index out of bounds ");
    const TSample a{"A"}, b{"B"};
    EXPECT_EQ(registry.Register(&a), 0);
    EXPECT_EQ(registry.Register(&b), 1);
    // The same pointer registered again gets its first index back, so the count stays 2.
    EXPECT_EQ(registry.Register(&a), 0);
    EXPECT_EQ(registry.Count(), 2);
    EXPECT_EQ(registry.Find([](const TSample& s) { return s.Name == "B"; }), &b);
    EXPECT_EQ(registry.IndexOf([](const TSample& s) { return s.Name == "C"; }), -1);
    EXPECT_EQ(ErrorOf([&] { registry.Get(2); }), "Sample index out of bounds 2");

    // The engine's registries, each with the text its callers know.
    EXPECT_EQ(ErrorOf([] { GetSystemTypeClass(-1); }), "SystemTypeClass index out of bounds -1");
    // An index equal to the count is one past the last entry.
    EXPECT_EQ(ErrorOf([] { GetNumberingSystem(NumberingSystemCount()); }),
              "NumberSystems Index out of bounds " + std::to_string(NumberingSystemCount()));
    EXPECT_EQ(ErrorOf([] { GetWizard(-3); }), "Wizard Index out of bounds -3");
}
