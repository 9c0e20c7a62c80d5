// windows_console_start TRIGGER SENT_MARK PROGRAM: starts PROGRAM attached to this program's
// console, as cmd starts a program; once the file TRIGGER exists, sends the console's Control+C
// (which this program itself ignores) and then creates SENT_MARK; waits for PROGRAM and ends with
// its exit status.
#include <windows.h>

#include <iostream>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::cerr << "usage: windows_console_start TRIGGER SENT_MARK PROGRAM\n";
        return 2;
    }
    const std::wstring trigger = argv[1];
    const wchar_t* program = argv[3];
    std::wstring command_line = L"\"" + std::wstring(program) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (CreateProcessW(program, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &started) == 0) {
        std::cerr << "cannot start the program: " << GetLastError() << '\n';
        return 2;
    }
    CloseHandle(started.hThread);
    // Set only now: a program started later would inherit it.
    SetConsoleCtrlHandler(nullptr, TRUE);

    constexpr DWORD poll_ms = 50;
    while (GetFileAttributesW(trigger.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (WaitForSingleObject(started.hProcess, poll_ms) == WAIT_OBJECT_0) {
            std::cerr << "the program ended before Control+C\n";
            CloseHandle(started.hProcess);
            return 2;
        }
    }
    if (GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) == 0) {
        std::cerr << "cannot send Control+C: " << GetLastError() << '\n';
        TerminateProcess(started.hProcess, 2);
        CloseHandle(started.hProcess);
        return 2;
    }
    CloseHandle(CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));

    constexpr DWORD two_minutes = 120000;
    DWORD status = 2;
    if (WaitForSingleObject(started.hProcess, two_minutes) != WAIT_OBJECT_0) {
        std::cerr << "the program did not end after Control+C\n";
        TerminateProcess(started.hProcess, 2);
    } else {
        GetExitCodeProcess(started.hProcess, &status);
    }
    CloseHandle(started.hProcess);
    return static_cast<int>(status);
}
