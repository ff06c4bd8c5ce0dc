#pragma once

#include <cstdint>
#include <string>

class TTumbralFile;
class TTumbralJob;

// The web order a project was imported from (project setting "JSON") applied to a job that was
// just created and is the project's only job: the contact from "ClientInfo", its notes and the
// quoted price appended to the job's notes after an empty line, and the quantities of "Keys" and
// "Locks" set on the job's lines of those numbers (other elements are skipped). The job is then
// saved. Call it once, right after creating the job: applied to a job that was worked on, it
// would overwrite contact, notes and quantities. Returns whether an order was applied; a
// malformed order raises the JSON parser's message and changes nothing.
bool ApplyWebOrder(TTumbralJob& job);

// A new job from a release: titled with the release's date ("05 Mar 2024"), one instance of
// each key and lock the release froze (those still in the project), the release notes as its
// notes, then the web order as for any new job. Returns the job's id. "Error_ReleaseNotFound"
// when there is no such release. A malformed web order leaves the job as made and its message
// in webOrderError; without one it is raised once the job is complete.
int64_t CreateJobFromRelease(TTumbralFile& file,
                             int32_t releaseNumber,
                             std::string* webOrderError = nullptr);
