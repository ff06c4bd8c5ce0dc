/*
 * Reads one release of the open project into an RReleaseContent: its row gives the date and notes,
 * and its keys and locks are read on their own.
 */
#include "core/reports/uReleaseReader.h"

#include "core/common/uTumbralException.h"
#include "core/storage/uRecordTraits.h"
#include "core/storage/uTumbralFile.h"

RReleaseContent ReadReleaseContent(TTumbralFile& file, int32_t release)
{
    file.CheckOpen();
    RRelease row;
    // An unknown release number raises with that number as the message argument, before anything
    // else is read.
    if (!file.ReadRelease(release, row))
        throw TTumbralException("Error_ReleaseNotFound", {std::to_string(release)});
    RReleaseContent content;
    content.Number = release;
    content.Date = ReleaseDateText(row);
    content.Notes = TrimmedText(row.release_notes);
    content.Keys = file.ReadReleaseKeys(release);
    content.Locks = file.ReadReleaseLocks(release);
    return content;
}
