#pragma once

#include <set>
#include <string>

class TTumbralFile;
class TTumbralJob;

// A sheet name the xlsx writer accepts: the characters []:*?/\ become "_", apostrophes around it
// go, at most 31 characters, not empty, and different (without regard to case) from the names
// already taken, which it joins.
std::string ValidSheetName(const std::string& name, std::set<std::string>& taken);

// Writes the project (job null: its keys in key order, its locks in lock order) or the job (its
// key and lock lines, with their quantities first) as an xlsx workbook of three sheets: the
// general details, the keys, the locks. The file is written beside the target and renamed into
// place; never onto the open project's file ("Error_WriteOntoOpenProject"); a failed write
// raises "Error_WorkbookWrite" and leaves the target as it was.
void ExportSpreadsheet(TTumbralFile& file, const TTumbralJob* job, const std::string& path);

class TFileFormat;
// The workbook export in the registry of file formats (the project's keys and locks).
const TFileFormat& SpreadsheetFileFormat();
