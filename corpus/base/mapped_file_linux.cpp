#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "corpus/base/mapped_file.h"
#include "text/regular_file.h"

namespace corvel {
namespace {

// The guarded mappings, where the SIGBUS handler can find them without a
// lock: a slot is in use while its begin is not 0. A program maps a few
// catalogues; a mapping beyond the last slot is left unguarded.
constexpr int kGuardSlots = 64;
struct GuardSlot {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> faulted{false};
  std::atomic<bool> taken{false};
};
GuardSlot g_slots[kGuardSlots];
uintptr_t g_page_size = 4096;
struct sigaction g_previous_action {};
std::once_flag g_handler_installed;

// A read of a mapped page the file no longer has. When it lies in a guarded
// mapping, the pages from it to the mapping's end become empty anonymous
// ones and the read, run again on return, finds zeros. Anything else goes
// where it would have gone without this handler.
void on_bus_error(int signal_number, siginfo_t* info, void* context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (GuardSlot& slot : g_slots) {
    const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    const uintptr_t end = slot.end.load(std::memory_order_acquire);
    if (begin == 0 || at < begin || at >= end) continue;
    const uintptr_t page = at & ~(g_page_size - 1);
    // mmap is a plain system call, safe in a signal handler on Linux.
    void* replaced = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (replaced != MAP_FAILED) {
      slot.faulted.store(true, std::memory_order_release);
      return;
    }
    break;
  }
  if (g_previous_action.sa_flags & SA_SIGINFO) {
    if (g_previous_action.sa_sigaction) {
      g_previous_action.sa_sigaction(signal_number, info, context);
      return;
    }
  } else if (g_previous_action.sa_handler != SIG_DFL && g_previous_action.sa_handler != SIG_IGN) {
    g_previous_action.sa_handler(signal_number);
    return;
  }
  // No handler before ours: the default action. The signal is blocked
  // while the handler runs, so raising it again delivers it on return,
  // whether a read raised it or another process sent it.
  ::signal(SIGBUS, SIG_DFL);
  ::raise(SIGBUS);
}

void install_handler() {
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page > 0) g_page_size = static_cast<uintptr_t>(page);
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigaction(SIGBUS, &action, &g_previous_action);
}

int guard(const unsigned char* data, size_t size) {
  std::call_once(g_handler_installed, install_handler);
  for (int i = 0; i < kGuardSlots; ++i) {
    bool expected = false;
    if (!g_slots[i].taken.compare_exchange_strong(expected, true)) continue;
    g_slots[i].faulted.store(false);
    g_slots[i].end.store(reinterpret_cast<uintptr_t>(data) + size, std::memory_order_release);
    g_slots[i].begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
    return i;
  }
  return -1;
}

void unguard(int slot) {
  if (slot < 0) return;
  g_slots[slot].begin.store(0, std::memory_order_release);
  g_slots[slot].end.store(0, std::memory_order_release);
  g_slots[slot].taken.store(false, std::memory_order_release);
}

int64_t nanoseconds(const struct timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

FileIdentity identity_from(const struct stat& info) {
  FileIdentity id;
  id.device = static_cast<uint64_t>(info.st_dev);
  id.inode = static_cast<uint64_t>(info.st_ino);
  id.size = static_cast<uint64_t>(info.st_size);
  id.modified_ns = nanoseconds(info.st_mtim);
  id.changed_ns = nanoseconds(info.st_ctim);
  return id;
}

}  // namespace

FileIdentity identity_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return identity_from(info);
}

MappedFile::~MappedFile() { close(); }

bool MappedFile::open(const std::string& path) {
  close();
  // As every data file is opened: a FIFO in the file's place is refused,
  // never waited on.
  const int fd = open_regular_file(path);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    ::close(fd);
    return false;
  }
  path_ = path;
  identity_ = identity_from(info);
  size_ = static_cast<size_t>(info.st_size);
  if (size_ == 0) {
    ::close(fd);
    return true;
  }
  void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) {
    size_ = 0;
    path_.clear();
    identity_ = {};
    return false;
  }
  data_ = static_cast<const unsigned char*>(p);
  mapped_ = true;
  guard_slot_ = guard(data_, size_);
  return true;
}

void MappedFile::release_pages() const {
  // The pages stay in the page cache; the next touch maps them again.
  if (mapped_) madvise(const_cast<unsigned char*>(data_), size_, MADV_DONTNEED);
}

bool MappedFile::changed_underneath() const {
  return guard_slot_ >= 0 && g_slots[guard_slot_].faulted.load(std::memory_order_acquire);
}

bool MappedFile::changed_since_open() const {
  if (path_.empty()) return false;
  return changed_underneath() || identity_of(path_) != identity_;
}

void MappedFile::close() {
  unguard(guard_slot_);
  guard_slot_ = -1;
  if (mapped_) munmap(const_cast<unsigned char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
  path_.clear();
  identity_ = {};
}

}  // namespace corvel
