#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TFileFormat;
class TSystemType;
class TTumbralFile;
class TTumbralJob;

// One machine card of a system type's "SSI" export header: a section of its INI text.
struct RSSICard
{
    std::string Name;
    std::string CardNumber;
    std::string AxisInfo;
    std::string AxisOrder; // comma-separated part indexes, as the header gives them
};

// The card a file is written for, as chosen from the card box's text.
struct RSSISelection
{
    std::string CardNumber;
    std::string AxisInfo;
    std::vector<int32_t> AxisOrder;
};

// The sections of an INI text (lines separated by LF, CR LF tolerated) in their order; a section
// named twice is one section, its later values overriding.
std::vector<RSSICard> ReadSSICards(const std::string& header);

// The system type's cards: empty for a type that gives no "SSI" header.
std::vector<RSSICard> SSICardsOf(TSystemType& type);

// The card for a typed text: the section of exactly that name, else the first whose name begins
// with it (case-sensitive), else none, and then the text itself is the card number with empty
// axis info and order. An empty text takes the first section. An axis order item that is not an
// integer raises "Error_SSIAxisOrder" naming the section.
RSSISelection SelectSSICard(const std::vector<RSSICard>& cards, const std::string& text);

// The key's cut text on the card: the parts of its display text in the card's axis order, one
// character per field. Indexes past the parts read as empty parts.
std::string
SSICutText(TSystemType& type, const std::string& cuts, const std::vector<int32_t>& axisOrder);

// The number stamped on a key for the machine: the digits the stamping ends in, else the
// instance's position among its line's instances.
std::string SSIStampingNumber(const std::string& stamping, size_t position);

// The file of a job for the card, as UTF-8 text (lines ending in CR LF).
std::string SSIExportText(TTumbralJob& job, const RSSISelection& card);

// UTF-8 as Windows-1252 bytes; a character the code page lacks becomes "?".
std::string Utf8ToWindows1252(const std::string& text);

// Writes the file in Windows-1252, beside the target and renamed into place. Refuses the
// project's own file ("Error_WriteOntoOpenProject"); a failed write raises
// "Error_CannotWriteFile" with the path and the system's reason.
void WriteSSIFile(TTumbralJob& job, const RSSISelection& card, const std::string& path);

// The name the save dialog proposes: "SystemNumber-SystemName" (or the one that is set) made
// safe for a file name, else the phrase "Keys"; with ".dat".
std::string SSIFileSuggestion(TTumbralFile& file);

// The registered key-machine format: its file types and extension. It writes a job, not a
// project, so the project export commands leave it out; the job window and the command line
// write it through WriteSSIFile.
const TFileFormat& SSIFileFormat();
