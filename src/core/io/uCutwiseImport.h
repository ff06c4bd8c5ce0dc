#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TFileFormat;
class TTumbralFile;
struct RImportRow;

// One key of a backup that qualifies for the import (an id other than 0, a number and cuts).
struct RImportKey
{
    int64_t KeyId = 0;
    int64_t ParentKeyId = 0; // 0: none
    std::string Number;
    std::string Description;
    std::string Cuts;
    bool Selected = false;
};

// What a backup of the other calculator holds for us: the system block's text and the kept
// keys in file order.
struct RCutwiseBackup
{
    std::string SystemText;
    std::vector<RImportKey> Keys;
};

// The blocks of the backup text: name=value lines, each block closed by a marker line ("!System",
// "!Key"; any other line beginning with "!" drops the block). A block holding 100 lines fails on
// the next line with "Invalid Cutwise File Format".
RCutwiseBackup ReadCutwiseBackup(const std::string& text);

// Selects every key with a description and each of its ancestors (at most 100 steps up; a parent
// id that names no kept key ends the chain).
void SelectCutwiseKeys(std::vector<RImportKey>& keys);

// The import rows of the selected keys in file order, each with its parent's number.
std::vector<RImportRow> CutwiseImportRows(const std::vector<RImportKey>& keys);

// The system block's name=value lines (the first of a name counts) with the members the import
// uses of the JSON objects "key_config" and "perm_config" added under their own names, as text:
// strings unchanged, integers in decimal, other numbers in their shortest form, true/false, null
// or missing empty. Invalid JSON raises the parser's error.
std::map<std::string, std::string> CutwiseSystemValues(const std::string& systemText);

// The system type the values call for ("Inline_GenericIC" for the class "SFICByChamber", else
// "Inline_Generic"); "Invalid System Identifier" when it is not registered.
std::string CutwiseSystemType(const std::map<std::string, std::string>& values);

// Reads the backup's bytes into a new project: everything is read and checked first, then the
// project is made in memory (no file), its system and settings set and the keys, locks and links
// imported. Any error leaves no project open.
void ImportCutwiseText(const std::string& bytes, TTumbralFile& file);
// The same from a file; "FileNotFound" with the name when there is none.
void ImportCutwiseBackup(const std::string& path, TTumbralFile& file);

// The backup format of the format registry (its dialog, types and extension).
const TFileFormat& CutwiseFileFormat();
