/*
 * Makes a set of file replacements all-or-nothing across crashes. writeSetJournal records
 * temporary-to-destination pairs in a journal, and completeSetJournal replays those renames, syncs
 * the folder and deletes the journal. tidySaveFolder completes the journals that no live save owns
 * and deletes old temporaries that no remaining journal names. settleBeforeReading runs the tidy
 * and then refuses a file that a remaining journal would still replace. Save files are named
 * .quorel-<pid>-<n> with .set or .tmp, and that name is how both owners and strays are recognised.
 */
#include "quorel/save_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string_view>

#include "quorel/atomic_file.h"
#include "quorel/error.h"

namespace quorel {

// Called with 0 before the first rename and with the running count after each rename; when it is
// null, no one is told.
void (*setCommitObserver)(std::size_t renamesDone) = nullptr;

namespace {

constexpr std::string_view kMagic = "quorel file set 1\n";
constexpr std::string_view kPrefix = ".quorel-";
// A set's renames take milliseconds: a journal this old has no live owner
// even when its process number has been given to another process since.
constexpr std::time_t kAbandonedJournalSeconds = 60;
// A temporary file untouched this long belongs to no running save.
constexpr std::time_t kStaleTemporarySeconds = 24 * 60 * 60;
// A set is a model and a few companions: a journal beyond this is no journal.
constexpr off_t kMostJournalBytes = 64 * 1024;

// Numbers this process's journals so that two saves do not pick the same name; the lstat loop also
// skips any name already on disk.
std::atomic<unsigned> journalCounter{0};

std::string nameOf(const std::string& path) { return path.substr(directoryOf(path).size()); }
// An empty folder stands for the current directory in open and opendir.
std::string folderOrHere(const std::string& folder) { return folder.empty() ? "." : folder; }

// ".quorel-<pid>-<n><suffix>": the process number, or 0 for another name.
pid_t saveFileOwner(std::string_view name, std::string_view suffix) {
  if (!name.starts_with(kPrefix) || !name.ends_with(suffix)) return 0;
  // For example, ".quorel-123-7.tmp" with suffix ".tmp" leaves "123-7", in which the dash is at 3,
  // so the result is pid 123.
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - suffix.size());
  const auto dash = name.find('-');
  // This refuses "-7", "123" and "123-": the pid and the counter must each have at least one
  // digit.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return 0;
  pid_t pid = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i == dash) continue;
    if (name[i] < '0' || name[i] > '9') return 0;
    // Counter digits are checked but not added. Growth stops near a billion, so a long run of
    // digits cannot overflow pid. A pid of 0 reads as "not a save file".
    if (i < dash && pid < 1'000'000'000) pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

bool isBareName(std::string_view name) {
  // Destinations may not name another folder, so replaying a journal renames only within its own
  // folder.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

SetRenames readJournal(const std::string& path) {
  // O_NOFOLLOW refuses a symbolic link in the journal's place.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) raiseError("read error: %s: %s", path.c_str(), std::strerror(errno));
  struct stat info {};
  std::string bytes;
  // A file that is not regular, or is over 64 KiB, leaves bytes empty, which then fails the magic
  // check below.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMostJournalBytes) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  }
  ::close(fd);
  std::string_view rest = bytes;
  if (!rest.starts_with(kMagic)) raiseError("read error: %s: not a file set journal", path.c_str());
  rest.remove_prefix(kMagic.size());
  SetRenames renames;
  while (!rest.empty()) {
    const auto first = rest.find('\0');
    // Each record is temporary, NUL, destination, NUL; if either terminator is missing, the
    // journal was cut.
    const auto second = first == std::string_view::npos ? first : rest.find('\0', first + 1);
    if (second == std::string_view::npos) raiseError("read error: %s: a journal cut short", path.c_str());
    std::string_view temporary = rest.substr(0, first), destination = rest.substr(first + 1, second - first - 1);
    // Only this scheme's temporary names and bare destinations are accepted.
    if (saveFileOwner(temporary, ".tmp") == 0 || !isBareName(destination))
      raiseError("read error: %s: a journal naming other files", path.c_str());
    renames.emplace_back(temporary, destination);
    rest.remove_prefix(second + 1);
  }
  return renames;
}

void syncFolder(const std::string& folder) {
  const int fd = ::open(folderOrHere(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the renames stand; only their order on a power cut is less sure
  ::fsync(fd);
  ::close(fd);
}

struct SaveFiles {
  std::vector<std::string> journals;
  std::vector<std::string> temporaries;
};

SaveFiles saveFilesIn(const std::string& folder) {
  SaveFiles found;
  DIR* dir = ::opendir(folderOrHere(folder).c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // .set names become journals and .tmp names become temporaries; every other entry is ignored.
    if (saveFileOwner(name, ".set") != 0) found.journals.emplace_back(name);
    else if (saveFileOwner(name, ".tmp") != 0) found.temporaries.emplace_back(name);
  }
  ::closedir(dir);
  return found;
}

bool olderThan(const std::string& path, std::time_t seconds) {
  struct stat info {};
  // lstat is used, so symbolic links and entries that cannot be read never count as old.
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && std::time(nullptr) - info.st_mtime > seconds;
}

// EPERM means the process exists but may not be signalled, so it still counts as running.
bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Whether no running save owns the journal. This process's own journals
// are abandoned too: a commit here removes its journal before it returns
// unless a rename failed.
bool abandoned(const std::string& folder, const std::string& name) {
  const pid_t owner = saveFileOwner(name, ".set");
  // For example, a journal of pid 4242 that is still running and was written 10 seconds ago is
  // left alone; at 61 seconds it is completed.
  return owner == ::getpid() || !processRuns(owner) || olderThan(folder + name, kAbandonedJournalSeconds);
}

// The journals left in `folder` after the abandoned ones were completed.
std::vector<std::string> settleJournals(const std::string& folder, const std::vector<std::string>& journals) {
  std::vector<std::string> left;
  for (const std::string& name : journals) {
    if (abandoned(folder, name)) {
      try {
        completeSetJournal(folder + name);
        continue;
      } catch (const char*) {
        // Kept: a later save or read tries again.
      }
    }
    left.push_back(name);
  }
  return left;
}

SetRenames renamesOf(const std::string& journalPath) {
  try {
    // A journal that cannot be read protects no temporaries and blocks no reads.
    return readJournal(journalPath);
  } catch (const char*) {
    return {};
  }
}

}  // namespace

std::string writeSetJournal(const std::string& folder, const SetRenames& renames) {
  std::string bytes(kMagic);
  for (const auto& [temporary, destination] : renames) {
    // Checked only in debug builds; the reader applies the same rule on every read.
    assert(isBareName(temporary) && isBareName(destination));
    bytes += temporary + '\0' + destination + '\0';
  }
  std::string path;
  struct stat info {};
  // The name is tried again with the next counter value until no entry by that name exists.
  do {
    path = folder + std::string(kPrefix) + std::to_string(::getpid()) + "-" + std::to_string(journalCounter++) + ".set";
  } while (::lstat(path.c_str(), &info) == 0);
  AtomicFile journal(path);
  journal.write(bytes.data(), bytes.size());
  journal.commit();
  return path;
}

void completeSetJournal(const std::string& journalPath) {
  const std::string folder = directoryOf(journalPath);
  const SetRenames renames = readJournal(journalPath);
  if (setCommitObserver != nullptr) setCommitObserver(0);
  std::size_t done = 0;
  for (const auto& [temporary, destination] : renames) {
    const std::string from = folder + temporary, to = folder + destination;
    // ENOENT is passed over so that a replay after a partial run goes on: a temporary that is
    // missing was already renamed.
    if (std::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT)
      raiseError("write error: %s: %s", to.c_str(), std::strerror(errno));
    if (setCommitObserver != nullptr) setCommitObserver(++done);
  }
  // Any failed rename raises before this point, so the journal stays for a later retry. The folder
  // is synced before the unlink, so the journal goes only after the renames are made durable.
  syncFolder(folder);
  ::unlink(journalPath.c_str());
}

void tidySaveFolder(const std::string& folder) {
  const SaveFiles found = saveFilesIn(folder);
  std::set<std::string> named;  // temporaries a remaining journal still needs
  for (const std::string& journal : settleJournals(folder, found.journals))
    for (const auto& rename : renamesOf(folder + journal)) named.insert(rename.first);
  for (const std::string& name : found.temporaries) {
    const std::string path = folder + name;
    // Only temporaries untouched for a day are removed; for example, one written an hour ago by a
    // save that is still running stays.
    if (!named.contains(name) && olderThan(path, kStaleTemporarySeconds)) ::unlink(path.c_str());
  }
}

void settleBeforeReading(const std::string& path) {
  std::error_code error;
  // The path is resolved through symbolic links, so that its folder and name match the bare names
  // recorded in journals.
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
  if (error) return;  // the reader says what is wrong with the path
  const std::string file = real.string();
  const std::string folder = directoryOf(file), name = nameOf(file);
  tidySaveFolder(folder);
  // This runs after the tidy, so only journals that could not be completed are left to block the
  // read.
  for (const std::string& journal : saveFilesIn(folder).journals)
    for (const auto& rename : renamesOf(folder + journal))
      if (rename.second == name)
        raiseError("%s: a save of it is not complete (%s remains beside it)", path.c_str(), journal.c_str());
}

}  // namespace quorel
