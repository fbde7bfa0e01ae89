#include "replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "cli.h"

namespace praxon::host {
namespace {

constexpr char kTemporaryName[] = "/.praxon-partial-XXXXXX";
constexpr int kMostTemporaries = 32;  // more than any command writes at once
constexpr int kMostLinkHops = 40;     // as the kernel follows before ELOOP

// The temporaries that exist at this moment, for the signal handler: a slot is in use while its flag
// is set, and its name is written before the flag is set and cleared only after the flag.
char gTemporaries[kMostTemporaries][PATH_MAX];
volatile sig_atomic_t gInUse[kMostTemporaries];

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the temporaries, then ends the program by the same signal (the handler was installed for one
// delivery only). Only async-signal-safe calls.
void removeTemporariesAndDie(int signal) {
  for (int i = 0; i < kMostTemporaries; ++i)
    if (gInUse[i]) unlink(gTemporaries[i]);
  raise(signal);
}

void installCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int s : kCleanedSignals) {
    struct sigaction old {};
    // A signal that the caller ignores (nohup) stays ignored.
    if (sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndDie;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int other : kCleanedSignals) sigaddset(&action.sa_mask, other);
    sigaction(s, &action, nullptr);
  }
}

// Holds the cleaned signals back while a slot and the file system disagree.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kCleanedSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

std::string reason(int error) { return std::strerror(error); }

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that `path` names once its symbolic links are followed; a link to a missing file resolves
// to the name where that file would be.
std::string resolved(const std::string& path) {
  std::string p = path;
  for (int hop = 0; hop < kMostLinkHops; ++hop) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char target[PATH_MAX];
    const ssize_t n = readlink(p.c_str(), target, sizeof target);
    if (n < 0 || n == static_cast<ssize_t>(sizeof target))
      throw UsageError("cannot write " + path + ": " + reason(n < 0 ? errno : ENAMETOOLONG));
    const std::string link(target, static_cast<size_t>(n));
    p = link[0] == '/' ? link : folderOf(p) + "/" + link;
  }
  throw UsageError("cannot write " + path + ": " + reason(ELOOP));
}

// The checks of checkReplaceable on the resolved file; fills `old` and returns true when it exists.
bool checkTarget(const std::string& shown, const std::string& file, struct stat* old) {
  const bool exists = stat(file.c_str(), old) == 0;
  if (!exists && errno != ENOENT) throw UsageError("cannot write " + shown + ": " + reason(errno));
  if (exists) {
    if (S_ISDIR(old->st_mode)) throw UsageError("cannot write " + shown + ": it is a directory");
    if (!S_ISREG(old->st_mode)) throw UsageError("cannot write " + shown + ": it is not a regular file");
    if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
      throw UsageError("cannot write " + shown + ": " + reason(errno));
    if (old->st_nlink > 1)
      throw UsageError("cannot write " + shown + ": it has " + std::to_string(old->st_nlink - 1) +
                       " further hard link(s), which replacing it would leave holding the old "
                       "picture; remove it first or write to another name");
  }
  checkOutputFolder(folderOf(file));
  return exists;
}

// Writes all of `bytes` to `fd`, resuming after interruptions and short writes.
bool writeAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The temporary's descriptor behind a buffer, so that a writer's small pieces (a PNG chunk's length, its
// type) do not cost a system call each. The first failure is kept, and every write after it fails.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}

  bool write(const uint8_t* bytes, size_t size) override {
    if (error_) return false;
    if (used_ + size > sizeof buffer_ && !flush()) return false;
    if (size >= sizeof buffer_) return kept(writeAll(fd_, bytes, size));
    std::memcpy(buffer_ + used_, bytes, size);
    used_ += size;
    return true;
  }

  // Writes what the buffer holds.
  bool flush() {
    if (error_) return false;
    const size_t used = used_;
    used_ = 0;
    return kept(writeAll(fd_, buffer_, used));
  }

  int error() const { return error_; }

 private:
  bool kept(bool ok) {
    if (!ok && !error_) error_ = errno ? errno : EIO;
    return ok;
  }

  int fd_;
  size_t used_ = 0;
  int error_ = 0;
  uint8_t buffer_[1 << 16];
};

// The permission bits that the replacement of `old` gets on the temporary `fd`: the old ones, with the
// owner and group handed on where the user may. A group that cannot be handed on gets no more than
// everyone else may, so that the replacement opens the picture to no one new.
bool keepOwnerAndMode(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  struct stat now {};
  if (fstat(fd, &now) != 0) return false;
  mode_t mode = old.st_mode & 0777;
  if (now.st_gid != old.st_gid) mode = (mode & ~mode_t{070}) | (mode & 070 & ((mode & 07) << 3));
  return fchmod(fd, mode) == 0;
}

// Removes a temporary and gives its slot back.
void dropTemporary(int slot) {
  const SignalsHeld held;
  unlink(gTemporaries[slot]);
  gInUse[slot] = 0;
}

}  // namespace

void checkOutputFolder(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) throw UsageError("cannot write into " + folder + ": " + reason(errno));
  if (!S_ISDIR(st.st_mode)) throw UsageError("cannot write into " + folder + ": it is not a folder");
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    throw UsageError("cannot write into " + folder + ": " + reason(errno));
}

void checkReplaceable(const std::string& path) {
  struct stat old {};
  checkTarget(path, resolved(path), &old);
}

Replacement::~Replacement() { discard(); }

void Replacement::discard() {
  for (const Pending& p : pending_) dropTemporary(p.slot);
  pending_.clear();
}

void Replacement::add(const std::string& path, const std::vector<uint8_t>& bytes) {
  add(path, [&bytes](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); });
}

void Replacement::add(const std::string& path, const std::function<void(ByteSink&)>& produce) {
  try {
    const std::string target = resolved(path);
    struct stat old {};
    const bool exists = checkTarget(path, target, &old);
    const std::string name = folderOf(target) + kTemporaryName;
    if (name.size() >= PATH_MAX) throw UsageError("cannot write " + path + ": " + reason(ENAMETOOLONG));
    installCleanup();
    int slot = -1, fd = -1, error = 0;
    {
      const SignalsHeld held;
      for (int i = 0; i < kMostTemporaries && slot < 0; ++i)
        if (!gInUse[i]) slot = i;
      if (slot < 0) throw UsageError("cannot write " + path + ": too many files at once");
      std::memcpy(gTemporaries[slot], name.c_str(), name.size() + 1);
      fd = mkstemp(gTemporaries[slot]);
      error = errno;
      if (fd >= 0) gInUse[slot] = 1;
    }
    if (fd < 0) throw UsageError("cannot write " + path + ": " + reason(error));
    pending_.push_back({target, path, slot});
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = exists ? keepOwnerAndMode(fd, old) : fchmod(fd, 0666 & ~mask) == 0;
    error = errno;
    FileSink sink(fd);
    std::exception_ptr thrown;
    if (ok) {
      try {
        produce(sink);
      } catch (...) {
        thrown = std::current_exception();
      }
      ok = !thrown && sink.flush();
      error = sink.error();
    }
    // A file system that cannot flush (EINVAL) keeps the bytes all the same.
    if (ok && fsync(fd) != 0 && errno != EINVAL) {
      ok = false;
      error = errno;
    }
    if (close(fd) != 0 && ok) {
      ok = false;
      error = errno;
    }
    if (thrown && !sink.error()) std::rethrow_exception(thrown);
    if (!ok) throw UsageError("cannot write " + path + ": " + reason(error));
  } catch (...) {
    discard();
    throw;
  }
}

void Replacement::commit() {
  while (!pending_.empty()) {
    const Pending p = pending_.front();
    int error = 0;
    {
      const SignalsHeld held;
      if (std::rename(gTemporaries[p.slot], p.target.c_str()) == 0)
        gInUse[p.slot] = 0;
      else
        error = errno;
    }
    if (error) {
      discard();
      throw UsageError("cannot write " + p.shown + ": " + reason(error));
    }
    pending_.erase(pending_.begin());
    // The rename itself reaches the disk with the folder (best effort: not every file system can).
    const int folder = open(folderOf(p.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      fsync(folder);
      close(folder);
    }
  }
}

void replaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  Replacement r;
  r.add(path, bytes);
  r.commit();
}

void replaceFile(const std::string& path, const std::function<void(ByteSink&)>& produce) {
  Replacement r;
  r.add(path, produce);
  r.commit();
}

}  // namespace praxon::host
