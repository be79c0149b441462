// Drive C and the program's paths: program paths ("c:\quiral\som\letras\_65.wav",
// "TALIRA.INI", "eventos.tpo", "/native") mapped to native ones.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Root folder of drive C (native path).
std::string DriveCRoot();
void SetDriveCRoot(const std::string& nativeFolder);
// True when the root is the one TALIRA_DRIVE_C names (no override set).
bool DriveCRootFromEnvironment();
// The root without an override or TALIRA_DRIVE_C: the installed data folder
// or the source tree's (where the suite's own recordings are found when the
// chosen root does not exist).
std::string DefaultDriveCRoot();

// "c:\windows", the Windows folder as the program sees it.
std::string WindowsFolder();

// The process's current directory as a program path (a native absolute path).
std::string CurrentDirectory();

// Maps a program path to a native path: drive letter c: to drive C, "\" to
// "/", a bare name relative to the working directory, names matched without
// regard to case when the exact name does not exist.
std::string NativePath(std::string_view programPath);

}  // namespace platform
