// Sends a console control event to a program under test, as the system does when the operator
// presses Ctrl-Break or closes the console window, or when the user logs off or the computer
// shuts down:
//
//   console_event.exe break|close|logoff|shutdown GO_FILE OUT_FILE ERR_FILE PROGRAM [ARGS...]
//
// Starts PROGRAM with its stdout and stderr in OUT_FILE and ERR_FILE, waits until GO_FILE exists
// (the test script makes it when the program has reached the moment to stop it), then starts a
// thread in the program at the system's console control routine (kernelbase's CtrlRoutine) with
// the event, which is how the system delivers every console control event to a process. Wine
// delivers no Ctrl-Break from GenerateConsoleCtrlEvent and ends the program without a close event
// when its console window closes, so the event is delivered the system's way by hand.
// Ends with the program's exit status; 90 when something here failed (said on stderr).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kGoWaitMs = 120000;
constexpr DWORD kEndWaitMs = 60000;
constexpr int kOwnFailure = 90;

int Fail(const char* what) {
  std::fprintf(stderr, "console_event: %s (error %lu)\n", what, GetLastError());
  return kOwnFailure;
}

// The argument quoted for CreateProcess: inner quotes and the backslashes before them escaped.
std::string Quoted(const std::string& arg) {
  std::string out = "\"";
  std::size_t slashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, '\\');
  return out + "\"";
}

HANDLE Inheritable(const char* path) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WaitForFile(const char* path) {
  for (DWORD waited = 0; waited < kGoWaitMs; waited += 50) {
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(50);
  }
  return false;
}

bool EventOf(const std::string& mode, DWORD& event) {
  if (mode == "break") event = CTRL_BREAK_EVENT;
  else if (mode == "close") event = CTRL_CLOSE_EVENT;
  else if (mode == "logoff") event = CTRL_LOGOFF_EVENT;
  else if (mode == "shutdown") event = CTRL_SHUTDOWN_EVENT;
  else return false;
  return true;
}

// The routine at which the system starts a process's console control thread. The system DLLs
// are mapped at one address in every process, so this process's address is the program's too.
LPTHREAD_START_ROUTINE ControlRoutine() {
  for (const char* dll : {"kernelbase.dll", "kernel32.dll"}) {
    if (const HMODULE module = GetModuleHandleA(dll)) {
      if (const FARPROC routine = GetProcAddress(module, "CtrlRoutine")) {
        return reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(routine));
      }
    }
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  DWORD event = 0;
  if (argc < 6 || !EventOf(argv[1], event)) {
    std::fprintf(stderr, "usage: console_event.exe break|close|logoff|shutdown GO_FILE OUT_FILE "
                         "ERR_FILE PROGRAM [ARGS]\n");
    return 2;
  }
  const LPTHREAD_START_ROUTINE routine = ControlRoutine();
  if (routine == nullptr) return Fail("the system has no CtrlRoutine");
  std::string command;
  for (int i = 5; i < argc; ++i) command += (command.empty() ? "" : " ") + Quoted(argv[i]);

  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = Inheritable(argv[3]);
  start.hStdError = Inheritable(argv[4]);
  if (start.hStdOutput == INVALID_HANDLE_VALUE || start.hStdError == INVALID_HANDLE_VALUE) {
    return Fail("cannot make the output files");
  }
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                      &child)) {
    return Fail("cannot start the program");
  }
  CloseHandle(start.hStdOutput);
  CloseHandle(start.hStdError);

  if (!WaitForFile(argv[2])) {
    TerminateProcess(child.hProcess, kOwnFailure);
    return Fail("the go file never came");
  }
  const HANDLE thread = CreateRemoteThread(child.hProcess, nullptr, 0, routine,
                                           reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(event)),
                                           0, nullptr);
  if (thread == nullptr) {
    TerminateProcess(child.hProcess, kOwnFailure);
    return Fail("cannot start the control thread in the program");
  }
  CloseHandle(thread);
  if (WaitForSingleObject(child.hProcess, kEndWaitMs) != WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, kOwnFailure);
    return Fail("the program did not end after the event");
  }
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  std::printf("exit status %lu\n", status);
  return static_cast<int>(status);
}
