// Win32 only: a handle whose size cannot be read (a named pipe's client
// end; GetFileSizeEx fails on non-seeking devices) is no empty file.
#include "common/platform/filehandle.h"
#include "common/platform/filemapping.h"
#include "common/platform/win32/scoped_handle.h"
#include "common/platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileMappingWin32, ASizeThatCannotBeReadIsAMappingError) {
  const std::wstring name =
      L"\\\\.\\pipe\\zet-filemapping-test-" + std::to_wstring(GetCurrentProcessId());
  ScopedKernelHandle server(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1,
                                             1024, 1024, 0, nullptr));
  ASSERT_TRUE(server);
  const std::string utf8Name =
      "\\\\.\\pipe\\zet-filemapping-test-" + std::to_string(GetCurrentProcessId());
  FileHandle client(utf8Name.c_str());
  LARGE_INTEGER size{};
  SetLastError(0xdeadbeef);
  ASSERT_FALSE(GetFileSizeEx(client.native(), &size)) << "the pipe reports a size";
  EXPECT_THROW(FileMapping::createFromHandle(client), FileMapping::mapping_error);
}

}  // namespace
