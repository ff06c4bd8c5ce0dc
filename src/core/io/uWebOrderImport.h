#pragma once

#include "core/common/TumbralTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TFileFormat;
class TTumbralFile;

// A web shop's order as this program reads it: every member checked, the texts as UTF-8.
struct RWebOrderItem
{
    std::string Number;
    std::string Description;
    std::string PartNumber; // locks only
};

struct RWebOrderLink
{
    std::string KeyNumber;
    std::string LockNumber;
};

struct RWebOrder
{
    std::string Text;     // the whole order, as kept in the project setting "JSON"
    std::string PresetId; // as text ("Inline_Generic", "-3")
    std::string CustomerName, CustomerEmail, PhoneNumber, ContactPerson, SystemNotes;
    std::vector<RNameValue> Hardware; // part number (trimmed, first of each) and description
    std::string DefaultPartNumber;
    std::vector<RWebOrderItem> Keys;
    std::vector<RWebOrderItem> Locks;
    std::vector<RWebOrderLink> Links;
};

// Orders larger than this, or nested deeper, are refused before they are parsed.
constexpr size_t kMaxWebOrderBytes = 64u << 20;
constexpr int kMaxWebOrderDepth = 64;

// Reads an order from the file's bytes (fileName names it in messages). Text that is not UTF-8
// is taken as Windows-1252; a byte order mark is dropped. Raises a translated error for an
// order too large or too deep, text that is no JSON (with the parser's position), a root that is
// no object, a member of the wrong kind, and empty, repeated or unprintable key and lock numbers
// and hardware texts the catalogue cannot hold.
RWebOrder ReadWebOrder(std::string_view bytes, const std::string& fileName);

// The preset an order names: a non-zero integer is a preset id, anything else a system type
// identifier whose first preset is taken (saved ones by name, then the built-in ones). Raises
// "Unknown Preset ID" and "Invalid Preset ID".
RPreset FindWebOrderPreset(const std::string& presetId);

// Makes the order a new project in the file (a new one, or the open one when it is empty;
// "Error_WebOrderProjectNotEmpty" otherwise): the preset's system type
// and settings, the customer's details, hardware, keys, locks and links, all in one transaction.
// No cuts or pinnings are made. On failure the file is closed.
void BuildWebOrderProject(TTumbralFile& file, const RWebOrder& order, const RPreset& preset);

// The main window's and the command line's import, run once the user has been asked about the
// open project: closes it, reads and checks the order and finds the preset before anything is
// made, then builds the project in the global object's project file (left closed after any
// error). "JSON file not found" when there is no such file.
void ImportWebOrder(const std::string& fileName);

// The registered format of web orders (reads a new project; the main window's actImportJson).
const TFileFormat& WebOrderFileFormat();
