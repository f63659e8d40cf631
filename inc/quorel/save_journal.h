#pragma once
// The journal that makes a set of files (a model and its texture, an .obj
// with its .mtl) change as one: once every new file is complete beside its
// destination, a journal ".quorel-<pid>-<n>.set" is put in the folder that
// names each temporary file and the file it replaces, then the renames
// follow, then the journal goes. A kill between two renames leaves the
// journal; whoever next saves into that folder, or reads a file the
// journal names, completes the renames first (every temporary file it
// names is whole), so a reader finds the old set or the new set, never a
// mix.
//
// Journal bytes: the line "quorel file set 1", then for each file its
// temporary name and its destination name, each ended by a NUL byte (a
// file name may hold any byte but '/' and NUL). Names are bare: the files
// of a set share the journal's folder. A journal is outside data: one that
// does not parse is left alone.

#include <string>
#include <utility>
#include <vector>

namespace quorel {

// Bare file names in `folder`: {temporary, destination}.
using SetRenames = std::vector<std::pair<std::string, std::string>>;

// Writes the journal of `renames` into `folder` ("" the working folder,
// else ending in '/'), whole and synced, and answers its path. Raises
// AtomicFile's "write error: <path>: <reason>".
std::string writeSetJournal(const std::string& folder, const SetRenames& renames);

// Renames every temporary file the journal names that is still there over
// its destination (one already gone was renamed before), syncs the folder,
// then removes the journal. Raises "write error: <destination>: <reason>"
// on a failed rename, keeping the journal and the files not yet renamed so
// that a later call completes the set; "read error: <journal>: ..." when
// the journal cannot be read or does not parse.
void completeSetJournal(const std::string& journalPath);

// Before a save into `folder`: completes the journals there that no running
// save owns (their process has ended, or they are older than a minute),
// then removes the temporary files of killed saves (".quorel-*.tmp")
// older than a day that no remaining journal names. Best effort: raises
// nothing, and a file it cannot handle stays.
void tidySaveFolder(const std::string& folder);

// Before `path` is read: tidies its folder (that of the file a symbolic link
// names) as above; raises "<path>: a save of it is not complete (<journal>
// remains beside it)" when a journal there still names it.
void settleBeforeReading(const std::string& path);

// For tests of interrupted saves: called after the journal is in place
// (with 0) and after each rename (with the renames done) of every set
// commit; null by default. A test ends its process there to see what a
// kill leaves.
extern void (*setCommitObserver)(std::size_t renamesDone);

}  // namespace quorel
