// Running the real saver from a Windows-side test and reading what it leaves behind.
#pragma once

#include <windows.h>

#include <string>

// The user's application-data folder, where the saver keeps its log.
std::wstring AppDataFolder();

// Starts Dustvale.scr with the given arguments and waits for it; a full-screen run is
// ended by a key press once its window shows. False when it could not be started or did
// not end in time (it is then terminated).
bool RunSaver(const std::wstring& arguments, DWORD timeoutMs, DWORD* exitCode);
// The same for another build of the saver (a copy with swapped archives).
bool RunSaverProgram(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs, DWORD* exitCode);

// The visible engine window of the process, or null.
HWND FindEngineWindow(DWORD processId);
// A visible dialog window of the process, with that title and owner where they are given,
// or null.
HWND FindDialog(DWORD process, const wchar_t* title = nullptr, HWND owner = nullptr);

// The whole file as bytes, empty when it cannot be read.
std::string ReadWholeFile(const std::wstring& path);

// In the process's ANSI code page, as the saver converts its own paths.
std::string Narrow(const std::wstring& text);

// A copy of MEDIADATA resource id of the built Dustvale.scr (read with the saver loaded as
// a data file), or an empty string with the reason in *error.
std::string ReadSaverResource(int id, std::string* error);
