#pragma once
// The CHM compiler, chmcmd: found by the option "CmhCompilerPath", then on
// PATH; started with an argument list (never a shell) and waited for with
// the export's Stop honoured (the compiler is then ended).
#include <string>

class QXExportProgress;

// True for an executable file named "chmcmd".
bool IsHtmlHelpCompilerPath(const std::string& path);
// The compiler's path (stored in the option when found on PATH), or empty.
std::string FindHtmlHelpCompiler();
// Compiles the project file; 1 when the compiler ended with status 0 and
// made the compiled file, else 0 (error, if given, says why). The progress
// moves every 100 ms from index on.
int CompileChm(const std::string& hhpPath, const std::string& chmPath, QXExportProgress* progress, int index,
               int total, std::string* error);
