#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "base/Errors.h"
#include "platform/Paths.h"
#include "platform/RegistryText.h"

namespace corvina {

namespace {

using namespace regtext;

// Gives, for example, "Cannot read registry file \"/x/registry.reg\": Permission denied".
std::string IoErrorText(std::string_view what, const std::string& file, int err) {
  return std::string(what) + " registry file \"" + file + "\": " + std::strerror(err);
}

TRegData Load(const std::string& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file reads as an empty registry, and the first change creates it.
    if (errno == ENOENT) return {};
    throw Error(IoErrorText("Cannot read", file, errno));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      throw Error(IoErrorText("Cannot read", file, err));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return Parse(bytes, file);
}

// The new text goes to a private temporary file that replaces the old one by rename, which
// replaces a symbolic link rather than writing through it.
void Save(const std::string& file, const TRegData& data) {
  const std::string bytes = Serialize(data);
  const auto slash = file.rfind('/');
  // The temporary file sits in the target's folder so rename can replace the target in one step; a
  // path without '/' uses the current folder. mkstemp fills in the X's in place.
  std::string temp = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + ".registry.XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw Error(IoErrorText("Cannot write", file, errno));
  int err = fchmod(fd, 0600) == 0 ? 0 : errno;
  for (std::size_t done = 0; err == 0 && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  // The content is flushed before the rename, so it is on disk before the new file takes the
  // registry's name.
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(temp.c_str(), file.c_str()) != 0) err = errno;
  // On any failure the temporary file is removed and the registry file is left as it was.
  if (err != 0) {
    unlink(temp.c_str());
    throw Error(IoErrorText("Cannot write", file, err));
  }
}

// The desktop program and a scheduled job may change the file at the same time: every
// read-modify-write holds an exclusive lock on a sibling file (the registry file itself is
// replaced, so it cannot carry the lock).
class TExclusiveLock {
 public:
  explicit TExclusiveLock(const std::string& file) {
    const std::string lockFile = file + ".lock";
    // O_NOFOLLOW refuses a symbolic link at the lock path. The lock file is created when missing
    // and never removed.
    FFd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FFd < 0) throw Error(IoErrorText("Cannot lock", file, errno));
    // Blocks until other holders release the lock; a signal interruption retries.
    while (flock(FFd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        const int err = errno;
        close(FFd);
        throw Error(IoErrorText("Cannot lock", file, err));
      }
    }
  }
  ~TExclusiveLock() { close(FFd); }
  TExclusiveLock(const TExclusiveLock&) = delete;
  TExclusiveLock& operator=(const TExclusiveLock&) = delete;

 private:
  int FFd = -1;
};

// Runs change on the current content under the lock; saves when it reports a change.
void Modify(const std::string& file, const std::function<bool(TRegData&)>& change) {
  const auto slash = file.rfind('/');
  // The folder must exist before the lock file beside the registry can be opened; a file directly
  // under "/" skips this.
  if (slash != std::string::npos && slash > 0) TPaths::ForceFolder(file.substr(0, slash), 0700);
  // The lock is held from before Load until after Save, so two writers never both start from the
  // same content and lose a change.
  const TExclusiveLock lock(file);
  TRegData data = Load(file);
  if (change(data)) Save(file, data);
}

const TRegKey* FindKey(const TRegData& data, const std::string& path) {
  for (const auto& key : data)
    if (SameName(key.Path, path)) return &key;
  return nullptr;
}

TRegKey& KeyToWrite(TRegData& data, const std::string& path) {
  for (auto& key : data)
    if (SameName(key.Path, path)) return key;
  return data.emplace_back(TRegKey{path, {}});
}

const TRegValue* FindValue(const TRegKey* key, std::string_view name) {
  if (key == nullptr) return nullptr;
  for (const auto& value : key->Values)
    if (SameName(value.Name, name)) return &value;
  return nullptr;
}

bool IsBelow(const std::string& path, const std::string& parent) {
  // "A\\B" is below "A" but "AB" is not, because the character after the parent must be a
  // backslash. Every non-empty path is below the empty root.
  return parent.empty() ? !path.empty() : path.size() > parent.size() && path[parent.size()] == '\\' &&
                                              StartsWithName(path, parent);
}

// The file is UTF-8 and names stand on one line; anything else would make it unreadable.
void CheckText(const std::string& file, std::string_view what, std::string_view text, bool isName) {
  std::string problem;
  if (!IsValidText(text)) {
    problem = "is not UTF-8 text";
  } else if (isName && text.find_first_of("\r\n") != std::string_view::npos) {
    problem = "holds a line break";
  } else {
    return;
  }
  throw Error("Cannot write registry file \"" + file + "\": the " + std::string(what) + " " + problem);
}

}  // namespace

TRegistry::TRegistry() : FFilePath(TPaths::RegistryFile()) {}

TRegistry::TRegistry(std::string filePath) : FFilePath(std::move(filePath)) {}

std::string TRegistry::ReadString(std::string_view keyPath, std::string_view valueName) {
  const std::string path = NormalKey(keyPath);
  {
    // Tried without the lock first, so reading an existing value never rewrites the file.
    const TRegData data = Load(FFilePath);
    if (const TRegValue* value = FindValue(FindKey(data, path), valueName)) return TextOf(*value);
  }
  CheckText(FFilePath, "key name", path, true);
  CheckText(FFilePath, "value name", valueName, true);
  std::string result;
  // Checked again under the lock, because another process may have added the value since the
  // unlocked read.
  Modify(FFilePath, [&](TRegData& data) {
    const TRegKey* key = FindKey(data, path);
    if (const TRegValue* value = FindValue(key, valueName)) {
      result = TextOf(*value);  // written by someone else meanwhile
      return false;
    }
    // The missing value is created as empty text, and "" is returned.
    KeyToWrite(data, path).Values.push_back(TRegValue{std::string(valueName), {}, {}, true});
    return true;
  });
  return result;
}

void TRegistry::WriteString(std::string_view keyPath, std::string_view valueName, std::string_view value) {
  const std::string path = NormalKey(keyPath);
  CheckText(FFilePath, "key name", path, true);
  CheckText(FFilePath, "value name", valueName, true);
  CheckText(FFilePath, "value of \"" + std::string(valueName) + "\"", value, false);
  Modify(FFilePath, [&](TRegData& data) {
    TRegKey& target = KeyToWrite(data, path);
    TRegValue fresh{std::string(valueName), std::string(value), {}, true};
    for (auto& existing : target.Values) {
      if (SameName(existing.Name, valueName)) {
        // Keeps the stored spelling, so writing "color" over "Color" leaves the name "Color".
        fresh.Name = existing.Name;
        existing = std::move(fresh);
        return true;
      }
    }
    target.Values.push_back(std::move(fresh));
    // Always reports a change, so the file is rewritten even when the value is unchanged.
    return true;
  });
}

bool TRegistry::KeyExists(std::string_view keyPath) const {
  const std::string path = NormalKey(keyPath);
  // A key also counts as existing when only deeper keys are stored, such as "A" when only "A\\B"
  // appears. The empty path is true whenever any key is stored.
  for (const auto& key : Load(FFilePath))
    if (SameName(key.Path, path) || IsBelow(key.Path, path)) return true;
  return false;
}

bool TRegistry::ValueExists(std::string_view keyPath, std::string_view valueName) const {
  const TRegData data = Load(FFilePath);
  return FindValue(FindKey(data, NormalKey(keyPath)), valueName) != nullptr;
}

std::vector<std::string> TRegistry::ValueNames(std::string_view keyPath) const {
  const TRegData data = Load(FFilePath);
  std::vector<std::string> names;
  if (const TRegKey* key = FindKey(data, NormalKey(keyPath)))
    for (const auto& value : key->Values) names.push_back(value.Name);
  return names;
}

std::vector<std::string> TRegistry::SubKeyNames(std::string_view keyPath) const {
  const std::string parent = NormalKey(keyPath);
  std::vector<std::string> names;
  for (const auto& key : Load(FFilePath)) {
    if (!IsBelow(key.Path, parent)) continue;
    // Parent "Software" with stored "Software\\Velmoran\\Corvina" gives rest "Velmoran\\Corvina"
    // and child "Velmoran".
    const std::string rest = key.Path.substr(parent.empty() ? 0 : parent.size() + 1);
    const std::string child = rest.substr(0, rest.find('\\'));
    bool seen = false;
    // A child reached through several deeper keys is listed once, in the spelling and order first
    // met.
    for (const auto& name : names) seen = seen || SameName(name, child);
    if (!seen) names.push_back(child);
  }
  return names;
}

void TRegistry::DeleteValue(std::string_view keyPath, std::string_view valueName) {
  const std::string path = NormalKey(keyPath);
  Modify(FFilePath, [&](TRegData& data) {
    for (auto& key : data) {
      if (!SameName(key.Path, path)) continue;
      for (auto it = key.Values.begin(); it != key.Values.end(); ++it) {
        if (SameName(it->Name, valueName)) {
          key.Values.erase(it);
          return true;
        }
      }
    }
    // Nothing removed means no save.
    return false;
  });
}

void TRegistry::DeleteKey(std::string_view keyPath) {
  const std::string path = NormalKey(keyPath);
  Modify(FFilePath, [&](TRegData& data) {
    const auto before = data.size();
    // Removes the key and every key below it; an empty path removes all keys. When nothing goes,
    // the file is not rewritten.
    std::erase_if(data, [&](const TRegKey& key) { return SameName(key.Path, path) || IsBelow(key.Path, path); });
    return data.size() != before;
  });
}

}  // namespace corvina
