#pragma once
// Replacing a user's files whole or not at all. New bytes go to a hidden temporary beside the file
// (".praxon-partial-XXXXXX"), are flushed and closed, and only then renamed over it. A target that is a
// symbolic link is written through: the temporary and the rename go beside the file it resolves to.
// The replacement keeps the old file's permission bits, and its owner and group where the user may
// give them. A target that the user could not write, that is not a regular file, or that has further
// hard links (a rename would leave them holding the old picture, and writing in place could leave
// every name with half a picture) is refused. A temporary is removed on every failure, and also when
// the program is ended by SIGINT, SIGTERM or SIGHUP while it exists.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace praxon::host {

// Fails unless `folder` exists and can be written.
void checkOutputFolder(const std::string& folder);

// Fails, with the reason in words, unless `path` could be replaced as above: call it before any work.
void checkReplaceable(const std::string& path);

// Where the bytes of a file being written go, in pieces of any size, as they are made. A write that
// fails returns false and keeps its reason for the error of the replacement; the writer stops there.
class ByteSink {
 public:
  virtual bool write(const uint8_t* bytes, size_t size) = 0;

 protected:
  ~ByteSink() = default;
};

// Files replaced together: each add() writes its temporary at once, commit() renames them all. A
// failure of any add() removes every temporary and leaves every target as it was; so does destroying
// the set without commit().
class Replacement {
 public:
  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();

  void add(const std::string& path, const std::vector<uint8_t>& bytes);
  // The same with the bytes handed to the sink by `produce` as they are made, so that none of the file
  // need be held whole. When a write failed, its reason is the error, whatever `produce` then threw;
  // otherwise what `produce` throws is passed on.
  void add(const std::string& path, const std::function<void(ByteSink&)>& produce);
  // Renames the temporaries in the order added. A rename fails only when the folder changed under the
  // program; the files renamed before it then stay replaced, the rest as they were.
  void commit();

 private:
  struct Pending {
    std::string target;  // the resolved file that the temporary replaces
    std::string shown;   // the name the user gave, for messages
    int slot;            // where the signal handler finds the temporary's name
  };
  void discard();
  std::vector<Pending> pending_;
};

// One file replaced as above.
void replaceFile(const std::string& path, const std::vector<uint8_t>& bytes);
void replaceFile(const std::string& path, const std::function<void(ByteSink&)>& produce);

}  // namespace praxon::host
