#pragma once

#include <functional>
#include <memory>

// A restartable one-shot timer: Start arms it (restarting a running one); it fires once,
// the interval after the last Start, and calls its callback.
class TOneShotTimer
{
public:
    virtual ~TOneShotTimer() = default;

    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;

    void SetCallback(std::function<void()> callback) { m_callback = std::move(callback); }

    // Runs the pending work now, if any (used before anything reads or writes what it saves).
    void Flush()
    {
        if (IsActive()) {
            Stop();
            if (m_callback)
                m_callback();
        }
    }

protected:
    void Fire()
    {
        Stop();
        if (m_callback)
            m_callback();
    }

    std::function<void()> m_callback;
};

// A timer that only fires by hand (tests and the command-line tool flush it).
class TManualTimer : public TOneShotTimer
{
public:
    void Start(int) override { m_active = true; }

    void Stop() override { m_active = false; }

    bool IsActive() const override { return m_active; }

    void FireNow()
    {
        if (m_active)
            Fire();
    }

private:
    bool m_active = false;
};

using TTimerFactory = std::function<std::unique_ptr<TOneShotTimer>()>;

// Creates a timer of the installed kind (the desktop installs a QTimer-based factory).
std::unique_ptr<TOneShotTimer> CreateOneShotTimer();
void SetTimerFactory(TTimerFactory factory);
