#pragma once

#include <functional>
#include <string>

// The progress window of long operations, as the core sees it.
class TProgress
{
public:
    virtual ~TProgress() = default;

    virtual void Show(const std::string& caption) = 0;
    // 0 to 100; lets the toolkit process pending events so the window stays alive.
    virtual void SetPercent(int percent) = 0;
    // The Abort button is offered only while a handler is set; an empty handler clears it.
    virtual void SetAbortHandler(std::function<void()> handler) = 0;
    virtual void Hide() = 0;
    // Lets the toolkit process pending events (keeps the Abort button alive).
    virtual void ProcessEvents() = 0;
    virtual bool IsShown() const = 0;
};

// Does nothing; used when no desktop is present. Optionally prints to stderr.
class TSilentProgress : public TProgress
{
public:
    explicit TSilentProgress(bool verbose = false)
        : m_verbose(verbose)
    {}

    void Show(const std::string& caption) override;
    void SetPercent(int percent) override;

    void SetAbortHandler(std::function<void()> handler) override { m_abort = std::move(handler); }

    void Hide() override
    {
        m_abort = nullptr;
        m_shown = false;
    }

    void ProcessEvents() override {}

    bool IsShown() const override { return m_shown; }

    // Tests call this to press Abort.
    void PressAbort()
    {
        if (m_abort)
            m_abort();
    }

    bool HasAbortHandler() const { return static_cast<bool>(m_abort); }

private:
    bool m_verbose;
    bool m_shown = false;
    std::function<void()> m_abort;
};

// The process-wide progress seam; never null (a silent one until the program installs its own).
TProgress& GlobalProgress();
void SetGlobalProgress(TProgress* progress);
