#pragma once

#include <string>

class TDataReaderWriter;
class TTumbralFile;
class TTumbralJob;

// The two tables of a job's CSV: one row per stamped instance, or one per line.
enum class TJobCsvLayout
{
    Instances,
    Lines,
};

// Writes the job's key (or lock) table into the writer: a header of translated captions, then
// the lines in key (lock) order, each line's instances in natural stamping order. In the lines
// layout the stamping column holds the system number, "-" and the number (the number alone when
// the project has no system number); lock rows take their part columns from the line's own
// hardware.
void WriteJobCsv(TTumbralJob& job, bool locks, TJobCsvLayout layout, TDataReaderWriter& out);

// The same into a file, written beside it and renamed into place; never onto the open project's
// file.
void ExportJobCsv(TTumbralJob& job, bool locks, TJobCsvLayout layout, const std::string& path);
