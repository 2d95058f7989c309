/*
 * Counts the heap allocations of the calling thread by replacing operator new and delete and,
 * where the platform allows, by putting counting functions in front of malloc, calloc and realloc.
 * They all go through countOne(), which adds to a per-thread number only while that thread's flag
 * is on, so start(), stop() and count() belong on the same thread, and counters on one thread
 * share their state. With glibc the malloc family is defined at the end; on Windows the modules'
 * import tables are rewritten. operator new goes straight to the underlying allocator, so one
 * allocation is not counted twice.
 */
#include "allocationcounter.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(_WIN32)
  #include <malloc.h>
  #include <windows.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // GCC announces its sanitizers through these macros; the branch below asks through __has_feature
  // for compilers that offer it.
  #define VANTREL_TEST_SANITIZED 1
#elif defined(__has_feature)
  #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    #define VANTREL_TEST_SANITIZED 1
  #endif
#endif

// Sanitizers bring their own malloc; wrapping it as well would bypass their checks.
#if defined(__GLIBC__) && !defined(VANTREL_TEST_SANITIZED)
  #define VANTREL_TEST_WRAP_MALLOC 1
#endif

#if defined(VANTREL_TEST_WRAP_MALLOC)
extern "C" {
// Declared here because glibc's headers do not declare these names.
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);
}
#endif

namespace {
#if defined(_WIN32)
// The C runtime's own functions, called directly (every module's imports of them may point at
// the counting versions below), and Win32 thread slots instead of thread_local: the compiler's
// emulated thread-locals allocate on first use, which inside malloc would recurse. Plain
// zero-initialised data set up on first use without a guard: a guarded static would take a
// lock that itself allocates. The first use is during static initialisation, on one thread.
struct Runtime {
  // Zero before any initialiser runs, so even an allocation made very early sees an unfilled table
  // and fills it.
  bool ready;
  void *(__cdecl *malloc)(std::size_t);
  void *(__cdecl *calloc)(std::size_t, std::size_t);
  void *(__cdecl *realloc)(void *, std::size_t);
  void *(__cdecl *alignedMalloc)(std::size_t, std::size_t);
  // The slots hold the flags and the count themselves, so nothing has to be allocated or freed per
  // thread.
  DWORD countingSlot, allocationsSlot, replacementSlot;
};
Runtime runtimeState;

template<typename F> void lookUp(HMODULE library, const char *name, F &function)
{
  // A name the library lacks leaves the function null; redirectAllocations() checks this for
  // malloc before it changes anything.
  function = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}

// Fills the table on first use and returns it from then on. The addresses come from the library's
// exports, not from an import table, so they stay the real functions after redirection.
const Runtime &crt()
{
  if (!runtimeState.ready) {
    HMODULE library = GetModuleHandleW(L"msvcrt.dll");
    if (!library) library = LoadLibraryW(L"msvcrt.dll");
    lookUp(library, "malloc", runtimeState.malloc);
    lookUp(library, "calloc", runtimeState.calloc);
    lookUp(library, "realloc", runtimeState.realloc);
    lookUp(library, "_aligned_malloc", runtimeState.alignedMalloc);
    runtimeState.countingSlot = TlsAlloc();
    runtimeState.allocationsSlot = TlsAlloc();
    runtimeState.replacementSlot = TlsAlloc();
    runtimeState.ready = true;
  }
  return runtimeState;
}
inline void *rawMalloc(std::size_t size) noexcept { return crt().malloc(size); }

// TlsGetValue clears the thread's last error; the allocating caller may still want it.
inline void *slotValue(DWORD slot)
{
  const DWORD error = GetLastError();
  void *value = TlsGetValue(slot);
  SetLastError(error);
  return value;
}
// Windows starts each slot at null in every thread, so a new thread is not counting and has a
// count of 0.
inline bool slotFlag(DWORD slot) { return slotValue(slot) != nullptr; }
inline void setSlotFlag(DWORD slot, bool on) { TlsSetValue(slot, on ? LPVOID(1) : nullptr); }

bool isCounting() { return slotFlag(crt().countingSlot); }
void setCounting(bool on) { setSlotFlag(crt().countingSlot, on); }
// The count is as wide as a pointer, so in a 32-bit program it wraps at 2^32.
uint64_t allocationCount() { return uint64_t(uintptr_t(slotValue(crt().allocationsSlot))); }
void setAllocationCount(uint64_t n)
{
  // The slot holds the count itself, not a pointer to it.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  TlsSetValue(crt().allocationsSlot, reinterpret_cast<void *>(uintptr_t(n)));
}
bool replacementUsed() { return slotFlag(crt().replacementSlot); }
void setReplacementUsed(bool on) { setSlotFlag(crt().replacementSlot, on); }
#else
  #if defined(VANTREL_TEST_WRAP_MALLOC)
// Calling malloc here would reach the counting version below and count each operator new twice.
inline void *rawMalloc(std::size_t size) noexcept { return __libc_malloc(size); }
  #else
inline void *rawMalloc(std::size_t size) noexcept { return std::malloc(size); }
  #endif

// Plain thread-local PODs: no constructor, so reading them inside malloc is safe.
thread_local bool counting = false;
thread_local uint64_t allocations = 0;
thread_local bool replacementWasUsed = false;

bool isCounting() { return counting; }
void setCounting(bool on) { counting = on; }
uint64_t allocationCount() { return allocations; }
void setAllocationCount(uint64_t n) { allocations = n; }
bool replacementUsed() { return replacementWasUsed; }
void setReplacementUsed(bool on) { replacementWasUsed = on; }
#endif

// Runs inside malloc itself, so nothing in it may allocate, or it would call itself without end.
inline void countOne() noexcept
{
  if (isCounting()) setAllocationCount(allocationCount() + 1);
}

// The flag is set even while counting is off, which lets isCountingOperatorNew() work without
// start().
inline void note() noexcept
{
  setReplacementUsed(true);
  countOne();
}

void *allocate(std::size_t size) noexcept
{
  note();
  // operator new must return a usable pointer for size 0, but malloc(0) may return null, which
  // would look like a lack of memory.
  return rawMalloc(size == 0 ? 1 : size);
}

void *allocateAligned(std::size_t size, std::size_t alignment) noexcept
{
  note();
  if (size == 0) size = 1;
#if defined(_WIN32)
  return crt().alignedMalloc(size, alignment);
#else
  void *p = nullptr;
  // posix_memalign refuses alignments smaller than a pointer: on a 64-bit system a request for 4
  // is raised to 8.
  if (alignment < sizeof(void *)) alignment = sizeof(void *);
  // Failure comes back as an error code, not as a null pointer, so it is turned into null for the
  // callers.
  return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
#endif
}

// Must mirror allocateAligned(): memory from _aligned_malloc may not go to plain free, while
// posix_memalign's must.
void releaseAligned(void *p) noexcept
{
#if defined(_WIN32)
  _aligned_free(p);
#else
  std::free(p);
#endif
}

// Turns null into the exception that the throwing forms of operator new promise; the nothrow forms
// call allocate() directly.
void *allocateOrThrow(std::size_t size)
{
  void *p = allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void *allocateAlignedOrThrow(std::size_t size, std::size_t alignment)
{
  void *p = allocateAligned(size, alignment);
  if (!p) throw std::bad_alloc();
  return p;
}
} // namespace

namespace VantrelTest {

// Zeroes the thread's count first, so every start() begins a new measurement and drops the
// previous one.
void AllocationCounter::start()
{
  setAllocationCount(0);
  setCounting(true);
}

// Leaves the number in place, so count() can be read afterwards until the next start().
void AllocationCounter::stop() { setCounting(false); }
uint64_t AllocationCounter::count() const { return allocationCount(); }

// Finds out by trial: clears the flag, makes one allocation and looks whether note() ran, which it
// does not if another operator new was linked in. While counting is on, the probe itself adds one
// to the count.
bool AllocationCounter::isCountingOperatorNew()
{
  const bool before = replacementUsed();
  setReplacementUsed(false);
  int *volatile probe = new int(1); // volatile: the pair may not be elided
  delete probe;
  const bool used = replacementUsed();
  // Puts back an earlier true, so the probe does not hide that the replacement had been used
  // before.
  setReplacementUsed(before || used);
  return used;
}

#if defined(_WIN32)
namespace {
// The signature and calling convention must match the function replaced, as callers jump here
// through their import table unaware of the change.
void *__cdecl countingMalloc(std::size_t size)
{
  countOne();
  return crt().malloc(size);
}
void *__cdecl countingCalloc(std::size_t n, std::size_t size)
{
  countOne();
  return crt().calloc(n, size);
}
// Each call counts as one, whether or not the block grows or moves.
void *__cdecl countingRealloc(void *p, std::size_t size)
{
  countOne();
  return crt().realloc(p, size);
}
void *__cdecl countingAlignedMalloc(std::size_t size, std::size_t alignment)
{
  countOne();
  return crt().alignedMalloc(size, alignment);
}

// Points the module's imported malloc, calloc, realloc and _aligned_malloc at the counting
// versions (its import address table is rewritten in place). The number of entries rewritten.
int redirectAllocations(HMODULE module)
{
  // Without the real malloc the counting version would call a null pointer, so nothing is
  // redirected then.
  if (!module || !crt().malloc) return 0;
  const auto *base = reinterpret_cast<const unsigned char *>(module);
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  // A loaded module starts with its DOS header, and the offsets in its headers count from that
  // base.
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return 0;
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const auto &directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return 0;
  const struct {
    const char *name;
    void *function;
  } redirects[] = {
    {"malloc", reinterpret_cast<void *>(&countingMalloc)},
    {"calloc", reinterpret_cast<void *>(&countingCalloc)},
    {"realloc", reinterpret_cast<void *>(&countingRealloc)},
    {"_aligned_malloc", reinterpret_cast<void *>(&countingAlignedMalloc)},
  };
  int rewritten = 0;
  for (auto *import =
         reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + directory.VirtualAddress);
       import->Name != 0; ++import) {
    // Only this library's functions are replaced, since another runtime's blocks would have to be
    // freed by its own free. Case is ignored, as in Windows module names.
    if (_stricmp(reinterpret_cast<const char *>(base + import->Name), "msvcrt.dll") != 0) continue;
    // Two parallel lists: one keeps the imported names, the other holds the addresses the loader
    // filled in. They advance together, so a name found in the first tells which address to
    // replace in the second.
    const auto *names = reinterpret_cast<const IMAGE_THUNK_DATA *>(
      base + (import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk));
    auto *slots =
      reinterpret_cast<IMAGE_THUNK_DATA *>(const_cast<unsigned char *>(base) + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by number has no name to compare, and its value must not be taken for an offset.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto *byName =
        reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
      for (const auto &r : redirects) {
        if (std::strcmp(reinterpret_cast<const char *>(byName->Name), r.name) != 0) continue;
        DWORD old = 0;
        // The table may be read-only, so the entry is made writable for the change and then given
        // its former protection back. If that is refused, the entry keeps its old function and is
        // not counted.
        if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old))
          break;
        slots->u1.Function = reinterpret_cast<ULONG_PTR>(r.function);
        VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
        ++rewritten;
      }
    }
  }
  return rewritten;
}

// The test program's own imports, before any test runs.
const bool programRedirected = redirectAllocations(GetModuleHandleW(nullptr)) > 0;
} // namespace
#endif

bool AllocationCounter::isCountingMalloc()
{
#if defined(VANTREL_TEST_WRAP_MALLOC)
  return true;
#elif defined(_WIN32)
  // True when at least one of the program's own imports was replaced; it says nothing about other
  // modules, which need watchModule().
  return programRedirected;
#else
  return false;
#endif
}

bool AllocationCounter::watchModule(void *module)
{
#if defined(_WIN32)
  // False for a null module as well as for one that imports none of the four functions by name.
  return redirectAllocations(static_cast<HMODULE>(module)) > 0;
#else
  // ELF modules bind malloc and operator new to the program's definitions already.
  return module != nullptr && (isCountingMalloc() || isCountingOperatorNew());
#endif
}

} // namespace VantrelTest

// Replacement global allocation functions, every form.
void *operator new(std::size_t size) { return allocateOrThrow(size); }
void *operator new[](std::size_t size) { return allocateOrThrow(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
// The aligned forms use a separate allocator path, and their blocks must come back through the
// delete forms that take an alignment.
void *operator new(std::size_t size, std::align_val_t a)
{
  return allocateAlignedOrThrow(size, std::size_t(a));
}
void *operator new[](std::size_t size, std::align_val_t a)
{
  return allocateAlignedOrThrow(size, std::size_t(a));
}
void *operator new(std::size_t size, std::align_val_t a, const std::nothrow_t &) noexcept
{
  return allocateAligned(size, std::size_t(a));
}
void *operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t &) noexcept
{
  return allocateAligned(size, std::size_t(a));
}

// Matches allocate(), whose memory comes from the plain allocator. Releases are not counted in any
// form.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
// The alignment argument is what tells these blocks apart, so it selects releaseAligned() although
// its value is not needed.
void operator delete(void *p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void *p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept
{
  releaseAligned(p);
}
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept
{
  releaseAligned(p);
}

#if defined(VANTREL_TEST_WRAP_MALLOC)
// glibc keeps its allocator reachable under these names, so malloc can be counted without
// reimplementing it.
extern "C" {
// Defined in the program itself, so shared libraries that look up malloc dynamically arrive here
// as well.
void *malloc(std::size_t size)
{
  countOne();
  return __libc_malloc(size);
}
// Both factors are passed on unmultiplied, so glibc can still refuse a product that overflows.
void *calloc(std::size_t n, std::size_t size)
{
  countOne();
  return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t size)
{
  countOne();
  return __libc_realloc(p, size);
}
// Not counted, but defined along with the others so that blocks go back to the allocator they came
// from.
void free(void *p) { __libc_free(p); }
}
#endif
