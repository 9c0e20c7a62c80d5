// windows_hold_file FILE READY_MARK: opens FILE sharing it with nobody, as a spreadsheet
// program does, creates READY_MARK once it holds the file, and keeps it for a minute or until
// it is ended.
#include <windows.h>

#include <iostream>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::cerr << "usage: windows_hold_file FILE READY_MARK\n";
        return 2;
    }
    const HANDLE held = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::cerr << "cannot open the file: " << GetLastError() << '\n';
        return 1;
    }
    const HANDLE mark = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(mark);
    constexpr DWORD a_minute = 60000;
    Sleep(a_minute);
    CloseHandle(held);
    return 0;
}
