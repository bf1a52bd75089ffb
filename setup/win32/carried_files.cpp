// Win32 only (kernel32 resource, heap, file, thread and semaphore calls):
// unpacking setup.exe's carried files.
#include "setup/win32/carried_files.h"

#include "common/windows_path_rule.h"
#include "setup/carried_decoder.h"
#include "setup/carried_format.h"

namespace {

struct Bytes {
  const uint8_t* data = nullptr;
  DWORD size = 0;
};

Bytes resourceBytes(HMODULE module, int id) {
  Bytes bytes;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return bytes;
  HGLOBAL loaded = LoadResource(module, found);
  if (loaded == nullptr) return bytes;
  bytes.data = static_cast<const uint8_t*>(LockResource(loaded));
  bytes.size = bytes.data ? SizeofResource(module, found) : 0;
  return bytes;
}

void* heapAllocate(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void heapRelease(void* address) {
  if (address != nullptr) HeapFree(GetProcessHeap(), 0, address);
}

// The decoder's threads and signals: kernel32 threads and semaphores.
struct ThreadStart {
  void (*run)(void*);
  void* argument;
};

DWORD WINAPI threadEntry(LPVOID parameter) {
  const ThreadStart start = *static_cast<ThreadStart*>(parameter);
  heapRelease(parameter);
  start.run(start.argument);
  return 0;
}

void* startThread(void (*run)(void*), void* argument) {
  ThreadStart* start = static_cast<ThreadStart*>(heapAllocate(sizeof(ThreadStart)));
  if (start == nullptr) return nullptr;
  start->run = run;
  start->argument = argument;
  HANDLE thread = CreateThread(nullptr, 0, &threadEntry, start, 0, nullptr);
  if (thread == nullptr) heapRelease(start);
  return thread;
}
void joinThread(void* thread) {
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}
void* newSignal() { return CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr); }
void giveSignal(void* signal) { ReleaseSemaphore(signal, 1, nullptr); }
void takeSignal(void* signal) { WaitForSingleObject(signal, INFINITE); }
void dropSignal(void* signal) { CloseHandle(signal); }

// The decoder's output: each file created under its name from the list, in
// the list's order, and closed once it has matched its checksum.
struct Writer {
  const SetupPath* folder;
  Bytes names;
  DWORD next = 0;  // the list's next name
  HANDLE file = INVALID_HANDLE_VALUE;

  // The list's next name, checked; false at its end or a bad name.
  bool nextName(wchar_t (&name)[MAX_PATH]) {
    DWORD end = next;
    while (end < names.size && names.data[end] != '\n') ++end;
    if (end == names.size) return false;  // the list ends with a line feed
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                          reinterpret_cast<const char*>(names.data) + next,
                                          static_cast<int>(end - next), name, MAX_PATH - 1);
    if (units <= 0) return false;
    name[units] = 0;
    next = end + 1;
    return isPlainFileName(name);
  }

  static bool begin(void* context, uint32_t) {
    Writer& self = *static_cast<Writer*>(context);
    wchar_t name[MAX_PATH];
    SetupPath path = *self.folder;
    if (!self.nextName(name) || !path.append(L"\\") || !path.append(name)) return false;
    self.file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    return self.file != INVALID_HANDLE_VALUE;
  }

  static bool write(void* context, const uint8_t* data, uint32_t size) {
    Writer& self = *static_cast<Writer*>(context);
    DWORD written = 0;
    return WriteFile(self.file, data, size, &written, nullptr) && written == size;
  }

  static bool end(void* context, uint32_t) {
    Writer& self = *static_cast<Writer*>(context);
    // A failed close can lose written data: it counts as a failed write.
    const bool closed = CloseHandle(self.file) != FALSE;
    self.file = INVALID_HANDLE_VALUE;
    return closed;
  }
};

// The names in the list (each ended by a line feed).
uint32_t countNames(const Bytes& names) {
  uint32_t count = 0;
  for (DWORD i = 0; i < names.size; ++i) count += names.data[i] == '\n';
  return count;
}

}  // namespace

bool isPlainFileName(const wchar_t* name) { return WindowsPathRule::isSingleName(name); }

bool extractCarriedFiles(HMODULE module, const SetupPath& folder) {
  const Bytes names = resourceBytes(module, kCarriedNames);
  const Bytes index = resourceBytes(module, kCarriedIndex);
  const Bytes stream = resourceBytes(module, kCarriedStream);
  if (names.size == 0 || names.data[names.size - 1] != '\n' || index.data == nullptr ||
      stream.data == nullptr) {
    return false;
  }
  Writer writer;
  writer.folder = &folder;
  writer.names = names;
  const CarriedMemory memory = {&heapAllocate, &heapRelease};
  const CarriedOutput output = {&writer, &Writer::begin, &Writer::write, &Writer::end};
  // One decoding thread per processor.
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const CarriedThreads threads = {system.dwNumberOfProcessors, &startThread, &joinThread,
                                  &newSignal,  &giveSignal,    &takeSignal,  &dropSignal};
  const CarriedResult result = decodeCarried(index.data, index.size, countNames(names), stream.data,
                                             stream.size, memory, &threads, output);
  if (writer.file != INVALID_HANDLE_VALUE) CloseHandle(writer.file);
  return result == CarriedResult::kDone;
}
