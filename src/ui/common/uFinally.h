#pragma once

#include <functional>
#include <utility>

// Runs its action when the scope ends, also when it ends by an exception. The action's own
// errors are swallowed: clean-up must not replace the error on its way to the guard.
class TFinally
{
public:
    explicit TFinally(std::function<void()> action)
        : m_action(std::move(action))
    {}

    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

    ~TFinally()
    {
        try {
            m_action();
        } catch (...) {
        }
    }

private:
    std::function<void()> m_action;
};
