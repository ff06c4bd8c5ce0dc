#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/common/uTumbralException.h"
#include "ui/common/uErrorHandler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every command of the program runs inside the one guard: an abort is silent, every other error
// reaches the installed handler (or the error box), and nothing escapes.
TEST(ErrorGuard, AbortIsSilentAndEveryOtherErrorReachesTheHandler)
{
    std::vector<std::string> handled;
    TErrorHandler previous =
        SetErrorHandler([&](const std::string& message) { handled.push_back(message); });

    EXPECT_TRUE(Guarded([] {}));
    EXPECT_FALSE(Guarded([] { throw TAbortException(); }));
    EXPECT_TRUE(handled.empty());
    EXPECT_FALSE(Guarded([] { throw std::runtime_error("disk full"); }));
    EXPECT_FALSE(Guarded([] { throw 42; }));
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0], "disk full");
    EXPECT_EQ(handled[1], Translate("Error_Unknown"));

    // A handler that fails itself does not let the error escape either.
    SetErrorHandler([](const std::string&) { throw std::runtime_error("no display"); });
    EXPECT_FALSE(Guarded([] { throw std::runtime_error("disk full"); }));

    // Without a handler the error box shows it, titled "Error_Title".
    SetErrorHandler(nullptr);
    TScriptedPrompts prompts;
    TPrompts* previousPrompts = &GlobalPrompts();
    SetGlobalPrompts(&prompts);
    Guarded([] { throw std::runtime_error("disk full"); });
    Guarded([] { throw TAbortException(); });
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "error");
    EXPECT_EQ(prompts.shown[0].title, Translate("Error_Title"));
    EXPECT_EQ(prompts.shown[0].text, "disk full");
    SetGlobalPrompts(previousPrompts);
    SetErrorHandler(std::move(previous));
}

} // namespace
