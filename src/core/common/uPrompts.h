#pragma once

#include <deque>
#include <string>
#include <vector>

// The answer to a Yes / No / Cancel question.
enum class TAnswer
{
    Yes,
    No,
    Cancel,
};

// Message boxes as the core asks for them.
class TPrompts
{
public:
    virtual ~TPrompts() = default;

    virtual void Information(const std::string& title, const std::string& text) = 0;
    virtual void Warning(const std::string& title, const std::string& text) = 0;
    virtual void Error(const std::string& title, const std::string& text) = 0;
    // Yes/No question; true for Yes.
    virtual bool Question(const std::string& title, const std::string& text) = 0;
    // Yes / No / Cancel question; Escape and closing the box mean Cancel.
    virtual TAnswer QuestionYesNoCancel(const std::string& title, const std::string& text) = 0;
    // A warning with a list below its text (one entry a line), scrollable however long it is.
    virtual void WarningList(const std::string& title,
                             const std::string& text,
                             const std::vector<std::string>& lines) = 0;
    // Asks for a line of text; false when cancelled.
    virtual bool
    InputText(const std::string& title, const std::string& prompt, std::string& value) = 0;
};

// Answers from a script; records what was shown. Used by tests and the command-line tool.
class TScriptedPrompts : public TPrompts
{
public:
    struct TShown
    {
        std::string kind, title, text;
        std::vector<std::string> lines; // the list of a WarningList
    };

    std::deque<bool> answers;       // Question answers; No when empty
    std::deque<TAnswer> choices;    // QuestionYesNoCancel answers; Cancel (Escape) when empty
    std::deque<std::string> inputs; // InputText answers; cancel when empty
    std::deque<TShown> shown;

    void Information(const std::string& title, const std::string& text) override
    {
        shown.push_back({"information", title, text, {}});
    }

    void Warning(const std::string& title, const std::string& text) override
    {
        shown.push_back({"warning", title, text, {}});
    }

    void Error(const std::string& title, const std::string& text) override
    {
        shown.push_back({"error", title, text, {}});
    }

    bool Question(const std::string& title, const std::string& text) override
    {
        shown.push_back({"question", title, text, {}});
        if (answers.empty())
            return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }

    TAnswer QuestionYesNoCancel(const std::string& title, const std::string& text) override
    {
        shown.push_back({"question", title, text, {}});
        if (choices.empty())
            return TAnswer::Cancel;
        TAnswer a = choices.front();
        choices.pop_front();
        return a;
    }

    void WarningList(const std::string& title,
                     const std::string& text,
                     const std::vector<std::string>& lines) override
    {
        shown.push_back({"warning", title, text, lines});
    }

    bool InputText(const std::string& title, const std::string& prompt, std::string& value) override
    {
        shown.push_back({"input", title, prompt, {}});
        if (inputs.empty())
            return false;
        value = inputs.front();
        inputs.pop_front();
        return true;
    }
};

// The process-wide prompts seam; never null. Installing prompts hands them the notices that
// were waiting (below).
TPrompts& GlobalPrompts();
void SetGlobalPrompts(TPrompts* prompts);

// Something the user is told once, unasked (the per-user database had to be made anew). The
// prompts a program installs show it as a warning; a notice posted before that waits for them,
// and what no program took is written to the standard error at exit (the command-line tool).
void PostNotice(const std::string& title, const std::string& text);
