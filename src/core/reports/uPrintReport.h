#pragma once

#include "core/common/TumbralTypes.h"
#include "core/common/uCanvas.h"

#include <string>
#include <vector>

class TPrintDevice;
class TSystemType;
class TTumbralFile;
class TTumbralJob;

// The parts of a printed report that the user chose; always printed in this order.
struct TPrintSections
{
    bool TitlePage = true;
    bool SystemNotes = false;
    bool Keys = true;
    bool Locks = true;
    bool HardwareTotals = false;
    bool KeyingMatrix = false;

    bool Any() const { return TitlePage || Keys || Locks || HardwareTotals || KeyingMatrix; }

    // What the print window offers first for its caller: the system notes for the project
    // itself, the hardware totals for a job.
    static TPrintSections ForCaller(bool job, bool releaseMode);
};

// The printed report of a project, a release or a job, drawn page by page on a print device.
// All positions and sizes are the printer canvas's pixels.
class TPrintReport
{
public:
    TPrintReport(TTumbralFile& file, TPrintDevice& device);

    // --- what the caller hands over ---
    // Copies of the records to print, in print order; for a job KeyOfLine/LockOfLine of its
    // lines (Job set), for a release its frozen records (ReleaseMode set).
    std::vector<RKey> Keys;
    std::vector<RLock> Locks;
    bool ReleaseMode = false;
    std::string ReleaseNumber, ReleaseDate, ReleaseNotes;
    TTumbralJob* Job = nullptr;

    // The project's keys and locks in display order.
    void UseProject();
    // The job's lines in the order the job holds them.
    void UseJob(TTumbralJob& job);

    // --- the choices ---
    TPrintSections Sections;
    // Positions in Keys and Locks; -1 is the first or the last.
    int FirstKey = -1, LastKey = -1, FirstLock = -1, LastLock = -1;

    // Draws the chosen sections and ends the document. Returns the number of pages; 0 when
    // nothing was chosen or every chosen section was empty: then no document was begun.
    int Print();

    // The position of the first record whose number is the text with a–z upper-cased, or -1
    // when the text is empty or no number equals it.
    static int FindNumber(const std::vector<std::string>& numbers, const std::string& text);
    std::vector<std::string> KeyNumbers() const;
    std::vector<std::string> LockNumbers() const;

    // "TMB-" and the system number and name joined by "-" (or "Unnamed System"), made safe as
    // a file name.
    static std::string DocumentTitle(const std::string& number, const std::string& name);
    // The page header's title: number and name as typed, joined by " - ".
    static std::string HeaderTitle(const std::string& number, const std::string& name);

    // --- the drawing steps ---
    void StartPage();
    void PrintPageHeader();
    void PrintPageFooter();
    void PrintTitlePage();
    void PrintKeys(int first, int last);
    void PrintLocks(int first, int last);
    void PrintHardwareTotals();
    void PrintKeyingMatrix();
    // The numbers of the keys that open the lock, in display order, cut short with "..." once
    // the text is longer than 80 characters.
    std::string KeysOfLockText(int64_t lockId) const;

    // --- the state of one print ---
    int PageNumber = 0;
    int Y = 0;
    int ContentTop = 0, ContentLimit = 0;
    int Top = 0, Left = 0, Right = 0, Bottom = 0;
    int MatrixWidth = 0, MatrixHeight = 0;
    std::string SectionTitle;

    // One row of the hardware totals: a heading (caption only) or a count, " x " and caption.
    struct TTotalsRow
    {
        bool Heading = false;
        std::string Count, Times, Caption;
    };

    // Lays the rows out in blocks: the rows before the first heading (key blanks, cylinders,
    // hardware items) in bold, then one block per heading.
    void PrintTotalsRows(const std::vector<TTotalsRow>& rows);

private:
    TCanvas& Canvas();
    void BodyFont();
    void BoldFont();
    void HeadingFont();
    void RulePen();
    int Lh();

    TCanvasFont BodyFontValue() const;

    TTumbralFile& m_file;
    TPrintDevice& m_device;
    TSystemType* m_type = nullptr;
    // The printer's family as first read (empty: the system's fixed-width family).
    std::string m_fontName;
};
